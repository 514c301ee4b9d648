/*
 * Keeps a top-level window in step with its form object. Setters store a value and, where the
 * window shows it and a handle exists, push it through the widget set's TWSForm piece. In the
 * other direction the window reports closes, moves, drops, keys and mouse input, which update the
 * form's state or fire the program's events. The constructor makes the window first; a derived
 * constructor then reads its resource, and ReadProperty routes the values through the same
 * setters.
 */
#include "platform/forms/TForm.h"

#include "platform/controls/StandardControls.h"
#include "platform/core/EventDispatcher.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/detail/TWSForm.h"
#include "platform/streaming/FormBinding.h"
#include "platform/streaming/FormReader.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <algorithm>

namespace ximage3 {

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    // The base version sets the control's own flag only; the form's override would go on to Show
    // or Hide.
    TControl::SetVisible(false);
    font_.OnChange = [this] { ApplyFont(); };
    // The three Apply methods below do nothing without a handle, so the window has to exist before
    // they run.
    WidgetCreated(RequirePiece<TWSForm>().CreateForm(*this));
    // The member defaults never passed through a setter, and a setter ignores a value equal to the
    // stored one: SetColor(clBtnFace) on a new form returns at once. The window learns the
    // defaults from these calls.
    ApplyWindowFlags();
    ApplyColor();
    ApplyFont();
}

TForm::~TForm() {
    // Detached first, so that no font change during destruction can call ApplyFont on a form that
    // is going away.
    font_.OnChange = nullptr;
    // The window reports to the form: it goes first.
    DestroyWidget();
    if (Application) Application->FormDestroyed(this);
}

void TForm::ReadFormResource(const TFormBinding& binding) {
    RegisterStandardControls();
    ReadForm(this, this, binding);
    // The flag may itself come from the resource, so it is tested after reading. AfterConstruction
    // tests the opposite value, which makes OnCreate run in one of the two places and not in both.
    if (oldCreateOrder_) DoCreate();
}

void TForm::HandleNeeded() {
    if (Handle()) RequirePiece<TWSForm>().RealizeForm(Handle());
}

void TForm::AfterConstruction() {
    if (!oldCreateOrder_) DoCreate();
}

void TForm::DoCreate() {
    FireEvent(this, OnCreate);
}

void TForm::ApplyBounds() {
    // Called when the program set the bounds: the client area may have a new size.
    SizeMaybeChanged();
    // OnResize has fired by now, with or without a window. The bounds are read afterwards, so
    // whatever the handler changed is included in what the window gets.
    if (!Handle()) return;
    RequirePiece<TWSForm>().SetFormBounds(Handle(),
                                          {Left(), Top(), Left() + Width(), Top() + Height()},
                                          borderStyle_ == bsSingle || borderStyle_ == bsDialog);
}

void TForm::ApplyCaption() {
    if (Handle()) RequireWidgetSet().SetCaption(Handle(), Caption());
}

// Only stored: PlaceWindow reads it at the first Show, and a later change does not move the
// window.
void TForm::SetPosition(TPosition position) {
    if (position == position_) return;
    position_ = position;
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    ApplyWindowFlags();
    // Whether the user may resize is derived from the border style, so the bounds are sent again
    // although they are the same.
    ApplyBounds();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    if (icons == borderIcons_) return;
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
    if (Handle()) RequirePiece<TWSForm>().SetFormFlags(Handle(), borderStyle_, borderIcons_);
}

void TForm::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    ApplyColor();
}

void TForm::ApplyColor() {
    if (Handle()) RequirePiece<TWSForm>().SetFormColor(Handle(), color_);
}

// Also runs through font_.OnChange. The colour travels separately because a LOGFONT has no field
// for it.
void TForm::ApplyFont() {
    if (Handle()) RequirePiece<TWSForm>().SetFormFont(Handle(), font_.Record(), font_.Color());
}

void TForm::PlaceWindow() {
    if (!Handle()) return;
    // The other positions leave the window where its bounds put it.
    if (position_ != poDesktopCenter && position_ != poScreenCenter) return;
    TWSForm& ws = RequirePiece<TWSForm>();
    std::optional<TRect> area = ws.ScreenArea(position_ == poDesktopCenter);
    if (!area) return;
    // Centre the frame; Left and Top are the frame's corner.
    TRect frame = ws.FrameBounds(Handle());
    // The frame is known only as far as the window system has told, so the client size serves as
    // the lower limit.
    int width = std::max(frame.Width(), Width());
    int height = std::max(frame.Height(), Height());
    // A width of 800 on an area from 0 to 1920 gives x = 0 + (1920 - 800) / 2 = 560. A window
    // wider than the area gets a negative offset and sticks out equally on both sides.
    int x = area->Left + (area->Width() - width) / 2;
    int y = area->Top + (area->Height() - height) / 2;
    // The size passed is that of the client area, not of the frame measured above; passing the
    // frame's would enlarge the form.
    SetBounds(x, y, Width(), Height());
}

void TForm::Show() {
    if (!Handle()) return;
    if (!placed_) {
        // Set before placing, so that a handler run by SetBounds which calls Show does not place
        // the window again. Later calls keep the position the user chose.
        placed_ = true;
        PlaceWindow();
    }
    TControl::SetVisible(true);
    RequirePiece<TWSForm>().ShowForm(Handle());
}

