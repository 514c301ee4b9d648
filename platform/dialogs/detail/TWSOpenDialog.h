// The widget-set piece of the file dialogs. Private to the class library.
#pragma once

#include "platform/dialogs/DialogFilter.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <optional>
#include <string>
#include <vector>

namespace ximage3 {

// What the open-file dialog is asked to show.
struct TOpenFileRequest {
    std::string Title;
    std::vector<TFilterEntry> Filters; // none: every file
    std::string Folder;                // empty: the toolkit's choice
    std::string FileName;              // pre-filled; a full path also names the folder
    std::string DefaultExt;            // given to a name typed without extension ("bmp")
};

// Modal: the calls return when the user has closed the dialog.
class TWSOpenDialog : public TWidgetSetPiece {
public:
    static constexpr const char* Name = "TWSOpenDialog";
    // The full path of the name confirmed, or nothing on cancel.
    virtual std::optional<std::string> ExecuteOpenDialog(const TOpenFileRequest& request) = 0;
    // The same for a name to save under, which need not exist; an existing file is
    // confirmed only after the user agreed to replace it.
    virtual std::optional<std::string> ExecuteSaveDialog(const TOpenFileRequest& request) = 0;
};

} // namespace ximage3
