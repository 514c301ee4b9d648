/*
 * Keeps a form and its Qt window in step in both directions. Property setters store a value and an
 * Apply method puts it on the widget, while FormWidget reports moves, resizes and closes back to
 * the form. The constructor makes the widget and applies the defaults, ReadFormResource then sets
 * the streamed properties through the table in ReadProperty, and the first Show places the window.
 * OnCreate fires either after that reading or from AfterConstruction. Closing the main form's
 * window ends the application.
 */
#include "platform/TForm.h"

#include "platform/FormBinding.h"
#include "platform/TApplication.h"
#include "platform/qt/ControlHandle.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

// The window of a form: reports closes, moves and resizes back to the form.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm* form) : form_(form) {}
    // Called by the form's destructor, so that window events arriving after it no longer reach a
    // form being torn down.
    void Detach() { form_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (form_) form_->WindowClosed();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Follow();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        Follow();
    }

private:
    // x and y are the corner of the frame, width and height the area inside it, the same measures
    // that ApplyBounds sets.
    void Follow() {
        if (!form_) return;
        form_->BoundsChangedByWindow(x(), y(), width(), height());
    }

    TForm* form_;
};

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    auto* widget = new FormWidget(this);
    widget->setAutoFillBackground(true);
    Handle()->Widget = widget;
    TControl::SetVisible(false);
    font_.OnChange = [this] { ApplyFont(); };
    WidgetCreated();
    // The setters return early when a value is unchanged, so the defaults have to be applied once
    // by hand.
    ApplyWindowFlags();
    ApplyColor();
    ApplyFont();
}

TForm::~TForm() {
    // Drops the callback that captured this, so a late font change cannot run ApplyFont on a dying
    // form.
    font_.OnChange = nullptr;
    if (auto* w = static_cast<FormWidget*>(WidgetOf(this))) w->Detach();
    if (Application) Application->FormDestroyed(this);
}

void TForm::ReadFormResource(const TFormBinding& binding) {
    ReadForm(this, this, binding);
    // Tested after the reading because OldCreateOrder is itself a streamed property. When it is
    // false, OnCreate waits for AfterConstruction, which the application calls from
    // FormConstructed.
    if (oldCreateOrder_) DoCreate();
}

void TForm::AfterConstruction() {
    if (!oldCreateOrder_) DoCreate();
}

void TForm::DoCreate() {
    if (Application) {
        Application->Dispatch(this, OnCreate, this);
    } else if (OnCreate) {
        OnCreate(this);
    }
}

void TForm::ApplyBounds() {
    QWidget* w = WidgetOf(this);
    if (!w) return;
    w->move(Left(), Top());
    if (borderStyle_ == bsSingle || borderStyle_ == bsDialog) {
        w->setFixedSize(Width(), Height());
    } else {
        // setFixedSize pins both minimum and maximum; without lifting them a form going from
        // bsDialog to bsSizeable would stay locked at its old size.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(Width(), Height());
    }
}

void TForm::ApplyCaption() {
    if (QWidget* w = WidgetOf(this)) w->setWindowTitle(ToQString(Caption()));
}

// Only stores the value: PlaceWindow reads it at the first Show, so a later change moves nothing.
void TForm::SetPosition(TPosition position) {
    if (position == position_) return;
    position_ = position;
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    ApplyWindowFlags();
    ApplyBounds();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    if (icons == borderIcons_) return;
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
    QWidget* w = WidgetOf(this);
    if (!w) return;
    Qt::WindowFlags flags = Qt::Window;
    if (borderStyle_ == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint drops Qt's default decorations, so each wanted one is named.
        // bsSizeable with biSystemMenu and biMinimize gets a title, system menu, close and
        // minimise button but no maximise button; without biSystemMenu none of the buttons is
        // asked for, whatever else is in the set.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderStyle_ == bsSingle || borderStyle_ == bsDialog)
            flags |= Qt::MSWindowsFixedSizeDialogHint;
        if (borderIcons_ & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderStyle_ != bsDialog) {
                if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
                if (borderIcons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
            }
            if (borderIcons_ & biHelp) flags |= Qt::WindowContextHelpButtonHint;
        }
    }
    if (w->windowFlags() == flags) return;
    bool shown = w->isVisible();
    w->setWindowFlags(flags); // hides the window
    if (shown) w->show();
}

void TForm::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    ApplyColor();
}

namespace {

QColor ToQColor(TColor color) {
    TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

} // namespace

void TForm::ApplyColor() {
    if (QWidget* w = WidgetOf(this)) {
        // Works on a copy of the present palette, so that the text colour set by ApplyFont
        // survives.
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, ToQColor(color_));
        w->setPalette(palette);
    }
}

void TForm::ApplyFont() {
    QWidget* w = WidgetOf(this);
    if (!w) return;
    QFont f(ToQString(font_.Name()));
    int h = font_.Height();
    // Height -13 gives 13 pixels; 0 takes neither branch and leaves Qt's default size.
    if (h < 0) {
        f.setPixelSize(-h);
    } else if (h > 0) {
        f.setPixelSize(h);
    }
    TFontStyles s = font_.Style();
    f.setBold(s & fsBold);
    f.setItalic(s & fsItalic);
    f.setUnderline(s & fsUnderline);
    f.setStrikeOut(s & fsStrikeOut);
    if (font_.Pitch() == fpFixed) f.setFixedPitch(true);
    w->setFont(f);
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font_.Color()));
    w->setPalette(palette);
}

