#include "platform/dialogs/TOpenDialog.h"

#include "platform/dialogs/detail/TWSOpenDialog.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <string_view>

namespace ximage3 {

bool ForceCurrentDirectory = false;

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

namespace {

// What the dialog is asked to show.
TOpenFileRequest RequestOf(const TOpenDialog& dialog) {
    TOpenFileRequest request{dialog.Title(), ParseDialogFilter(dialog.Filter()),
                             dialog.InitialDir(), dialog.FileName(), dialog.DefaultExt()};
    // (push_back: GCC 12 warns falsely, -Wrestrict, on assigning the literal here.)
    if (request.Folder.empty() && ForceCurrentDirectory) request.Folder.push_back('.');
    return request;
}

} // namespace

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
    std::optional<std::string> chosen =
        RequirePiece<TWSOpenDialog>().ExecuteOpenDialog(RequestOf(*this));
    if (!chosen) return false;
    Confirmed(*chosen);
    return true;
}

bool TSaveDialog::Execute() {
    std::optional<std::string> chosen =
        RequirePiece<TWSOpenDialog>().ExecuteSaveDialog(RequestOf(*this));
    if (!chosen) return false;
    Confirmed(*chosen);
    return true;
}

} // namespace ximage3
