// The Qt widget set: the windows of forms.
#include "platform/forms/TForm.h"
#include "platform/forms/detail/TWSBusy.h"
#include "platform/forms/detail/TWSForm.h"
#include "platform/qt/ControlHandle.h"
#include "platform/qt/QtWidgetSet.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QWheelEvent>

namespace ximage3 {

namespace {

TShiftState Shift(Qt::KeyboardModifiers modifiers) {
    return TShiftState((modifiers & Qt::ShiftModifier ? ssShift : 0) |
                       (modifiers & Qt::AltModifier ? ssAlt : 0) |
                       (modifiers & Qt::ControlModifier ? ssCtrl : 0));
}

// The key's virtual key code; 0 for a key without one here.
std::uint16_t VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return std::uint16_t(key); // Qt's codes of letters and digits are their ASCII codes
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return std::uint16_t(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Plus:
        return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    default:
        return 0;
    }
}

// The window of a form: reports closes, moves, resizes and dropped files back to the form.
// Hosted in a widget of the program, it is a child that fills that widget instead.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm& form) : form_(form) { setAutoFillBackground(true); }

    bool Hosted() const { return host_ != nullptr; }
    TForm& Form() const { return form_; }

    void HostIn(QWidget* parent) {
        if (host_) host_->removeEventFilter(this);
        host_ = parent;
        const bool shown = form_.Visible();
        setParent(parent, Qt::Widget);
        // A fixed size of a border style of its own would keep it from filling the host.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        parent->installEventFilter(this);
        Fill();
        setVisible(shown);
    }

    // Takes the host's whole area, and the form's bounds follow even when the geometry was
    // already that (a SetBounds of the form's own is taken back so).
    void Fill() {
        if (!host_) return;
        setGeometry(host_->rect());
        Follow();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        form_.WindowClosed();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Follow();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        Follow();
    }
    // Only drops that bring local files are taken (acceptDrops is the form's AllowDropFiles).
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        const std::vector<std::string> files = LocalFiles(event->mimeData());
        if (files.empty()) return;
        event->acceptProposedAction();
        form_.FilesDropped(files);
    }

    // What reaches the window is what no control took (a key a control ignores goes on to its
    // parent): the form hears it.
    void keyPressEvent(QKeyEvent* event) override {
        if (form_.KeyPressed(VirtualKey(*event), Shift(event->modifiers())))
            event->accept();
        else
            QWidget::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        const QPoint at = mapFromGlobal(event->globalPosition().toPoint());
        if (form_.WheelTurned(Shift(event->modifiers()), event->angleDelta().y(), at.x(), at.y()))
            event->accept();
        else
            QWidget::wheelEvent(event);
    }
    // The presses, drags and releases of the buttons over the window that no control took (the
    // window has the moves while a button pressed on it is held).
    void mousePressEvent(QMouseEvent* event) override {
        Mouse(event, [&](TMouseButton button, TShiftState shift, QPoint at) {
            return form_.MousePressed(button, shift, at.x(), at.y());
        });
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (form_.MouseMoved(Shift(event->modifiers()), at.x(), at.y()))
            event->accept();
        else
            QWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        Mouse(event, [&](TMouseButton button, TShiftState shift, QPoint at) {
            return form_.MouseReleased(button, shift, at.x(), at.y());
        });
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange)
            form_.FullScreenChanged(windowState() & Qt::WindowFullScreen);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == host_ && event->type() == QEvent::Resize) Fill();
        return false;
    }

private:
    void Follow() { form_.WindowMoved(x(), y(), width(), height()); }
    template <class Deliver>
    static void Mouse(QMouseEvent* event, Deliver deliver) {
        const Qt::MouseButton pressed = event->button();
        if ((pressed == Qt::LeftButton || pressed == Qt::RightButton ||
             pressed == Qt::MiddleButton) &&
            deliver(pressed == Qt::LeftButton    ? mbLeft
                    : pressed == Qt::RightButton ? mbRight
                                                 : mbMiddle,
                    Shift(event->modifiers()), event->position().toPoint()))
            event->accept();
        else
            event->ignore();
    }
    static std::vector<std::string> LocalFiles(const QMimeData* data) {
        std::vector<std::string> files;
        if (!data) return files;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
        return files;
    }

    TForm& form_;
    // Guarded: the host may go first, and takes this widget with it.
    QPointer<QWidget> host_;
};

FormWidget* HostedForm(TControlHandle* form) {
    auto* w = dynamic_cast<FormWidget*>(WidgetOf(form));
    return w && w->Hosted() ? w : nullptr;
}

