// Labels, track bars, progress bars and check boxes: what the widget set is told, what the user's
// input and the program's changes fire, and how a form resource sets them up.
#include "MemoryWidgetSet.h"
#include "platform/controls/TCheckBox.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TProgressBar.h"
#include "platform/controls/TTrackBar.h"
#include "platform/forms/TForm.h"
#include "platform/streaming/FormBinding.h"
#include "platform/streaming/FormResources.h"

#include <string>
#include <vector>

using namespace ximage3;

namespace {

// A form with one of each, read from its resource; the handlers log what they see.
class TInputForm : public TForm {
public:
    // Defined after InputBinding, which needs the complete class for its member pointers.
    explicit TInputForm(TComponent* AOwner);

    // The fields stay null until the reader finds a component of the same name in the resource and
    // stores it here.
    TLabel* AngleLabel = nullptr;
    TTrackBar* AngleBar = nullptr;
    TCheckBox* PacedBox = nullptr;
    TLabel* Plain = nullptr;
    TProgressBar* Progress = nullptr;

    // The cast is unchecked, so this handler may be bound to track bars only. It logs the position
    // at the time of the call, which shows that the new value is in place before the event fires.
    void AngleBarChange(TObject* Sender) {
        log.push_back("change " + std::to_string(static_cast<TTrackBar*>(Sender)->Position()));
    }
    void PacedBoxClick(TObject* Sender) {
        log.push_back(std::string("click ") +
                      (static_cast<TCheckBox*>(Sender)->Checked() ? "on" : "off"));
    }
    // Both handlers write to one list, so the tests see the order of events across controls as
    // well as their number.
    std::vector<std::string> log;
};

// The table is built on first use and kept for the rest of the run, so the returned reference
// stays valid and does not depend on the order of static initialization.
const TFormBinding& InputBinding() {
    static const auto binding = FormBinding<TInputForm>("TInputForm")
                                    .Field("AngleLabel", &TInputForm::AngleLabel)
                                    .Field("AngleBar", &TInputForm::AngleBar)
                                    .Field("PacedBox", &TInputForm::PacedBox)
                                    .Field("Plain", &TInputForm::Plain)
                                    .Field("Progress", &TInputForm::Progress)
                                    .Method("AngleBarChange", &TInputForm::AngleBarChange)
                                    .Method("PacedBoxClick", &TInputForm::PacedBoxClick);
    return binding;
}

TInputForm::TInputForm(TComponent* AOwner) : TForm(AOwner) {
    ReadFormResource(InputBinding());
}

// The label names the track bar before it is read; the handlers are set before the values.
const char* const kInputForm = R"(object InputForm: TInputForm
  object AngleLabel: TLabel
    Caption = '&Angle'
    FocusControl = AngleBar
  end
  object AngleBar: TTrackBar
    OnChange = AngleBarChange
    Min = -180
    Max = 180
    Position = 30
    PageSize = 15
    Frequency = 15
  end
  object PacedBox: TCheckBox
    OnClick = PacedBoxClick
    Caption = 'Pa&ced'
    Checked = True
  end
  object Plain: TLabel
    Caption = 'Just text'
  end
  object Progress: TProgressBar
    Min = 10
    Max = 50
    Position = 20
  end
end
)";

class InputControlsTest : public MemoryTest {
protected:
    void SetUp() override {
        // The base fixture goes first. A test may then register another text under the same class
        // name before it calls Create.
        MemoryTest::SetUp();
        RegisterFormResource("TInputForm", kInputForm);
    }
    // The form belongs to the application, so tests do not delete it. An error while reading
    // passes through to the caller.
    TInputForm* Create() {
        TInputForm* form = nullptr;
        Application->CreateForm(form);
        return form;
    }
};