void TForm::PlaceWindow() {
    QWidget* w = WidgetOf(this);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!w || !screen) return;
    QRect area;
    // virtualGeometry spans all the screens of the desktop, geometry the primary one alone; other
    // positions keep Left and Top.
    if (position_ == poDesktopCenter)
        area = screen->virtualGeometry();
    else if (position_ == poScreenCenter)
        area = screen->geometry();
    else
        return;
    // Centre the frame; Left and Top are the frame's corner, as for move().
    QSize frame = w->frameGeometry().size().expandedTo(QSize(Width(), Height()));
    // On a 1920 by 1080 screen at 0, 0 a frame of 800 by 600 lands at 560, 240. A frame larger
    // than the area sticks out by half the excess on each side.
    int x = area.left() + (area.width() - frame.width()) / 2;
    int y = area.top() + (area.height() - frame.height()) / 2;
    SetBounds(x, y, Width(), Height());
}

void TForm::Show() {
    QWidget* w = WidgetOf(this);
    if (!w) return;
    if (!placed_) {
        // Placed once: a form hidden and shown again is not centred anew.
        placed_ = true;
        PlaceWindow();
    }
    // The base version is named because TForm::SetVisible calls Show, which would recurse without
    // end.
    TControl::SetVisible(true);
    w->show();
    w->raise();
    w->activateWindow();
}

void TForm::Hide() {
    TControl::SetVisible(false);
    if (QWidget* w = WidgetOf(this)) w->hide();
}

void TForm::SetVisible(bool visible) {
    if (visible)
        Show();
    else
        Hide();
}

void TForm::Close() {
    // Goes through the widget's closeEvent, so a close from code takes the same path to
    // WindowClosed as one by the user.
    if (QWidget* w = WidgetOf(this)) w->close();
}

void TForm::WindowClosed() {
    TControl::SetVisible(false);
    // Any other form is only marked hidden here and lives on, ready for another Show.
    if (Application && Application->MainForm() == this) Application->Terminate();
}

namespace {

template <class Set>
Set FontStyles(const TPropertyReader& r) {
    return r.SetOf<Set>({{"fsBold", fsBold},
                         {"fsItalic", fsItalic},
                         {"fsUnderline", fsUnderline},
                         {"fsStrikeOut", fsStrikeOut}});
}

} // namespace

bool TForm::ReadProperty(const TPropertyReader& r) {
    using R = const TPropertyReader&;
    // Built at first use and shared by all forms. A property the table does not take goes on to
    // TWinControl.
    static const PropertyTable<TForm> table{
        {"Caption", [](TForm& f, R r) { f.SetCaption(r.String()); }},
        {"ClientWidth", [](TForm& f, R r) { f.SetClientWidth(r.Integer()); }},
        {"ClientHeight", [](TForm& f, R r) { f.SetClientHeight(r.Integer()); }},
        {"Position",
         [](TForm& f, R r) {
             f.SetPosition(r.Enum<TPosition>({{"poDesigned", poDesigned},
                                              {"poDefault", poDefault},
                                              {"poDesktopCenter", poDesktopCenter},
                                              {"poScreenCenter", poScreenCenter}}));
         }},
        {"BorderStyle",
         [](TForm& f, R r) {
             f.SetBorderStyle(r.Enum<TFormBorderStyle>({{"bsNone", bsNone},
                                                        {"bsSingle", bsSingle},
                                                        {"bsSizeable", bsSizeable},
                                                        {"bsDialog", bsDialog}}));
         }},
        {"BorderIcons",
         [](TForm& f, R r) {
             f.SetBorderIcons(r.SetOf<TBorderIcons>({{"biSystemMenu", biSystemMenu},
                                                     {"biMinimize", biMinimize},
                                                     {"biMaximize", biMaximize},
                                                     {"biHelp", biHelp}}));
         }},
        {"Color", [](TForm& f, R r) { f.SetColor(r.Color()); }},
        {"Font.Charset",
         [](TForm& f, R r) {
             // The charset can come as a number or as an identifier, and the value's type picks
             // the reading. The cast keeps the low byte.
             if (r.Value().Type == FormValue::Integer) {
                 f.Font()->SetCharset(static_cast<std::uint8_t>(r.Integer()));
             } else {
                 f.Font()->SetCharset(r.Enum<std::uint8_t>({{"ANSI_CHARSET", 0},
                                                            {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                                            {"SYMBOL_CHARSET", 2},
                                                            {"OEM_CHARSET", 255}}));
             }
         }},
        {"Font.Color", [](TForm& f, R r) { f.Font()->SetColor(r.Color()); }},
        {"Font.Height", [](TForm& f, R r) { f.Font()->SetHeight(r.Integer()); }},
        {"Font.Size", [](TForm& f, R r) { f.Font()->SetSize(r.Integer()); }},
        {"Font.Name", [](TForm& f, R r) { f.Font()->SetName(r.String()); }},
        {"Font.Style", [](TForm& f, R r) { f.Font()->SetStyle(FontStyles<TFontStyles>(r)); }},
        {"Font.Pitch",
         [](TForm& f, R r) {
             f.Font()->SetPitch(r.Enum<TFontPitch>(
                 {{"fpDefault", fpDefault}, {"fpFixed", fpFixed}, {"fpVariable", fpVariable}}));
         }},
        {"OldCreateOrder", [](TForm& f, R r) { f.SetOldCreateOrder(r.Boolean()); }},
        {"OnCreate", [](TForm& f, R r) { f.OnCreate = r.Method(); }},
        {"PixelsPerInch", [](TForm& f, R r) { f.SetPixelsPerInch(r.Integer()); }},
        {"TextHeight", [](TForm& f, R r) { f.SetTextHeight(r.Integer()); }},
    };
    return table.Apply(*this, r) || TWinControl::ReadProperty(r);
}
