#include "platform/dialogs/TOpenDialog.h"

#include "platform/dialogs/detail/TWSOpenDialog.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <string_view>

bool ForceCurrentDirectory = false;

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

std::vector<TFilterEntry> ParseDialogFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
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

TOpenFileRequest TOpenDialog::Request() const {
    TOpenFileRequest request{title_, ParseDialogFilter(filter_), initialDir_, fileName_,
                             defaultExt_};
    // (push_back: GCC 12 warns falsely, -Wrestrict, on assigning the literal here.)
    if (request.Folder.empty() && ForceCurrentDirectory) request.Folder.push_back('.');
    return request;
}

void TOpenDialog::Confirmed(const std::string& fileName) {
    fileName_ = fileName;
    if (defaultExt_.empty()) return;
    // An extension is a dot in the last name that neither starts nor ends it.
    const std::size_t slash = fileName_.find_last_of('/');
    const std::string_view last =
        std::string_view(fileName_).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = last.find_last_of('.');
    if (last.empty() || (dot != std::string_view::npos && dot > 0 && dot + 1 < last.size())) return;
    if (last.back() != '.') fileName_ += '.';
    fileName_ += defaultExt_;
}

bool TOpenDialog::Execute() {
    std::optional<std::string> chosen = RequirePiece<TWSOpenDialog>().ExecuteOpenDialog(Request());
    if (!chosen) return false;
    Confirmed(*chosen);
    return true;
}

bool TSaveDialog::Execute() {
    std::optional<std::string> chosen = RequirePiece<TWSOpenDialog>().ExecuteSaveDialog(Request());
    if (!chosen) return false;
    Confirmed(*chosen);
    return true;
}
