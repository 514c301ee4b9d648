// The application object: creates the forms, runs the message loop and reports
// exceptions in the standard error box.
//
// The program entry (platform_main) creates the global Application before WinMain and
// destroys it, and with it every form, after WinMain has returned. A program's WinMain:
//
//   Application->Initialize();
//   Application->CreateForm(Form1);   // TForm1* Form1
//   Application->Run();
#pragma once

#include "platform/core/Api.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Events.h"
#include "platform/core/Exception.h"
#include "platform/core/TComponent.h"

#include <functional>
#include <new>
#include <string>
#include <utility>

namespace ximage3 {

class TControl;
class TForm;
class TWidgetSet;

// The standard error box's text: the message, with "." appended when it is not empty and
// its last character sorts after "." (so "Cannot open file x" gets one, "done." and
// "Failed!" do not).
XIMAGE3_API std::string ErrorBoxText(const std::string& message);

class XIMAGE3_API TApplication : public TComponent, public TEventDispatcher {
public:
    // The owner-only constructor: attaches to the installed widget set, if any, and becomes
    // the dispatcher of every component's events. Title is the executable's name.
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Runs InitProc if one is installed; nothing otherwise.
    void Initialize();

    // Makes a form of class T owned by the application: the memory is allocated and its
    // address stored in reference, then the form is constructed there (reading its
    // resource). Then OnCreate runs (unless OldCreateOrder), and the first form created
    // becomes the main form. If the constructor raises, the memory is freed, reference
    // becomes null and the exception goes on.
    template <class T>
    void CreateForm(T*& reference) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        void* memory = ::operator new(sizeof(T));
        reference = static_cast<T*>(memory);
        T* form = nullptr;
        try {
            form = ::new (memory) T(this);
        } catch (...) {
            ::operator delete(memory);
            reference = nullptr;
            throw;
        }
        FormConstructed(form);
    }

    // Shows the main form and dispatches messages until Terminate. Returns at once when
    // there is no main form.
    void Run();
    // Dispatches messages until none is waiting, then returns. A quit or a close of the
    // main form found there only marks the application as terminating. A changed image
    // control's picture that waits for its window's next refresh (see PacedPresentation)
    // counts as waiting: the call returns once it is on screen, dispatching whatever
    // arrives meanwhile.
    void ProcessMessages();
    // Ends the message loop: Run returns once the message being handled is done.
    void Terminate();
    bool Terminated() const { return terminated_; } // whether the application is terminating

    // Long work on this thread, such as reading a large picture. From BeginBusy to its EndBusy
    // the program's windows show the busy cursor, and what the user types or clicks meanwhile
    // is dropped, not run once the work is done; ProcessMessages then repaints the windows
    // (a progress bar, the parts a closed dialog uncovered) and runs the other messages. Pairs
    // nest: the outermost one counts. A widget set without the piece TWSBusy raises
    // EComponentError. Two ways stay open to stop the work: the control `atHand` (a Cancel
    // button; null for none) takes clicks and keys, and Esc reaches the forms' OnKeyDown.
    void BeginBusy(TControl* atHand = nullptr);
    void EndBusy();
    bool Busy() const { return busyDepth_ > 0; } // between a BeginBusy and its EndBusy

    // The first form CreateForm made; null before it and once it is destroyed.
    TForm* MainForm() const { return mainForm_; }

    // Paced presentation (the default): a window whose image control's picture changed is
    // repainted no sooner than one refresh interval of its screen after its previous paced
    // repaint, so that an animation which draws a frame and then processes messages shows
    // each frame for a refresh of the display, however fast it computes them. A window that
    // cannot be seen (hidden, minimized) is never waited for. Off: the repaint is dispatched
    // with the next messages, like any other.
    bool PacedPresentation() const { return paced_; }
    void SetPacedPresentation(bool paced);
    // The refresh rate the pace follows, in Hz. 0, the default, takes the rate the window's
    // screen reports, or 60 when it reports none usable; so does any rate outside 1 to 1000.
    double RefreshRate() const { return rate_; }
    void SetRefreshRate(double hz);

    // For TImage, through the dispatcher: the control's picture changed and asks to be
    // repainted.
    void PictureChanged(TComponent* control) override;

    // Default: the executable's file name without folder and extension.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    // The icon of the program's windows: the icon theme's of that name ("org.example.Viewer"),
    // else the one installed with the program; false when there is neither.
    bool SetIcon(const std::string& name);

    // Shows the exception in the standard error box: a stop icon, the text of
    // ErrorBoxText, one OK button, the title Title(). Returns when the box is closed. An EAbort
    // (a cancelled operation) shows nothing.
    void ShowException(const Exception& E);
    // Must be called inside a catch block: passes the exception being handled to
    // OnException if set, otherwise to ShowException. Exceptions that are no Exception
    // are shown with their what() ("Unknown exception" if they have none). An EAbort goes
    // nowhere: it is silent.
    void HandleException(TObject* Sender);

    // Runs the event handler; an exception that leaves it goes to HandleException.
    template <class Handler, class... Args>
    void Dispatch(TObject* Sender, const Handler& handler, Args&&... args) {
        if (!handler) return;
        try {
            handler(std::forward<Args>(args)...);
        } catch (...) {
            HandleException(Sender);
        }
    }

    // The events of every component, while this is the application object (it installs itself
    // as their dispatcher, see EventDispatcher.h): through Dispatch.
    void DispatchEvent(TObject* Sender, const std::function<void()>& handler) override {
        Dispatch(Sender, handler);
    }

    // Set: HandleException passes the exception here instead of to ShowException.
    std::function<void(TObject* Sender, const Exception& E)> OnException;

    // For TForm: the form is being destroyed.
    void FormDestroyed(TForm* form);

private:
    void FormConstructed(TForm* form);

    TWidgetSet* widgetSet_; // the one attached to, if any
    bool paced_ = true;
    double rate_ = 0.0;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    int busyDepth_ = 0;
    std::string title_;
};

// The application's busy time (TApplication::BeginBusy) for as long as it lives; like the class
// library's Screen->Cursor = crHourGlass with its try/finally, in one object.
class XIMAGE3_API TBusyScope {
public:
    // Calls app.BeginBusy; the destructor calls its EndBusy. `app` must outlive the scope.
    explicit TBusyScope(TApplication& app, TControl* atHand = nullptr) : app_(app) {
        app_.BeginBusy(atHand);
    }
    ~TBusyScope() { app_.EndBusy(); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TApplication& app_;
};

// The application object, made by the program entry.
extern XIMAGE3_API TApplication* Application;

// The initialisation hook that Initialize runs; none is installed by the library.
extern XIMAGE3_API void (*InitProc)();

} // namespace ximage3