class QtFormPiece final : public TWSForm {
public:
    TControlHandle* CreateForm(TForm& form) override;
    void SetFormBounds(TControlHandle* form, const TRect& bounds, bool fixedSize) override;
    void SetFormFlags(TControlHandle* form, TFormBorderStyle style, TBorderIcons icons) override;
    void SetFormColor(TControlHandle* form, TColor color) override;
    void SetFormFont(TControlHandle* form, const LOGFONT& font, TColor color) override;
    TRect FrameBounds(TControlHandle* form) override;
    std::optional<TRect> ScreenArea(bool wholeDesktop) override;
    void RealizeForm(TControlHandle* form) override;
    void ShowForm(TControlHandle* form) override;
    void HideForm(TControlHandle* form) override;
    void SetAcceptDrops(TControlHandle* form, bool accept) override;
    void CloseForm(TControlHandle* form) override;
    void SetFormMinimumSize(TControlHandle* form, int width, int height) override;
    void SetFormFullScreen(TControlHandle* form, bool fullScreen) override;
};

} // namespace

void AddFormPieces(QtWidgetSet& widgets) {
    widgets.AdoptPiece<TWSForm>(std::make_unique<QtFormPiece>());
    widgets.AdoptPiece<TWSBusy>(MakeBusyPiece());
}

void HostFormWidget(TControlHandle* form, QWidget* parent) {
    if (auto* w = dynamic_cast<FormWidget*>(WidgetOf(form))) w->HostIn(parent);
}

TControlHandle* QtFormPiece::CreateForm(TForm& form) {
    return new TControlHandle{new FormWidget(form)};
}

void QtFormPiece::SetFormBounds(TControlHandle* form, const TRect& r, bool fixedSize) {
    if (FormWidget* hosted = HostedForm(form)) return hosted->Fill();
    QWidget* w = WidgetOf(form);
    if (!w) return;
    w->move(r.Left, r.Top);
    if (fixedSize) {
        w->setFixedSize(r.Width(), r.Height());
    } else {
        const auto* window = dynamic_cast<FormWidget*>(w);
        w->setMinimumSize(window ? window->Form().MinClientWidth() : 0,
                          window ? window->Form().MinClientHeight() : 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(r.Width(), r.Height());
    }
}

void QtFormPiece::SetFormFlags(TControlHandle* form, TFormBorderStyle style, TBorderIcons icons) {
    QWidget* w = WidgetOf(form);
    // A hosted form is a child widget: it has no frame to style.
    if (!w || HostedForm(form)) return;
    Qt::WindowFlags flags = Qt::Window;
    if (style == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style == bsSingle || style == bsDialog) flags |= Qt::MSWindowsFixedSizeDialogHint;
        if (icons & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (style != bsDialog) {
                if (icons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
                if (icons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
            }
            if (icons & biHelp) flags |= Qt::WindowContextHelpButtonHint;
        }
    }
    if (w->windowFlags() == flags) return;
    bool shown = w->isVisible();
    w->setWindowFlags(flags); // hides the window
    if (shown) w->show();
}

void QtFormPiece::SetFormColor(TControlHandle* form, TColor color) {
    if (QWidget* w = WidgetOf(form)) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, ToQColor(color));
        w->setPalette(palette);
    }
}

void QtFormPiece::SetFormFont(TControlHandle* form, const LOGFONT& font, TColor color) {
    QWidget* w = WidgetOf(form);
    if (!w) return;
    w->setFont(ToQFont(font, true));
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    w->setPalette(palette);
}

TRect QtFormPiece::FrameBounds(TControlHandle* form) {
    QWidget* w = WidgetOf(form);
    if (!w) return {};
    QRect frame = w->frameGeometry();
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

std::optional<TRect> QtFormPiece::ScreenArea(bool wholeDesktop) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    QRect area = wholeDesktop ? screen->virtualGeometry() : screen->geometry();
    return TRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

void QtFormPiece::RealizeForm(TControlHandle* form) {
    // A hosted form stays a widget of its host's window, without a native window of its own.
    if (HostedForm(form)) return;
    if (QWidget* w = WidgetOf(form)) w->winId();
}

void QtFormPiece::ShowForm(TControlHandle* form) {
    QWidget* w = WidgetOf(form);
    if (!w) return;
    w->show();
    // The window it is in is the program's to raise and activate.
    if (HostedForm(form)) return;
    w->raise();
    w->activateWindow();
}

void QtFormPiece::HideForm(TControlHandle* form) {
    if (QWidget* w = WidgetOf(form)) w->hide();
}

void QtFormPiece::CloseForm(TControlHandle* form) {
    if (QWidget* w = WidgetOf(form)) w->close();
}

void QtFormPiece::SetFormMinimumSize(TControlHandle* form, int width, int height) {
    QWidget* w = WidgetOf(form);
    // A hosted form takes its host's size; a fixed one has its size.
    if (!w || HostedForm(form) || w->minimumSize() == w->maximumSize()) return;
    w->setMinimumSize(width, height);
}

void QtFormPiece::SetFormFullScreen(TControlHandle* form, bool fullScreen) {
    QWidget* w = WidgetOf(form);
    if (!w || HostedForm(form)) return;
    const Qt::WindowStates state = w->windowState();
    w->setWindowState(fullScreen ? state | Qt::WindowFullScreen : state & ~Qt::WindowFullScreen);
}

void QtFormPiece::SetAcceptDrops(TControlHandle* form, bool accept) {
    if (QWidget* w = WidgetOf(form)) w->setAcceptDrops(accept);
}

} // namespace ximage3
