// The Qt widgets of labels, track bars, progress bars and check boxes: what they show, and that the
// user's input reaches the control once while the program's own changes do not come back.
#include "WindowTestSupport.h"
#include "platform/controls/TCheckBox.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TProgressBar.h"
#include "platform/controls/TTrackBar.h"
#include "platform/forms/TForm.h"
#include "platform/widgetset/detail/WidgetSet.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTest>

using namespace ximage3;

namespace {

// A window holding one of each, made in code.
struct Controls {
    // The form comes first because members are initialised in this order and the others take it as
    // their owner. Nothing is deleted here: the form belongs to Application and goes with it.
    TForm* form = new TForm(Application);
    TLabel* label = new TLabel(form);
    TTrackBar* bar = new TTrackBar(form);
    TCheckBox* box = new TCheckBox(form);
    // What the handlers heard, in order. An input reported twice shows as an extra entry.
    std::vector<std::string> log;

    Controls() {
        form->SetClientWidth(300);
        form->SetClientHeight(120);
        label->SetParent(form);
        label->SetBounds(8, 8, 120, 16);
        bar->SetParent(form);
        bar->SetBounds(8, 30, 200, 30);
        box->SetParent(form);
        box->SetBounds(8, 70, 200, 20);
        // The handlers keep a pointer to this object, so a Controls must stay where it was made
        // and not be copied.
        bar->OnChange = [this](TObject*) {
            log.push_back("change " + std::to_string(bar->Position()));
        };
        box->OnClick = [this](TObject*) { log.push_back(box->Checked() ? "on" : "off"); };
    }
    // The casts give null when the control's widget is of another class, which is why the tests
    // check the result first.
    QLabel* Label() const { return qobject_cast<QLabel*>(WidgetOf(label)); }
    QSlider* Slider() const { return qobject_cast<QSlider*>(WidgetOf(bar)); }
    QCheckBox* Box() const { return qobject_cast<QCheckBox*>(WidgetOf(box)); }
};

using QtInputControlsTest = WindowTest;

TEST_F(QtInputControlsTest, ALabelShowsItsAcceleratorOnlyWithAControlToFocus) {
    Controls c;
    ASSERT_NE(c.Label(), nullptr);
    struct Case {
        const char* Caption;
        const char* Alone;
    };
    for (const Case& k : {Case{"&Angle", "Angle"}, Case{"Fish && chips", "Fish & chips"},
                          Case{"Two\n&lines", "Two\nlines"}, Case{"end&", "end&"}}) {
        // Without a control to focus, the label takes the marks out itself: "&Angle" shows as
        // "Angle" and a doubled && as a single &. The last & of "end&" has no letter to mark and
        // stays.
        c.label->SetFocusControl(nullptr);
        c.label->SetCaption(k.Caption);
        EXPECT_EQ(c.Label()->text().toStdString(), k.Alone);
        c.label->SetFocusControl(c.bar);
        EXPECT_EQ(c.Label()->text().toStdString(), k.Caption) << "Qt shows the mark itself";
        EXPECT_EQ(c.Label()->buddy(), c.Slider());
    }
    // The bar is still the focus control from the last pass of the loop, so Alt+A has to move the
    // focus to it.
    c.label->SetCaption("&Angle");
    ASSERT_TRUE(ShowAndActivate(WidgetOf(c.form)));
    QTest::keyClick(WidgetOf(c.form), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return c.bar->Focused(); }));
}

TEST_F(QtInputControlsTest, TheSliderShowsTheRangeAndReportsEachMoveOfTheUserOnce) {
    Controls c;
    c.bar->SetMin(-180);
    c.bar->SetMax(180);
    c.bar->SetPageSize(15);
    c.bar->SetFrequency(45);
    QSlider* s = c.Slider();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(
        std::make_tuple(s->minimum(), s->maximum(), s->value(), s->pageStep(), s->tickInterval()),
        std::make_tuple(-180, 180, 0, 15, 45));
    // Drops whatever setting the range may have reported, so that the log starts with the moves
    // below.
    c.log.clear();
    c.bar->SetPosition(170); // the program: once, not again through the widget
    EXPECT_EQ(s->value(), 170);
    // From 170 one step gives 171. The page of 15 would give 186 and stops at 180, Home goes to
    // -180, and the new minimum lifts the position to 10. Each move adds one entry to the log.
    QTest::keyClick(s, Qt::Key_Right);
    QTest::keyClick(s, Qt::Key_PageUp); // clamped at 180 by the widget
    QTest::keyClick(s, Qt::Key_Home);
    c.bar->SetMin(10); // the position follows into the range
    EXPECT_EQ(s->value(), 10);
    EXPECT_EQ(c.log, (std::vector<std::string>{"change 170", "change 171", "change 180",
                                               "change -180", "change 10"}));
}

TEST_F(QtInputControlsTest, TheCheckBoxReportsEachToggleOfTheUserOnce) {
    Controls c;
    c.box->SetCaption("Pa&ced");
    ASSERT_NE(c.Box(), nullptr);
    EXPECT_EQ(c.Box()->text(), "Pa&ced");
    // The program's own change calls OnClick too, but once: it is the first "on" in the log. The
    // mouse then gives "off", Space "on" and Alt+C "off".
    c.box->SetChecked(true);
    EXPECT_TRUE(c.Box()->isChecked());
    ASSERT_TRUE(ShowAndActivate(WidgetOf(c.form)));
    QTest::mouseClick(c.Box(), Qt::LeftButton, {}, QPoint(8, 10)); // on the box itself
    EXPECT_FALSE(c.box->Checked());
    c.box->SetFocus();
    QTest::keyClick(c.Box(), Qt::Key_Space);
    EXPECT_TRUE(c.box->Checked());
    // The mark in "Pa&ced" makes Alt+C the shortcut. It is sent to the form's window, not to the
    // check box.
    QTest::keyClick(WidgetOf(c.form), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return !c.box->Checked(); }));
    EXPECT_EQ(c.log, (std::vector<std::string>{"on", "off", "on", "off"}));
}

TEST_F(QtInputControlsTest, TheProgressBarShowsItsRangeAndPosition) {
    auto* form = new TForm(Application);
    auto* bar = new TProgressBar(form);
    bar->SetParent(form);
    bar->SetBounds(8, 8, 200, 16);
    auto* widget = qobject_cast<QProgressBar*>(WidgetOf(bar));
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->isTextVisible());
    struct Case {
        int Min, Max, Position;
    };
    for (const Case& c : {Case{0, 100, 0}, Case{0, 100, 37}, Case{-50, 50, 50}, Case{0, 4, 2}}) {
        bar->SetMin(c.Min);
        bar->SetMax(c.Max);
        bar->SetPosition(c.Position);
        EXPECT_EQ(std::tie(c.Min, c.Max, c.Position),
                  std::make_tuple(widget->minimum(), widget->maximum(), widget->value()));
    }
    // The range is still 0 to 4 from the last case, so 1000 becomes 4. QProgressBar ignores a
    // value outside its range, so passing 1000 on would have left the 2 showing.
    bar->SetPosition(1000);
    EXPECT_EQ(widget->value(), 4) << "clamped before it is shown";
    delete form;
}

} // namespace
