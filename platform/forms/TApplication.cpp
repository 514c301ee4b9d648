#include "platform/forms/TApplication.h"

#include "platform/controls/TControl.h"
#include "platform/forms/TForm.h"
#include "platform/forms/detail/FramePacing.h"
#include "platform/forms/detail/TWSBusy.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <filesystem>
#include <system_error>

namespace ximage3 {

TApplication* Application = nullptr;
void (*InitProc)() = nullptr;

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

namespace {

std::string ExecutableTitle() {
    if (TWidgetSet* ws = WidgetSet())
        if (std::string name = ws->ProgramName(); !name.empty()) return name;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.stem().string();
}

} // namespace

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), widgetSet_(WidgetSet()), title_(ExecutableTitle()) {
    if (widgetSet_) widgetSet_->Attach(*this);
    SetEventDispatcher(this);
}

TApplication::~TApplication() {
    // The forms go first, while the application object is still whole.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    if (widgetSet_) widgetSet_->Detach(*this);
    if (Application == this) Application = nullptr;
    if (EventDispatcher() == this) SetEventDispatcher(nullptr);
}

void TApplication::Initialize() {
    if (InitProc) InitProc();
}

void TApplication::FormConstructed(TForm* form) {
    form->AfterConstruction();
    // The window exists from the constructor on; give it its native side now.
    form->HandleNeeded();
    if (!mainForm_) mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form) {
    if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    TWidgetSet& ws = RequireWidgetSet();
    while (!terminated_) ws.WaitAndDispatch();
}

void TApplication::ProcessMessages() {
    TWidgetSet* ws = WidgetSet();
    if (!ws) return;
    while (ws->DispatchPending()) {
    }
    // A changed picture waits for its refresh: the widget set ends the wait when it is due,
    // and whatever arrives meanwhile (clicks, a close, other repaints) is dispatched as usual.
    while (ws->PresentationWaiting(*this)) {
        ws->WaitAndDispatch();
        while (ws->DispatchPending()) {
        }
    }
    // A wake-up from Terminate may have been used up here: the loop in Run must still see
    // the flag without waiting for another event.
    if (terminated_) ws->WakeUp();
}

void TApplication::BeginBusy(TControl* atHand) {
    if (busyDepth_ == 0 && widgetSet_) {
        if (!widgetSet_->FindPiece<TWSBusy>()) MissingWidgetSetPiece(TWSBusy::Name);
        widgetSet_->FindPiece<TWSBusy>()->BeginBusy(atHand ? atHand->Handle() : nullptr);
    }
    ++busyDepth_;
}

void TApplication::EndBusy() {
    if (busyDepth_ == 0) return;
    if (--busyDepth_ > 0 || !widgetSet_) return;
    if (TWSBusy* busy = widgetSet_->FindPiece<TWSBusy>()) busy->EndBusy();
}

void TApplication::SetPacedPresentation(bool paced) {
    if (paced == paced_) return;
    paced_ = paced;
    if (widgetSet_) widgetSet_->SetPacedPresentation(*this, paced_);
}

void TApplication::SetRefreshRate(double hz) {
    rate_ = UsableRefreshRate(hz) ? hz : 0.0;
    if (widgetSet_) widgetSet_->SetRefreshRate(*this, rate_);
}

void TApplication::PictureChanged(TComponent* control) {
    auto* image = dynamic_cast<TControl*>(control);
    if (!image || !image->Handle()) return;
    if (paced_ && widgetSet_)
        widgetSet_->PictureChanged(*this, image->Handle());
    else
        image->Invalidate();
}

void TApplication::Terminate() {
    terminated_ = true;
    if (TWidgetSet* ws = WidgetSet()) ws->WakeUp();
}

bool TApplication::SetIcon(const std::string& name) {
    return widgetSet_ && widgetSet_->SetApplicationIcon(name);
}

void TApplication::ShowException(const Exception& E) {
    // A cancelled operation is no fault to tell about.
    if (dynamic_cast<const EAbort*>(&E)) return;
    RequireWidgetSet().ShowErrorBox(title_, ErrorBoxText(E.Message));
}

void TApplication::HandleException(TObject* Sender) {
    if (!std::current_exception()) return;
    auto report = [&](const Exception& e) {
        if (dynamic_cast<const EAbort*>(&e)) return;
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    };
    try {
        throw;
    } catch (const Exception& e) {
        report(e);
    } catch (const std::exception& e) {
        report(Exception(e.what()));
    } catch (...) {
        report(Exception("Unknown exception"));
    }
}

} // namespace ximage3