TEST_F(InputControlsTest, AResourceSetsEachUpWithoutFiringItsHandlers) {
    TInputForm* form = Create();
    ASSERT_NE(form, nullptr);
    // The streamed part is evaluated only when the expectation fails, that is, when the log has an
    // entry, so front is never called on an empty log.
    EXPECT_TRUE(form->log.empty()) << form->log.front();

    EXPECT_EQ(form->AngleLabel->Caption(), "&Angle");
    // AngleBar did not exist yet when its name was read, so the link can only have been made after
    // the later components were created.
    EXPECT_EQ(form->AngleLabel->FocusControl(), form->AngleBar);
    TControlHandle* label = WidgetOf(form->AngleLabel);
    EXPECT_EQ(label->Type, TControlHandle::Label);
    EXPECT_EQ(label->Caption, "&Angle");
    EXPECT_EQ(label->FocusControl, WidgetOf(form->AngleBar));
    EXPECT_EQ(form->Plain->FocusControl(), nullptr);

    const TTrackBarRange& shown = WidgetOf(form->AngleBar)->Range;
    EXPECT_EQ(form->AngleBar->Min(), -180);
    EXPECT_EQ(form->AngleBar->Max(), 180);
    EXPECT_EQ(form->AngleBar->Position(), 30);
    // The resource does not set this property, so 1 is the default.
    EXPECT_EQ(form->AngleBar->LineSize(), 1);
    EXPECT_EQ(form->AngleBar->PageSize(), 15);
    // std::tie holds references and make_tuple values, but the two compare element by element,
    // which checks the whole range at once.
    EXPECT_EQ(std::tie(shown.Min, shown.Max, shown.Position, shown.PageSize, shown.Frequency),
              std::make_tuple(-180, 180, 30, 15, 15));

    EXPECT_TRUE(form->PacedBox->Checked());
    EXPECT_TRUE(WidgetOf(form->PacedBox)->Checked);
    EXPECT_EQ(WidgetOf(form->PacedBox)->Caption, "Pa&ced");

    const TControlHandle* progress = WidgetOf(form->Progress);
    EXPECT_EQ(progress->Type, TControlHandle::ProgressBar);
    EXPECT_EQ(
        std::make_tuple(form->Progress->Min(), form->Progress->Max(), form->Progress->Position()),
        std::make_tuple(10, 50, 20));
    EXPECT_EQ(std::tie(progress->Progress.Min, progress->Progress.Max, progress->Progress.Position),
              std::make_tuple(10, 50, 20));
}

// The name is looked up after the objects have been read, so the message gives component and
// property instead of a line in the resource.
TEST_F(InputControlsTest, AFocusControlThatIsNotThereIsAReadError) {
    RegisterFormResource("TInputForm", "object InputForm: TInputForm\n"
                                       "  object AngleLabel: TLabel\n"
                                       "    FocusControl = Nowhere\n"
                                       "  end\n"
                                       "end\n");
    try {
        Create();
        ADD_FAILURE() << "no error raised";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message, "AngleLabel.FocusControl: no control named Nowhere");
    }
}

