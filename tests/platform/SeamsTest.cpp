// The seams between the units: controls find their piece of the widget set, and fire their
// events through the dispatcher that the application object installs, without knowing it.
#include "MemoryWidgetSet.h"
#include "StandardControlClasses.h"
#include "platform/controls/TButton.h"
#include "platform/controls/TCheckBox.h"
#include "platform/controls/TImage.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TProgressBar.h"
#include "platform/controls/TTrackBar.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/TOpenDialog.h"
#include "platform/graphics/TCanvas.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

using SeamsTest = MemoryTest;

// One row of the test's table. The std::function members hide the piece's type, so that cases for
// different pieces fit in one array.
struct PieceCase {
    const char* Piece;
    std::function<void(MemoryWidgetSet&)> Remove;
    std::function<void(MemoryWidgetSet&)> Restore;
    std::function<void()> Use; // makes the control, or runs what needs the piece
};

template <class Piece>
PieceCase CaseOf(const char* name, std::function<void()> use) {
    // The lambdas capture nothing: the piece is fixed by the template argument, and the widget set
    // is passed in when they are called.
    return {name, [](MemoryWidgetSet& w) { w.RemovePiece<Piece>(); },
            [](MemoryWidgetSet& w) { w.AddPiece<Piece>(w); }, std::move(use)};
}

template <class Piece, class Control>
PieceCase ControlCase(const char* name) {
    // The control has no owner, so the case deletes it itself. If the constructor throws, the new
    // expression frees the memory and delete is not reached.
    return CaseOf<Piece>(name, [] { delete new Control(nullptr); });
}

// Each control asks for its own piece, and names it when the widget set lacks it.
TEST_F(SeamsTest, AControlWithoutItsPieceRaisesAndNamesIt) {
    const PieceCase cases[] = {
        ControlCase<TWSButton, TButton>("TWSButton"),
        ControlCase<TWSCheckBox, TCheckBox>("TWSCheckBox"),
        ControlCase<TWSImage, TImage>("TWSImage"),
        ControlCase<TWSLabel, TLabel>("TWSLabel"),
        ControlCase<TWSTrackBar, TTrackBar>("TWSTrackBar"),
        ControlCase<TWSProgressBar, TProgressBar>("TWSProgressBar"),
        CaseOf<TWSOpenDialog>("TWSOpenDialog", [] { TOpenDialog(nullptr).Execute(); }),
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.Piece);
        c.Remove(widgets);
        try {
            c.Use();
            ADD_FAILURE() << "no error raised";
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message, std::string("The widget set has no ") + c.Piece);
        }
        // Put back before the next case, so that just one piece is missing at a time. The second
        // use shows that the missing piece alone caused the error.
        c.Restore(widgets);
        EXPECT_NO_THROW(c.Use());
    }
    // Counts the failed attempts too: a constructor that raised must not leave a widget behind.
    EXPECT_EQ(widgets.LiveWidgets(), 0);
}

// Every control the library registers is made on the memory widget set (its piece is there),
// with one widget of its own, given back when the control goes.
TEST_F(SeamsTest, EveryRegisteredControlHasItsPieceInMemory) {
    const std::vector<TComponentClass> controls = StandardControlClasses();
    ASSERT_FALSE(controls.empty());
    for (const TComponentClass& c : controls) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TComponent> made;
        // Made without an owner, so the unique_ptr is what destroys the control, also when an
        // assertion below leaves the test early.
        ASSERT_NO_THROW(made.reset(c.Create(nullptr)));
        const auto* control = dynamic_cast<TControl*>(made.get());
        ASSERT_NE(control, nullptr);
        ASSERT_NE(WidgetOf(control), nullptr);
        EXPECT_EQ(WidgetOf(control)->Control, control);
        // Exactly one holds for each round because the round before ended with none; a control
        // that made a helper widget as well would show up here.
        EXPECT_EQ(widgets.LiveWidgets(), 1);
        made.reset();
        EXPECT_EQ(widgets.LiveWidgets(), 0);
    }
}

// Stands in for the application object. It has to call the handler itself: the control leaves that
// to the dispatcher, and the click count would stay 0 otherwise.
class RecordingDispatcher final : public TEventDispatcher {
public:
    void DispatchEvent(TObject* Sender, const std::function<void()>& handler) override {
        senders.push_back(Sender);
        handler();
    }
    void PictureChanged(TComponent* control) override { pictures.push_back(control); }
    std::vector<TObject*> senders;
    std::vector<TComponent*> pictures;
};

TEST_F(SeamsTest, ControlsFireThroughTheDispatcherInstalled) {
    EXPECT_EQ(EventDispatcher(), Application) << "the application object is the dispatcher";
    RecordingDispatcher dispatcher;
    // Installed before the controls are made, so the lists would also catch an event fired during
    // their construction or by SetBounds.
    SetEventDispatcher(&dispatcher);
    TButton button(nullptr);
    TImage image(nullptr);
    image.SetBounds(0, 0, 4, 4);
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    button.Click();
    image.Canvas()->FillRect({0, 0, 2, 2});
    // The dispatcher is a local object, so the application object goes back in before it is
    // destroyed.
    SetEventDispatcher(Application);
    EXPECT_EQ(clicks, 1);
    // Whole lists are compared: one click gives one sender, and one FillRect gives one picture
    // change, with nothing else recorded.
    EXPECT_EQ(dispatcher.senders, std::vector<TObject*>{&button});
    EXPECT_EQ(dispatcher.pictures, std::vector<TComponent*>{&image});
}

TEST_F(SeamsTest, WithoutADispatcherHandlersRunDirectlyAndRaise) {
    // With no dispatcher the control calls its handler itself, so an exception passes through
    // Click to the caller.
    SetEventDispatcher(nullptr);
    TButton button(nullptr);
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    button.Click();
    button.OnClick = [](TObject*) { throw Exception("from the handler"); };
    EXPECT_THROW(button.Click(), Exception) << "nobody reports it";
    button.OnClick = nullptr;
    button.Click(); // no handler: nothing
    SetEventDispatcher(Application);
    // Still 1 after three clicks: only the first ran the counting handler, the second threw and
    // the third had none.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(widgets.ErrorBoxes.empty());
}

} // namespace