// The flag is cleared even without a window. placed_ stays set, so the next Show brings the window
// back where it was.
void TForm::Hide() {
    TControl::SetVisible(false);
    if (Handle()) RequirePiece<TWSForm>().HideForm(Handle());
}

void TForm::SetVisible(bool visible) {
    if (visible)
        Show();
    else
        Hide();
}

// The visible flag is left alone here; it changes when the window reports back through
// WindowClosed.
void TForm::Close() {
    if (Handle()) RequirePiece<TWSForm>().CloseForm(Handle());
}

void TForm::WindowClosed() {
    TControl::SetVisible(false);
    // Closing another form merely leaves it hidden, and it can be shown again.
    if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::SetAllowDropFiles(bool allow) {
    if (allow == allowDropFiles_) return;
    allowDropFiles_ = allow;
    if (Handle()) RequirePiece<TWSForm>().SetAcceptDrops(Handle(), allow);
}

void TForm::FilesDropped(const std::vector<std::string>& fileNames) {
    if (!allowDropFiles_ || fileNames.empty() || !OnDropFiles) return;
    FireEvent(this, [this, &fileNames](TObject* Sender) { OnDropFiles(Sender, fileNames); });
}

void TForm::WindowMoved(int left, int top, int width, int height) {
    BoundsChangedByWindow(left, top, width, height);
    // A plain move leaves the size as it was and so fires no OnResize.
    SizeMaybeChanged();
}

// Both the program's and the window's size changes end here. After the program sets 300 x 200, the
// window's report of 300 x 200 finds the size already told and fires nothing.
void TForm::SizeMaybeChanged() {
    if (Width() == resizedWidth_ && Height() == resizedHeight_) return;
    // Stored before the event: a handler that sets the size comes back here and must be compared
    // with the new size, or it could recurse without end.
    resizedWidth_ = Width();
    resizedHeight_ = Height();
    FireEvent(this, OnResize);
}

// The handler gets the key by reference and takes it by setting it to 0. Key 13 left at 13 returns
// false; set to 0, it returns true. A key that is 0 from the start would look taken, so it is
// refused.
bool TForm::KeyPressed(std::uint16_t key, TShiftState shift) {
    if (!OnKeyDown || key == 0) return false;
    std::uint16_t left = key;
    FireEvent(this, [this, &left, shift](TObject* Sender) { OnKeyDown(Sender, left, shift); });
    return left == 0;
}

bool TForm::WheelTurned(TShiftState shift, int wheelDelta, int x, int y) {
    if (!OnMouseWheel) return false;
    // Stays false unless the handler sets it, so having a handler is not enough to take the wheel.
    bool handled = false;
    FireEvent(this,
              [&](TObject* Sender) { OnMouseWheel(Sender, shift, wheelDelta, x, y, handled); });
    return handled;
}

bool TForm::MousePressed(TMouseButton button, TShiftState shift, int x, int y) {
    if (!OnMouseDown) return false;
    FireEvent(this, [&](TObject* Sender) { OnMouseDown(Sender, button, shift, x, y); });
    return true;
}

bool TForm::MouseMoved(TShiftState shift, int x, int y) {
    if (!OnMouseMove) return false;
    FireEvent(this, [&](TObject* Sender) { OnMouseMove(Sender, shift, x, y); });
    return true;
}

bool TForm::MouseReleased(TMouseButton button, TShiftState shift, int x, int y) {
    if (!OnMouseUp) return false;
    FireEvent(this, [&](TObject* Sender) { OnMouseUp(Sender, button, shift, x, y); });
    return true;
}

void TForm::SetMinClientSize(int width, int height) {
    // Negative values become 0, which means no limit: (-5, 300) is kept as 0 and 300.
    minWidth_ = std::max(0, width);
    minHeight_ = std::max(0, height);
    if (Handle()) RequirePiece<TWSForm>().SetFormMinimumSize(Handle(), minWidth_, minHeight_);
}

void TForm::SetFullScreen(bool fullScreen) {
    // FullScreenChanged keeps the flag current when the window system switches by itself, so this
    // compares with the window's real state.
    if (fullScreen == fullScreen_) return;
    fullScreen_ = fullScreen;
    if (Handle()) RequirePiece<TWSForm>().SetFormFullScreen(Handle(), fullScreen);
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
    // Built at the first call and shared by all forms; the entries therefore take the form as a
    // parameter.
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
             // A resource may give the character set as a number or by name.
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
        {"AllowDropFiles", [](TForm& f, R r) { f.SetAllowDropFiles(r.Boolean()); }},
        {"OldCreateOrder", [](TForm& f, R r) { f.SetOldCreateOrder(r.Boolean()); }},
        {"OnCreate", [](TForm& f, R r) { f.OnCreate = r.Method(); }},
        {"PixelsPerInch", [](TForm& f, R r) { f.SetPixelsPerInch(r.Integer()); }},
        {"TextHeight", [](TForm& f, R r) { f.SetTextHeight(r.Integer()); }},
    };
    // The base class is asked only when the table does not accept the property.
    return table.Apply(*this, r) || TWinControl::ReadProperty(r);
}

} // namespace ximage3
