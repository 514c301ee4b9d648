/*
 * Lets the user pick one file in Qt's own dialog. Execute turns the filter string into Qt name
 * filters by way of ParseDialogFilter, chooses where the dialog starts, and runs it modally. An
 * accepted name is kept in fileName_ as an absolute path and becomes the preselection of the next
 * call.
 */
#include "platform/TOpenDialog.h"

#include "platform/qt/ControlHandle.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

bool ForceCurrentDirectory = false;

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

// "Images|*.bmp; *.png|All" gives Images with *.bmp and *.png, then All with "*", because a
// description without patterns matches everything. An empty filter gives no entries.
std::vector<TFilterEntry> ParseDialogFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The end position still counts, so a final bar is followed by an empty part rather than by
    // nothing.
    while (start <= filter.size() && !filter.empty()) {
        std::size_t bar = filter.find('|', start);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<TFilterEntry> entries;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        TFilterEntry entry{parts[i], {}};
        std::string patterns = i + 1 < parts.size() ? parts[i + 1] : std::string("*");
        std::size_t from = 0;
        while (from <= patterns.size()) {
            std::size_t semi = patterns.find(';', from);
            if (semi == std::string::npos) semi = patterns.size();
            std::string p = patterns.substr(from, semi - from);
            while (!p.empty() && p.front() == ' ') p.erase(p.begin());
            while (!p.empty() && p.back() == ' ') p.pop_back();
            if (!p.empty()) entry.Patterns.push_back(p);
            from = semi + 1;
        }
        if (entry.Patterns.empty()) entry.Patterns.push_back("*");
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// Qt takes a filter's patterns from its last parenthesised group, so the patterns go in a
// group of their own after the description; the dialog is told to show only the
// description.
QStringList QtNameFilters(const std::string& filter) {
    QStringList filters;
    for (const TFilterEntry& e : ParseDialogFilter(filter)) {
        QStringList patterns;
        for (const std::string& p : e.Patterns) patterns << ToQString(p);
        filters << ToQString(e.Description) + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

} // namespace

bool TOpenDialog::Execute() {
    QFileDialog dialog(QApplication::activeWindow(), ToQString(title_));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile also accepts a name that does not exist, so a true result does not promise a file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    QStringList filters = QtNameFilters(filter_);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);

    if (!initialDir_.empty())
        dialog.setDirectory(ToQString(initialDir_));
    else if (ForceCurrentDirectory)
        dialog.setDirectory(QStringLiteral("."));
    // Comes after the start directory, so an absolute name overrides it: "/tmp/pic.bmp" opens /tmp
    // with pic.bmp selected.
    if (!fileName_.empty()) {
        QFileInfo name(ToQString(fileName_));
        if (name.isAbsolute()) dialog.setDirectory(name.absolutePath());
        dialog.selectFile(name.isAbsolute() ? name.fileName() : ToQString(fileName_));
    }

    // Cancelling leaves fileName_ as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    fileName_ = QFileInfo(chosen.first()).absoluteFilePath().toStdString();
    return true;
}
