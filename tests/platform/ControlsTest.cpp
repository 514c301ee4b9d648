// Controls: bounds, parents and children, visibility and enabling, the tab chain, properties
// from a resource, the display bitmap of image controls; and what the widget set is told.
#include "MemoryWidgetSet.h"
#include "SampleForm.h"
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"
#include "platform/streaming/FormBinding.h"
#include "platform/streaming/FormParser.h"

#include <tuple>

using namespace ximage3;

namespace {

using ControlsTest = MemoryTest;

// Compares two views of each control: what its own getters say and what the in-memory widget
// behind it, reached through WidgetOf, was told. A value that is stored but not passed on, or
// passed on but not stored, therefore fails. Simple cases use local controls without an owner,
// while those about resources, images and form membership first have Application create
// SampleForm. Corners turns a rectangle into a tuple, so that one comparison covers all four
// sides.
std::tuple<int, int, int, int> Corners(const TRect& r) {
    return {r.Left, r.Top, r.Right, r.Bottom};
}

TEST_F(ControlsTest, BoundsAreKeptAndGivenToTheWidgetNegativeSizesAsZero) {
    struct Case {
        const char* What;
        std::function<void(TControl&)> Set;
        TRect Expected;
    };
    // Expected holds edges, not sizes: SetBounds(1, 2, 30, 40) ends at 1 + 30 = 31 and 2 + 40 =
    // 42. Positions may be negative, as -5 shows, but a negative size collapses to zero, so right
    // equals left and bottom equals top.
    const Case cases[] = {
        {"SetBounds", [](TControl& c) { c.SetBounds(1, 2, 30, 40); }, {1, 2, 31, 42}},
        {"SetLeft", [](TControl& c) { c.SetLeft(-5); }, {-5, 0, -5, 0}},
        {"SetTop", [](TControl& c) { c.SetTop(7); }, {0, 7, 0, 7}},
        {"SetWidth", [](TControl& c) { c.SetWidth(12); }, {0, 0, 12, 0}},
        {"SetHeight", [](TControl& c) { c.SetHeight(9); }, {0, 0, 0, 9}},
        {"negative size", [](TControl& c) { c.SetBounds(3, 4, -10, -1); }, {3, 4, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A new button for every row, since the single setters expect the other three values to be
        // zero still.
        TButton button(nullptr);
        c.Set(button);
        EXPECT_EQ(Corners({button.Left(), button.Top(), button.Left() + button.Width(),
                           button.Top() + button.Height()}),
                  Corners(c.Expected));
        EXPECT_EQ(Corners(WidgetOf(&button)->Bounds), Corners(c.Expected));
    }
}

TEST_F(ControlsTest, AControlCannotBeItsOwnParentOrItsAncestorsChild) {
    TTestPanel outer(nullptr), inner(nullptr);
    inner.SetParent(&outer);
    // The second parent is already a child of outer; accepting it would close a ring in which a
    // walk up the parents never ends.
    for (TControl* parent : {static_cast<TControl*>(&outer), static_cast<TControl*>(&inner)}) {
        SCOPED_TRACE(parent == &outer ? "itself" : "its child");
        try {
            outer.SetParent(parent);
            ADD_FAILURE() << "no error raised";
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message, "A control cannot be its own parent");
        }
        // A refused parent must leave everything as it was, on the control and on its widget, and
        // inner must still be listed as a child.
        EXPECT_EQ(outer.Parent(), nullptr);
        EXPECT_EQ(WidgetOf(&outer)->Parent, nullptr);
    }
    EXPECT_EQ(outer.ControlCount(), 1);
}

TEST_F(ControlsTest, AParentListsItsChildrenInTheOrderTheyJoined) {
    TTestPanel panel(nullptr), other(nullptr);
    TButton a(nullptr), b(nullptr);
    a.SetParent(&panel);
    b.SetParent(&panel);
    ASSERT_EQ(panel.ControlCount(), 2);
    EXPECT_EQ(panel.Controls(0), &a);
    EXPECT_EQ(panel.Controls(1), &b);
    EXPECT_EQ(WidgetOf(&a)->Parent, WidgetOf(&panel));
    // Joining a new parent also leaves the old one, with no SetParent(nullptr) in between; the
    // remaining child moves up to index 0.
    a.SetParent(&other);
    EXPECT_EQ(panel.ControlCount(), 1);
    EXPECT_EQ(panel.Controls(0), &b);
    EXPECT_EQ(other.Controls(0), &a);
    EXPECT_EQ(WidgetOf(&a)->Parent, WidgetOf(&other));
    {
        TButton gone(nullptr);
        gone.SetParent(&panel);
        EXPECT_EQ(panel.ControlCount(), 2);
    }
    // A destroyed child leaves its parent's list; a destroyed parent leaves its children
    // without one.
    EXPECT_EQ(panel.ControlCount(), 1);
    {
        TTestPanel parent(nullptr);
        // b outlives this parent, so without the reset its Parent() would point at a destroyed
        // object.
        b.SetParent(&parent);
    }
    EXPECT_EQ(b.Parent(), nullptr);
}

TEST_F(ControlsTest, OnlyAControlWithAParentIsShown) {
    TTestPanel panel(nullptr);
    TButton button(nullptr);
    // Visible() is what the control was asked to be; the widget's flag also needs a parent. The
    // two differ here, and agree once the button joins the panel.
    EXPECT_TRUE(button.Visible());
    EXPECT_FALSE(WidgetOf(&button)->Visible);
    button.SetParent(&panel);
    EXPECT_TRUE(WidgetOf(&button)->Visible);
    button.SetVisible(false);
    EXPECT_FALSE(WidgetOf(&button)->Visible);
    button.SetParent(nullptr);
    // Asking for visibility while detached is remembered but does not show the widget; joining the
    // panel again is then enough to show it.
    button.SetVisible(true);
    EXPECT_FALSE(WidgetOf(&button)->Visible);
    button.SetParent(&panel);
    EXPECT_TRUE(WidgetOf(&button)->Visible);
}

TEST_F(ControlsTest, WhatWasSetBeforeTheWidgetExistedIsGivenToIt) {
    // A control class of the tests' own that sets its properties before making its widget.
    class TLatePanel : public TControl {
    public:
        TLatePanel(TComponent* owner, TControl* parent) : TControl(owner) {
            SetBounds(4, 5, 6, 7);
            SetEnabled(false);
            SetVisible(false);
            SetParent(parent);
            // Comes last on purpose: everything set above had no widget to go to, so WidgetCreated
            // has to hand over the bounds, both flags and the parent in one go.
            WidgetCreated(RequireWidgetSet().CreatePanel(*this));
        }
    };
    TTestPanel parent(nullptr);
    TLatePanel late(nullptr, &parent);
    TControlHandle* w = WidgetOf(&late);
    ASSERT_NE(w, nullptr);
    // From position (4, 5) and size 6 by 7: the right edge is 10, the bottom edge 12.
    EXPECT_EQ(Corners(w->Bounds), Corners({4, 5, 10, 12}));
    EXPECT_FALSE(w->Enabled);
    EXPECT_FALSE(w->Visible);
    EXPECT_EQ(w->Parent, WidgetOf(&parent));
}

TEST_F(ControlsTest, EnabledAndCaptionReachTheWidget) {
    TButton button(nullptr);
    EXPECT_TRUE(WidgetOf(&button)->Enabled);
    button.SetEnabled(false);
    EXPECT_FALSE(button.Enabled());
    EXPECT_FALSE(WidgetOf(&button)->Enabled);
    // The ampersand is passed through as it stands; the control does not strip or translate it.
    button.SetCaption("&Rotate Image");
    EXPECT_EQ(WidgetOf(&button)->Caption, "&Rotate Image");
    // A panel has no caption to show.
    TTestPanel panel(nullptr);
    panel.SetCaption("Panel");
    EXPECT_EQ(panel.Caption(), "Panel");
    EXPECT_EQ(WidgetOf(&panel)->Caption, "");
}

TEST_F(ControlsTest, TheTabChainFollowsTabOrderThenCreation) {
    TTestPanel panel(nullptr);
    TButton a(nullptr), b(nullptr), c(nullptr);
    for (TButton* button : {&a, &b, &c}) button->SetParent(&panel);
    // Joining the panel may already have recorded links, which would get mixed up with those
    // looked at below.
    widgets.TabOrders.clear();
    c.SetTabOrder(0);
    a.SetTabOrder(1);
    // The last chain built: c (0), a (1), then b (none).
    ASSERT_GE(widgets.TabOrders.size(), 2u);
    // A chain of three buttons is recorded as two links, each a pair of a widget and its
    // successor. Each change of order can record a whole chain, so just the final two links count;
    // the size check above keeps end() - 2 valid.
    auto last = std::vector(widgets.TabOrders.end() - 2, widgets.TabOrders.end());
    EXPECT_EQ(last[0], std::pair(WidgetOf(&c), WidgetOf(&a)));
    EXPECT_EQ(last[1], std::pair(WidgetOf(&a), WidgetOf(&b)));
    a.SetFocus();
    EXPECT_TRUE(a.Focused());
    EXPECT_FALSE(b.Focused());
}

TEST_F(ControlsTest, ResourcePropertiesOfControlsAndTheirErrors) {
    Application->CreateForm(SampleForm);
    TButton* b = SampleForm->Button1;
    // The parsed object serves as a source of properties for the existing Button1; its name B and
    // its class are not used. Visible comes twice, first valid and then with a wrong type.
    const FormObject root = ParseFormText("object B: TButton\n"
                                          "  Visible = False\n"
                                          "  Enabled = False\n"
                                          "  TabOrder = 3\n"
                                          "  Caption = 'x'\n"
                                          "  Left = 'one'\n"
                                          "  Visible = 1\n"
                                          "  Flat = True\n"
                                          "end\n");
    const TFormBinding binding = FormBinding<TSampleForm>("TSampleForm");
    std::vector<std::string> errors;
    std::vector<bool> known;
    for (const FormProperty& p : root.Properties) {
        TPropertyReader reader(p, SampleForm, binding);
        try {
            // There are three outcomes: true for a property that was taken, false for an unknown
            // one (Flat), and a ValueError for a known one with the wrong kind of value. The error
            // skips the push_back, so seven properties give five entries in known and two in
            // errors.
            known.push_back(b->ReadProperty(reader));
        } catch (const TPropertyReader::ValueError& e) {
            errors.push_back(e.What);
        }
    }
    EXPECT_EQ(known, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(errors, (std::vector<std::string>{"integer expected for Left, found string",
                                                "True or False expected for Visible, found "
                                                "integer"}));
    // The rejected Visible = 1 has not overwritten the False read before it.
    EXPECT_FALSE(b->Visible());
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(b->TabOrder(), 3);
    EXPECT_EQ(b->Caption(), "x");
}

TEST_F(ControlsTest, TheDisplayBitmapIsMadeAtTheFirstUseOfTheCanvas) {
    Application->CreateForm(SampleForm);
    TImage* image = SampleForm->Picture;
    EXPECT_EQ(image->DisplayBitmap(), nullptr);
    image->SetHeight(40);
    image->SetWidth(30);
    // The bitmap takes the size the control has at this moment, 30 by 40, which is why the size is
    // set first.
    TCanvas* canvas = image->Canvas();
    ASSERT_NE(image->DisplayBitmap(), nullptr);
    EXPECT_EQ(image->DisplayBitmap()->Width(), 30);
    EXPECT_EQ(image->DisplayBitmap()->Height(), 40);
    EXPECT_EQ(image->DisplayBitmap()->PixelFormat(), pf32bit);
    // Later size changes of the control leave it alone.
    image->SetWidth(50);
    EXPECT_EQ(image->Canvas(), canvas);
    EXPECT_EQ(image->DisplayBitmap()->Width(), 30);
}

TEST_F(ControlsTest, EveryDrawOnTheCanvasAsksForARepaint) {
    Application->CreateForm(SampleForm);
    TImage* image = SampleForm->Picture;
    TCanvas* canvas = image->Canvas();
    // Read after Canvas(), so that repaints asked for during the set-up do not count. The fill and
    // the pixel add one each; setting the brush colour adds none.
    const int before = WidgetOf(image)->Invalidations;
    canvas->Brush()->SetColor(clBlue);
    canvas->FillRect({0, 0, 20, 10});
    canvas->SetPixel(2, 1, clRed);
    EXPECT_EQ(WidgetOf(image)->Invalidations, before + 2);
}

TEST_F(ControlsTest, DeletingAControlGivesBackItsWidgetAndLeavesTheForm) {
    Application->CreateForm(SampleForm);
    const int live = widgets.LiveWidgets();
    // Makes the display bitmap exist, so that the delete below covers an image that has one.
    SampleForm->Picture->Canvas();
    delete SampleForm->Picture;
    EXPECT_EQ(widgets.LiveWidgets(), live - 1);
    // The form must drop the image both as a component and as a child control, or it would keep a
    // pointer to a deleted object.
    EXPECT_EQ(SampleForm->FindComponent("Picture"), nullptr);
    EXPECT_EQ(SampleForm->ControlCount(), 2);
}

} // namespace
