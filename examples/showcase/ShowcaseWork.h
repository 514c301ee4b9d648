// Long work of the showcase's form: reading, reducing, writing, turning.
#pragma once

#include "TShowcaseForm.h"
#include "platform/controls/TWinControl.h"
#include "platform/forms/TApplication.h"

// The control that has the keyboard focus when busy work (or a dialog before it) starts gets it
// back when this goes: the controls are disabled meanwhile, and a disabled control loses the
// focus to the next one that takes it, where the next key would do something else.
class TShowcaseForm::FocusKept {
public:
    ~FocusKept() { Restore(); }
    FocusKept(const FocusKept&) = delete;
    FocusKept& operator=(const FocusKept&) = delete;
    explicit FocusKept(TShowcaseForm& form) {
        for (int i = 0; i < form.ControlCount() && !focused_; ++i)
            if (auto* control = dynamic_cast<TWinControl*>(form.Controls(i));
                control && control->Focused())
                focused_ = control;
    }
    void Restore() const {
        if (focused_ && focused_->Enabled()) focused_->SetFocus();
    }

private:
    TWinControl* focused_ = nullptr;
};

// The application busy, the form's controls off and the progress shown, until the work ends
// however it ends; meanwhile Cancel and Esc stop it (at its next progress).
class TShowcaseForm::Work {
public:
    Work(TShowcaseForm& form, const char* what)
        : form_(form), focus_(form), busy_(*Application, form.CancelButton) {
        form_.cancel_ = false;
        form_.SetBusy(true);
        form_.CancelButton->SetVisible(true);
        form_.ShowProgress(psStarting, 0, what);
    }
    ~Work() {
        form_.cancel_ = false;
        form_.CancelButton->SetVisible(false);
        form_.ProgressBar->SetVisible(false);
        form_.ProgressLabel->SetVisible(false);
        form_.SetBusy(false);
        // focus_ goes next, and gives the focus back.
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

private:
    TShowcaseForm& form_;
    FocusKept focus_;
    TBusyScope busy_;
};