// The steps build on one another, so their order matters. From 4 to 10 at position 4, SetMin(20)
// pushes Max and position to 20; SetMax(-3) then pulls Min and position down to -3.
TEST_F(InputControlsTest, TheTrackBarKeepsItsPositionInItsRange) {
    TTrackBar bar(nullptr);
    std::vector<int> changes;
    bar.OnChange = [&](TObject*) { changes.push_back(bar.Position()); };
    struct Step {
        const char* What;
        std::function<void()> Do;
        int Min, Max, Position;
    };
    const Step steps[] = {
        {"the defaults", [] {}, 0, 10, 0},
        {"a position in range", [&] { bar.SetPosition(7); }, 0, 10, 7},
        {"above the range", [&] { bar.SetPosition(99); }, 0, 10, 10},
        {"below the range", [&] { bar.SetPosition(-5); }, 0, 10, 0},
        {"a Min above the position", [&] { bar.SetMin(4); }, 4, 10, 4},
        {"a Min above Max raises it", [&] { bar.SetMin(20); }, 20, 20, 20},
        {"a Max below Min lowers it", [&] { bar.SetMax(-3); }, -3, -3, -3},
        {"a wider range keeps the position", [&] { bar.SetMin(-180), bar.SetMax(180); }, -180, 180,
         -3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        s.Do();
        EXPECT_EQ(bar.Min(), s.Min);
        EXPECT_EQ(bar.Max(), s.Max);
        EXPECT_EQ(bar.Position(), s.Position);
        const TTrackBarRange& shown = WidgetOf(&bar)->Range;
        EXPECT_EQ(std::tie(shown.Min, shown.Max, shown.Position),
                  std::tie(s.Min, s.Max, s.Position));
    }
    // Six entries for eight steps: the defaults and the final widening leave the position alone. A
    // position moved by a new limit counts as a change like any other.
    EXPECT_EQ(changes, (std::vector<int>{7, 10, 0, 4, 20, -3}));
}

// Beyond the clamping, this counts how often the widget is updated, so a setter that changes
// nothing must not reach it.
TEST_F(InputControlsTest, TheProgressBarKeepsItsPositionInItsRangeAndShowsOnlyChanges) {
    TProgressBar bar(nullptr);
    const TControlHandle* shown = WidgetOf(&bar);
    struct Step {
        const char* What;
        std::function<void()> Do;
        int Min, Max, Position;
        // Starts at 1, because construction itself shows the defaults. The last step calls two
        // setters that both change the range, which takes the count from 7 to 9.
        int Shown; // times the widget has been told so far
    };
    const Step steps[] = {
        {"the defaults", [] {}, 0, 100, 0, 1},
        {"a position in range", [&] { bar.SetPosition(40); }, 0, 100, 40, 2},
        {"the same position again", [&] { bar.SetPosition(40); }, 0, 100, 40, 2},
        {"above the range", [&] { bar.SetPosition(101); }, 0, 100, 100, 3},
        {"below the range", [&] { bar.SetPosition(-1); }, 0, 100, 0, 4},
        {"a Min above the position", [&] { bar.SetMin(30); }, 30, 100, 30, 5},
        {"a Min above Max raises it", [&] { bar.SetMin(200); }, 200, 200, 200, 6},
        {"a Max below Min lowers it", [&] { bar.SetMax(5); }, 5, 5, 5, 7},
        {"a wider range keeps the position", [&] { bar.SetMin(0), bar.SetMax(1000); }, 0, 1000, 5,
         9},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        s.Do();
        EXPECT_EQ(std::make_tuple(bar.Min(), bar.Max(), bar.Position()),
                  std::make_tuple(s.Min, s.Max, s.Position));
        EXPECT_EQ(std::tie(shown->Progress.Min, shown->Progress.Max, shown->Progress.Position),
                  std::tie(s.Min, s.Max, s.Position));
        EXPECT_EQ(shown->ProgressChanges, s.Shown);
    }
}

TEST_F(InputControlsTest, OnChangeFiresForEachMoveOfTheUserOrTheProgramAndOnlyThen) {
    TInputForm* form = Create();
    TTrackBar* bar = form->AngleBar;
    // Imitates a user's drag: the first function puts the slider itself at the new position, the
    // second reports it to the control.
    const auto userMoves = [&](int position) {
        widgets.UserEdits(
            WidgetOf(bar), [&](TControlHandle& w) { w.Range.Position = position; },
            [&] { bar->MovedByUser(position); });
    };
    userMoves(45);         // the user: the slider is not told again where it stands
    bar->MovedByUser(45);  // the widget's report of a known position
    bar->SetPosition(-90); // the program
    bar->SetPosition(-90); // no move
    bar->SetPageSize(30);  // no move
    userMoves(1000);       // past the end: the widget never reports one, clamped all the same
    // Six calls give three entries. The last asks for 1000, is clamped to Max and is logged as
    // 180.
    EXPECT_EQ(form->log, (std::vector<std::string>{"change 45", "change -90", "change 180"}));
    // Here the slider stood at 1000 while the control settled on 180, so the control has to write
    // its value back.
    EXPECT_EQ(WidgetOf(bar)->Range.Position, 180) << "the clamped position is shown";
    EXPECT_EQ(bar->Position(), 180);
}

TEST_F(InputControlsTest, OnClickOfACheckBoxFiresWhenCheckedChanges) {
    TInputForm* form = Create();
    TCheckBox* box = form->PacedBox;
    // The resource leaves the box checked, so switching it off is a real change and the first
    // event.
    widgets.UserEdits(
        WidgetOf(box), [](TControlHandle& w) { w.Checked = false; },
        [&] { box->ToggledByUser(false); }); // the user: the box is not told again
    EXPECT_FALSE(box->Checked());
    box->ToggledByUser(false); // the widget's report of a known state
    box->SetChecked(true);     // the program
    box->SetChecked(true);
    EXPECT_EQ(form->log, (std::vector<std::string>{"click off", "click on"}));
    EXPECT_TRUE(WidgetOf(box)->Checked);
}

TEST_F(InputControlsTest, AnExceptionInAHandlerGoesToTheErrorBox) {
    TInputForm* form = Create();
    // Assigning replaces the handler bound by the resource, so nothing is logged here.
    form->AngleBar->OnChange = [](TObject*) { throw EComponentError("no turning now"); };
    form->PacedBox->OnClick = [](TObject*) { throw EComponentError("no pacing now"); };
    // Position 3 differs from the 30 in the resource, and false from Checked = True below; without
    // a change neither handler would run.
    form->AngleBar->MovedByUser(3);
    form->PacedBox->ToggledByUser(false);
    ASSERT_EQ(widgets.ErrorBoxes.size(), 2u);
    EXPECT_EQ(widgets.ErrorBoxes[0].Text, "no turning now.");
    EXPECT_EQ(widgets.ErrorBoxes[1].Text, "no pacing now.");
    // The position is stored before the handler is called, and its exception does not undo it.
    EXPECT_EQ(form->AngleBar->Position(), 3) << "the move itself stands";
}

TEST_F(InputControlsTest, ALabelCanChangeOrLoseItsFocusControl) {
    TInputForm* form = Create();
    form->AngleLabel->SetFocusControl(form->PacedBox);
    EXPECT_EQ(WidgetOf(form->AngleLabel)->FocusControl, WidgetOf(form->PacedBox));
    // Null is a valid target and must clear the link in the widget too, not leave it at PacedBox.
    form->AngleLabel->SetFocusControl(nullptr);
    EXPECT_EQ(WidgetOf(form->AngleLabel)->FocusControl, nullptr);
    // The accelerator mark and the line break reach the widget unchanged.
    form->AngleLabel->SetCaption("&Turn\nto");
    EXPECT_EQ(WidgetOf(form->AngleLabel)->Caption, "&Turn\nto");
}

} // namespace
