// The widget set over Qt Widgets. The program entry (platform_main) installs one, after the
// QApplication exists:
//
//   QtWidgetSet widgets;
//   SetWidgetSet(&widgets);
#pragma once

#include "platform/widgetset/detail/WidgetSet.h"

#include <QColor>
#include <QFont>
#include <map>
#include <memory>

class QWidget;

class QtWidgetSet final : public TWidgetSet {
public:
    QtWidgetSet();
    ~QtWidgetSet() override;

    TControlHandle* CreateForm(TForm& form) override;
    TControlHandle* CreateButton(TButton& button) override;
    TControlHandle* CreateImage(TImage& image) override;
    TControlHandle* CreatePanel(TControl& control) override;
    TControlHandle* CreateLabel(TLabel& label) override;
    TControlHandle* CreateTrackBar(TTrackBar& bar) override;
    TControlHandle* CreateCheckBox(TCheckBox& box) override;
    void DestroyWidget(TControlHandle* widget) override;

    void SetBounds(TControlHandle* widget, const TRect& bounds) override;
    void SetVisible(TControlHandle* widget, bool visible) override;
    void SetEnabled(TControlHandle* widget, bool enabled) override;
    void SetCaption(TControlHandle* widget, const std::string& caption) override;
    void SetFocusControl(TControlHandle* label, TControlHandle* control) override;
    void SetTrackBarRange(TControlHandle* bar, const TTrackBarRange& range) override;
    void SetChecked(TControlHandle* box, bool checked) override;
    void SetParent(TControlHandle* widget, TControlHandle* parent) override;
    void Invalidate(TControlHandle* widget) override;
    void SetTabOrder(TControlHandle* first, TControlHandle* second) override;
    void SetFocus(TControlHandle* widget) override;
    bool Focused(TControlHandle* widget) override;

    void SetFormBounds(TControlHandle* form, const TRect& bounds, bool fixedSize) override;
    void SetFormFlags(TControlHandle* form, TFormBorderStyle style, TBorderIcons icons) override;
    void SetFormColor(TControlHandle* form, TColor color) override;
    void SetFormFont(TControlHandle* form, const LOGFONT& font, TColor color) override;
    TRect FrameBounds(TControlHandle* form) override;
    std::optional<TRect> ScreenArea(bool wholeDesktop) override;
    void RealizeForm(TControlHandle* form) override;
    void ShowForm(TControlHandle* form) override;
    void HideForm(TControlHandle* form) override;
    void CloseForm(TControlHandle* form) override;

    void Attach(TApplication& app) override;
    void Detach(TApplication& app) override;
    std::string ProgramName() override;
    bool DispatchPending() override;
    void WaitAndDispatch() override;
    void WakeUp() override;

    void SetPacedPresentation(TApplication& app, bool paced) override;
    void SetRefreshRate(TApplication& app, double hz) override;
    void PictureChanged(TApplication& app, TControlHandle* image) override;
    bool PresentationWaiting(TApplication& app) override;

    void ShowErrorBox(const std::string& title, const std::string& text) override;
    std::optional<std::string> ExecuteOpenDialog(const TOpenFileRequest& request) override;
    std::optional<std::string> ExecuteSaveDialog(const TOpenFileRequest& request) override;

    TextMask RenderText(const LOGFONT& font, int x, int y, const std::string& text,
                        bool antialias) override;
    TextExtent MeasureText(const LOGFONT& font, const std::string& text) override;
    bool RendersWithOutlineFont(const LOGFONT& font) override;

private:
    // The text of a button, check box or label; false for a widget that has none.
    static bool SetControlCaption(QWidget& widget, const std::string& caption);

    struct Attached; // an application's quit watcher and frame pacer
    Attached* Find(TApplication& app);

    std::map<TApplication*, std::unique_ptr<Attached>> attached_;
};

// The one conversion of a font record to a QFont: a negative height is the character
// height (the em), a positive one the cell height, 0 the default (13 pixels).
QFont ToQFont(const LOGFONT& font, bool antialias);

QColor ToQColor(TColor color);
