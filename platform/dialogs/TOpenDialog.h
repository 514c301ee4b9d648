// The open-file dialog. Defaults: one file, no read-only box, resizable, and the file need
// not exist. Patterns match file names without regard to case.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/TComponent.h"
#include "platform/dialogs/DialogFilter.h"

#include <string>

namespace ximage3 {

// While true, a dialog whose InitialDir is empty starts in the current directory (".").
extern XIMAGE3_API bool ForceCurrentDirectory;

class XIMAGE3_API TOpenDialog : public TComponent {
public:
    // The owner-only constructor: a dialog owned by AOwner, every setting empty.
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override = default;

    // The title of the dialog's window.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    // Pairs of description and pattern, all separated by "|":
    // "Palette files (*.pal)|*.PAL|All files|*". Several patterns: "*.bmp;*.dib".
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter) { filter_ = filter; }
    // The name shown when the dialog opens; after Execute, the full path confirmed.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    // The folder the dialog opens in; empty: the toolkit's choice (a full FileName names it too).
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& dir) { initialDir_ = dir; }
    // The extension, without its dot, that a name confirmed without one is given ("bmp"); while
    // a filter of one plain pattern ("*.png") is chosen, that filter's extension instead.
    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string& ext) { defaultExt_ = ext; }

    // Shows the dialog modally: true when the user confirmed a name, false on cancel or
    // when the dialog could not be shown.
    virtual bool Execute();

protected:
    // Takes in the name confirmed: the default extension added to a name without one.
    void Confirmed(const std::string& fileName);

private:
    std::string title_;
    std::string filter_;
    std::string fileName_;
    std::string initialDir_;
    std::string defaultExt_;
};

// The save-file dialog: as the open-file dialog, but the name may be new, and confirming
// the name of a file that exists asks first whether to replace it.
class XIMAGE3_API TSaveDialog : public TOpenDialog {
public:
    // The owner-only constructor: a dialog owned by AOwner, every setting empty.
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
    // Shows the save dialog modally: true when the user confirmed a name, false on cancel or
    // when the dialog could not be shown.
    bool Execute() override;
};

} // namespace ximage3
