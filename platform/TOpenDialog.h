// The open-file dialog. Defaults: one file, no read-only box, resizable, and the file need
// not exist. Patterns match file names without regard to case.
#pragma once

#include "platform/TComponent.h"

#include <string>
#include <vector>

// While true, a dialog whose InitialDir is empty starts in the current directory (".").
extern bool ForceCurrentDirectory;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    // Pairs of description and pattern, all separated by "|":
    // "Palette files (*.pal)|*.PAL|All files|*". Several patterns: "*.bmp;*.dib".
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter) { filter_ = filter; }
    // The name shown when the dialog opens; after Execute, the full path confirmed.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& dir) { initialDir_ = dir; }

    // Shows the dialog modally: true when the user confirmed a name, false on cancel or
    // when the dialog could not be shown.
    bool Execute();

private:
    std::string title_;
    std::string filter_;
    std::string fileName_;
    std::string initialDir_;
};

// One entry of a filter: the description shown and the patterns that select files.
struct TFilterEntry {
    std::string Description;
    std::vector<std::string> Patterns;
};
// Splits "desc|pattern|desc|pattern"; a description without a pattern gets "*".
std::vector<TFilterEntry> ParseDialogFilter(const std::string& filter);
