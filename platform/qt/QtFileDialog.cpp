// The Qt widget set: the open-file and save-file dialogs.
#include "platform/dialogs/detail/TWSOpenDialog.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/QtWidgetSet.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace ximage3 {

namespace {

// Qt takes a filter's patterns from its last parenthesised group, so the patterns go in a
// group of their own after the description; the dialog is told to show only the
// description.
QStringList QtNameFilters(const std::vector<TFilterEntry>& entries) {
    QStringList filters;
    for (const TFilterEntry& e : entries) {
        QStringList patterns;
        for (const std::string& p : e.Patterns) patterns << ToQString(p);
        filters << ToQString(e.Description) + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

// The extension a filter of plain patterns names ("*.jpg;*.jpeg" names jpg, its first); empty
// for a filter with any other pattern ("*", "photo*.png").
QString ExtensionOf(const TFilterEntry& entry) {
    QString first;
    for (const std::string& p : entry.Patterns) {
        const QString pattern = ToQString(p);
        if (!pattern.startsWith("*.") || pattern.size() == 2) return {};
        const QString extension = pattern.mid(2);
        for (QChar c : extension)
            if (!c.isLetterOrNumber()) return {};
        if (first.isEmpty()) first = extension;
    }
    return first;
}

std::optional<std::string> Execute(const TOpenFileRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow(), ToQString(request.Title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    // Saving asks before it replaces a file (Qt's default for AcceptSave).
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    QStringList filters = QtNameFilters(request.Filters);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // With a default extension, a name typed without one takes the extension of the filter
    // chosen when that filter names one, as the class library's save dialog does; DefaultExt
    // otherwise.
    if (!request.DefaultExt.empty()) {
        auto suffixOf = [&request](qsizetype filter) {
            const QString named = filter >= 0 && std::size_t(filter) < request.Filters.size()
                                      ? ExtensionOf(request.Filters[std::size_t(filter)])
                                      : QString();
            return named.isEmpty() ? ToQString(request.DefaultExt) : named;
        };
        dialog.setDefaultSuffix(suffixOf(0));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &request, &filters, suffixOf] {
                             // With the details hidden, Qt names the filter by its
                             // description alone.
                             const QString chosen = dialog.selectedNameFilter();
                             qsizetype index = filters.indexOf(chosen);
                             for (std::size_t i = 0; index < 0 && i < request.Filters.size(); ++i)
                                 if (ToQString(request.Filters[i].Description) == chosen)
                                     index = qsizetype(i);
                             dialog.setDefaultSuffix(suffixOf(index));
                         });
    }

    if (!request.Folder.empty()) dialog.setDirectory(ToQString(request.Folder));
    if (!request.FileName.empty()) {
        QFileInfo name(ToQString(request.FileName));
        if (name.isAbsolute()) dialog.setDirectory(name.absolutePath());
        dialog.selectFile(name.isAbsolute() ? name.fileName() : ToQString(request.FileName));
    }

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFileInfo(chosen.first()).absoluteFilePath().toStdString();
}

class QtOpenDialogPiece final : public TWSOpenDialog {
public:
    std::optional<std::string> ExecuteOpenDialog(const TOpenFileRequest& request) override {
        return Execute(request, QFileDialog::AcceptOpen);
    }
    std::optional<std::string> ExecuteSaveDialog(const TOpenFileRequest& request) override {
        return Execute(request, QFileDialog::AcceptSave);
    }
};

} // namespace

void AddDialogPieces(QtWidgetSet& widgets) {
    widgets.AdoptPiece<TWSOpenDialog>(std::make_unique<QtOpenDialogPiece>());
}

} // namespace ximage3
