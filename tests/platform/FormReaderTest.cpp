// Forms built from their resources by TApplication::CreateForm: properties, nesting,
// events, published fields, dropped files, and every kind of resource that cannot be read.
#include "MemoryWidgetSet.h"
#include "SampleForm.h"
#include "platform/streaming/FormBinding.h"
#include "platform/streaming/FormResources.h"

#include <string>
#include <tuple>
#include <vector>

using namespace ximage3;

namespace {

using FormReaderTest = MemoryTest;

// A tuple lets one expectation compare all four edges, and a failure prints all of them together.
std::tuple<int, int, int, int> Corners(const TRect& r) {
    return {r.Left, r.Top, r.Right, r.Bottom};
}

// CreateForm fills the variable passed to it, so SampleForm is read only after the call. The test
// first checks the values the form reports, then the same values as they arrived at its widget.
TEST_F(FormReaderTest, CreateFormReadsPropertiesOfTheForm) {
    Application->CreateForm(SampleForm);
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE(SampleForm, nullptr);
    TSampleForm& f = *SampleForm;
    EXPECT_EQ(f.Name(), "SampleForm");
    EXPECT_EQ(f.Owner(), Application);
    EXPECT_EQ(f.Caption(), "Sample 'form'!");
    EXPECT_EQ(f.ClientWidth(), 320);
    EXPECT_EQ(f.ClientHeight(), 200);
    EXPECT_EQ(f.Left(), 10);
    EXPECT_EQ(f.Top(), 20);
    EXPECT_EQ(f.Position(), poDesktopCenter);
    EXPECT_EQ(f.BorderStyle(), bsSingle);
    EXPECT_EQ(f.BorderIcons(), biSystemMenu | biMinimize);
    EXPECT_EQ(f.Color(), clBtnFace);
    EXPECT_EQ(f.Font()->Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(f.Font()->Color(), clWindowText);
    EXPECT_EQ(f.Font()->Height(), -11);
    EXPECT_EQ(f.Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(f.Font()->Style(), 0);
    EXPECT_FALSE(f.OldCreateOrder());
    EXPECT_EQ(f.PixelsPerInch(), 96);
    EXPECT_EQ(f.TextHeight(), 13);

    // What the widget set was told.
    TControlHandle* w = WidgetOf(&f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Type, TControlHandle::Form);
    EXPECT_EQ(w->Caption, "Sample 'form'!");
    EXPECT_EQ(w->Bounds.Width(), 320);
    EXPECT_EQ(w->Bounds.Height(), 200);
    // bsSingle: fixed size. No biMaximize: no maximize box.
    EXPECT_TRUE(w->FixedSize);
    EXPECT_EQ(w->BorderStyle, bsSingle);
    EXPECT_EQ(w->BorderIcons, biSystemMenu | biMinimize);
    EXPECT_EQ(w->Font.lfHeight, -11);
    EXPECT_STREQ(w->Font.lfFaceName, "MS Sans Serif");
    // The resource gives an empty font style, and without bold the weight handed to the widget is
    // FW_NORMAL.
    EXPECT_EQ(w->Font.lfWeight, FW_NORMAL);
    EXPECT_EQ(w->FontColor, clWindowText);
    EXPECT_EQ(w->Color, clBtnFace);
    // Creating a form realizes its widget but does not show it; showing is a separate step.
    EXPECT_TRUE(w->Realized);
    EXPECT_FALSE(w->Visible);
}

// Checks three relations that must stay apart: the form owns all components in one flat list, the
// parent follows the nesting, and the published fields point at the same objects.
TEST_F(FormReaderTest, CreateFormMakesTheNestedComponentsAndSetsTheFields) {
    Application->CreateForm(SampleForm);
    TSampleForm& f = *SampleForm;
    ASSERT_NE(f.Picture, nullptr);
    ASSERT_NE(f.Button1, nullptr);
    ASSERT_NE(f.Panel1, nullptr);
    ASSERT_NE(f.Inner, nullptr);
    // Created in resource order, all owned by the form.
    ASSERT_EQ(f.ComponentCount(), 4);
    EXPECT_EQ(f.Components(0), f.Picture);
    EXPECT_EQ(f.Components(1), f.Button1);
    EXPECT_EQ(f.Components(2), f.Panel1);
    EXPECT_EQ(f.Components(3), f.Inner);
    // Inner sits inside Panel1, yet it is found through the form, because lookup goes by owner and
    // not by parent.
    EXPECT_EQ(f.FindComponent("Inner"), f.Inner);
    EXPECT_EQ(f.Inner->Name(), "Inner");
    EXPECT_EQ(f.Button1->ClassName(), "TButton");
    EXPECT_EQ(f.Picture->ClassName(), "TImage");
    // The parent is the object a component is nested in.
    EXPECT_EQ(f.Picture->Parent(), &f);
    EXPECT_EQ(f.Panel1->Parent(), &f);
    EXPECT_EQ(f.Inner->Parent(), f.Panel1);
    EXPECT_EQ(WidgetOf(f.Inner)->Parent, WidgetOf(f.Panel1));
    EXPECT_EQ(WidgetOf(f.Button1)->Parent, WidgetOf(&f));
    EXPECT_EQ(WidgetOf(f.Button1)->Type, TControlHandle::Button);
    EXPECT_EQ(WidgetOf(f.Picture)->Type, TControlHandle::Image);
    EXPECT_EQ(WidgetOf(f.Panel1)->Type, TControlHandle::Panel);

    // Expected edges are spelled as left, top, left plus width, top plus height, so the size stays
    // readable. Button1, for example, covers 184, 150 to 259, 175.
    struct Bounds {
        TControl* Control;
        TRect Expected;
    };
    const Bounds bounds[] = {
        {f.Picture, {8, 8, 8 + 105, 8 + 105}},
        {f.Button1, {184, 150, 184 + 75, 150 + 25}},
        {f.Panel1, {120, 8, 120 + 190, 8 + 100}},
        {f.Inner, {5, 6, 5 + 80, 6 + 24}},
    };
    // Both the control and its widget are compared with the same rectangle. Positions are relative
    // to the parent: Inner is at 5, 6 inside Panel1, which itself starts at 120, 8.
    for (const Bounds& b : bounds) {
        SCOPED_TRACE(b.Control->Name());
        EXPECT_EQ(
            Corners({b.Control->Left(), b.Control->Top(), b.Control->Left() + b.Control->Width(),
                     b.Control->Top() + b.Control->Height()}),
            Corners(b.Expected));
        EXPECT_EQ(Corners(WidgetOf(b.Control)->Bounds), Corners(b.Expected));
        // The children are marked visible although the form itself is still hidden, so they appear
        // together with it.
        EXPECT_TRUE(WidgetOf(b.Control)->Visible);
    }
    EXPECT_EQ(f.Button1->Caption(), "&Go");
    EXPECT_EQ(WidgetOf(f.Button1)->Caption, "&Go");
    // Tab order is independent of creation order: Button1 is created before Panel1 but comes after
    // it in the tab order.
    EXPECT_EQ(f.Button1->TabOrder(), 1);
    EXPECT_EQ(f.Panel1->TabOrder(), 0);
}

TEST_F(FormReaderTest, EventPropertiesAreBoundToThePublishedMethods) {
    Application->CreateForm(SampleForm);
    TSampleForm& f = *SampleForm;
    // OnCreate ran once, after every component existed, with the form as sender.
    EXPECT_EQ(f.CreateSenders, std::vector<TObject*>{&f});
    EXPECT_TRUE(f.ComponentsExistedAtCreate);
    // The first form created through the application becomes its main form.
    EXPECT_EQ(Application->MainForm(), &f);

    // Both buttons, one directly on the form and one inside the panel, lead to the same log. Its
    // order shows that each click passed its own button as sender.
    f.Button1->Click();
    f.Inner->Click();
    EXPECT_EQ(f.ClickSenders, (std::vector<TObject*>{f.Button1, f.Inner}));
}

TEST_F(FormReaderTest, DestroyingTheApplicationDestroysTheForm) {
    Application->CreateForm(SampleForm);
    // Five widgets are the form itself plus its four components, so the zero below proves that the
    // nested ones went too.
    EXPECT_EQ(widgets.LiveWidgets(), 5);
    delete Application;
    // Cleared at once, so that nothing which runs after the test body uses the deleted object.
    Application = nullptr;
    EXPECT_EQ(widgets.LiveWidgets(), 0);
}

// ---- A form whose resource each test chooses ----

class TProbeForm : public TForm {
public:
    // Defined further down, because it needs probeBinding, and that in turn takes pointers to
    // members of the finished class.
    explicit TProbeForm(TComponent* AOwner);
    TButton* Button1 = nullptr;
    TImage* Picture = nullptr;
    // Reports when it ran through a static flag and can fail on request. The test has no pointer
    // to the form while CreateForm is still running, so both switches have to live outside the
    // object.
    void FormCreate(TObject*) {
        createdInsideConstructor = !constructorDone;
        if (throwOnCreate) throw Exception("Cannot open file plim256b.bmp");
    }
    void Click(TObject*) {}

    // Set as the constructor's last step. While it is false, a call to FormCreate must come from
    // inside ReadFormResource.
    bool constructorDone = false;
    // Static state outlives a form and a test: whoever relies on these two flags has to set them
    // first and put throwOnCreate back afterwards.
    static inline bool createdInsideConstructor = false;
    static inline bool throwOnCreate = false;
};

// Names in a resource are matched against this table, not against the C++ members. A component
// called Button2 or a handler called Button1Click is therefore an error for this form, which two
// of the cases below use.
const TFormBinding probeBinding = FormBinding<TProbeForm>("TProbeForm")
                                      .Field("Button1", &TProbeForm::Button1)
                                      .Field("Picture", &TProbeForm::Picture)
                                      .Method("FormCreate", &TProbeForm::FormCreate)
                                      .Method("Click", &TProbeForm::Click);

TProbeForm::TProbeForm(TComponent* AOwner) : TForm(AOwner) {
    // Must come before the flag is set, or FormCreate could no longer tell the two moments apart.
    ReadFormResource(probeBinding);
    constructorDone = true;
}

// A control whose owner-only constructor fails.
class TFailingControl : public TControl {
public:
    // The TControl part is complete when this throws, so its destructor runs during unwinding
    // while that of TFailingControl does not.
    explicit TFailingControl(TComponent* AOwner) : TControl(AOwner) {
        throw Exception("Out of system resources");
    }
};
// The comma expression runs the registration during static initialization, before any test starts;
// the bool exists just to give it a place.
const bool failingRegistered = (RegisterClass<TFailingControl>("TFailingControl"), true);

TEST_F(FormReaderTest, OnCreateRunsAfterOrInsideTheConstructorByOldCreateOrder) {
    struct Case {
        const char* OldCreateOrder;
        bool Inside;
    };
    for (Case c : {Case{"False", false}, Case{"True", true}}) {
        SCOPED_TRACE(c.OldCreateOrder);
        // Registering again under the same class name replaces the previous text, so each pass
        // reads its own OldCreateOrder.
        RegisterFormResource("TProbeForm", std::string("object Probe: TProbeForm\n"
                                                       "  OldCreateOrder = ") +
                                               c.OldCreateOrder +
                                               "\n  OnCreate = FormCreate\nend\n");
        // Starts at the opposite of the expected value. For True it begins as false and has to
        // become true, so a FormCreate that never ran cannot pass.
        TProbeForm::createdInsideConstructor = !c.Inside;
        TProbeForm* form = nullptr;
        Application->CreateForm(form);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(TProbeForm::createdInsideConstructor, c.Inside);
        // Removes the form before the next pass, so the second case starts without one.
        delete form;
    }
}

TEST_F(FormReaderTest, AnExceptionFromOnCreateIsHandledAndTheFormIsCreated) {
    RegisterFormResource("TProbeForm", "object Probe: TProbeForm\n  OnCreate = FormCreate\nend\n");
    std::vector<std::string> handled;
    std::vector<TObject*> senders;
    // Collects message and sender in the locals, to check that the error is reported exactly once
    // and names the form as its source.
    Application->OnException = [&](TObject* sender, const Exception& e) {
        handled.push_back(e.Message);
        senders.push_back(sender);
    };
    TProbeForm::throwOnCreate = true;
    TProbeForm* form = nullptr;
    Application->CreateForm(form);
    // Reset before the assertion below, which leaves the test on failure and would otherwise keep
    // later forms throwing.
    TProbeForm::throwOnCreate = false;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(handled, std::vector<std::string>{"Cannot open file plim256b.bmp"});
    EXPECT_EQ(senders, std::vector<TObject*>{form});
    EXPECT_EQ(Application->MainForm(), form);
}

// One bad resource and its error. Line numbers in Message count from 1 within Text, so every line
// break added to Text shifts the number expected.
struct UnreadableCase {
    const char* What;
    const char* Text;
    const char* Message; // the whole message
};

TEST_F(FormReaderTest, UnreadableResourcesRaiseReadErrorsAndLeaveNoForm) {
    const UnreadableCase cases[] = {
        {"malformed", "object Probe: TProbeForm\n  Caption = 'open\nend\n",
         "Form resource of TProbeForm, line 2: unterminated string"},
        {"another root class", "object Probe: TOtherForm\nend\n",
         "Form resource of TProbeForm, line 1, object Probe: the resource describes TOtherForm, "
         "not TProbeForm"},
        {"unknown class", "object Probe: TProbeForm\n  object Button1: TFancyButton\n  end\nend\n",
         "Form resource of TProbeForm, line 2, object Button1: class TFancyButton not found"},
        {"unknown property of the form", "object Probe: TProbeForm\n  Colour = 5\nend\n",
         "Form resource of TProbeForm, line 2, object Probe: unknown property Colour"},
        {"unknown property of a child",
         "object Probe: TProbeForm\n  object Button1: TButton\n    Left = 1\n    Flat = True\n"
         "  end\nend\n",
         "Form resource of TProbeForm, line 4, object Button1: unknown property Flat"},
        {"string for an integer", "object Probe: TProbeForm\n  ClientWidth = '416'\nend\n",
         "Form resource of TProbeForm, line 2, object Probe: integer expected for ClientWidth, "
         "found string"},
        {"integer for a string", "object Probe: TProbeForm\n  Caption = 12\nend\n",
         "Form resource of TProbeForm, line 2, object Probe: string expected for Caption, found "
         "integer"},
        {"not a boolean", "object Probe: TProbeForm\n  OldCreateOrder = Maybe\nend\n",
         "Form resource of TProbeForm, line 2, object Probe: invalid value Maybe for "
         "OldCreateOrder"},
        {"unknown enum value", "object Probe: TProbeForm\n  Position = poNowhere\nend\n",
         "Form resource of TProbeForm, line 2, object Probe: invalid value poNowhere for Position"},
        {"unknown set element",
         "object Probe: TProbeForm\n  BorderIcons = [biSystemMenu, biFoo]\nend\n",
         "Form resource of TProbeForm, line 2, object Probe: invalid value biFoo for BorderIcons"},
        {"integer out of range", "object Probe: TProbeForm\n  Left = 4294967296\nend\n",
         "Form resource of TProbeForm, line 2, object Probe: integer out of range for Left"},
        {"missing method",
         "object Probe: TProbeForm\n  object Button1: TButton\n    OnClick = Button1Click\n"
         "  end\nend\n",
         "Form resource of TProbeForm, line 3, object Button1: method Button1Click not found in "
         "TProbeForm"},
        {"missing field", "object Probe: TProbeForm\n  object Button2: TButton\n  end\nend\n",
         "Form resource of TProbeForm, line 2, object Button2: field Button2 not found in "
         "TProbeForm"},
        {"field of another class",
         "object Probe: TProbeForm\n  object Button1: TImage\n  end\nend\n",
         "Form resource of TProbeForm, line 2, object Button1: field Button1 is of class TButton, "
         "which TImage is not"},
        {"duplicate name",
         "object Probe: TProbeForm\n  object Button1: TButton\n  end\n  object Button1: TButton\n"
         "  end\nend\n",
         "Form resource of TProbeForm, line 4, object Button1: a component named Button1 already "
         "exists"},
        {"nested object without name", "object Probe: TProbeForm\n  object TButton\n  end\nend\n",
         "Form resource of TProbeForm, line 2, object TButton: a nested object needs a name"},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.What);
        RegisterFormResource("TProbeForm", c.Text);
        // Preset so that the null expected below proves CreateForm cleared the variable. It points
        // at no form and must never be dereferenced.
        TProbeForm* form = reinterpret_cast<TProbeForm*>(&form); // any non-null value
        try {
            Application->CreateForm(form);
            // Records the failure without leaving the test, so the state checks below still run
            // for this case.
            ADD_FAILURE() << "no error raised";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message, c.Message);
        }
        EXPECT_EQ(form, nullptr);
        // All cases share one application: a half-built form left behind here would also spoil
        // those that follow.
        EXPECT_EQ(Application->ComponentCount(), 0);
        EXPECT_EQ(Application->MainForm(), nullptr);
    }
}

TEST_F(FormReaderTest, AFailingComponentConstructorLeavesNoForm) {
    // Button1 comes first so that a finished child already exists when the second constructor
    // throws. The error expected is the constructor's own, although Picture is a TImage field that
    // this class would not fit.
    RegisterFormResource("TProbeForm",
                         "object Probe: TProbeForm\n  object Button1: TButton\n  end\n"
                         "  object Picture: TFailingControl\n  end\nend\n");
    (void)failingRegistered;
    TProbeForm* form = nullptr;
    try {
        Application->CreateForm(form);
        ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Out of system resources");
    }
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0);
}

class TNoResourceForm : public TForm {
public:
    explicit TNoResourceForm(TComponent* AOwner) : TForm(AOwner) {
        // Built when the constructor first runs. It binds no fields or methods, as reading is
        // expected to stop before it would need them.
        static const TFormBinding binding = FormBinding<TNoResourceForm>("TNoResourceForm");
        ReadFormResource(binding);
    }
};

TEST_F(FormReaderTest, AFormWithoutResourceCannotBeCreated) {
    TNoResourceForm* form = nullptr;
    try {
        Application->CreateForm(form);
        ADD_FAILURE() << "no error raised";
    } catch (const EReadError& e) {
        // With no text to point into, the message carries neither line nor object name.
        EXPECT_EQ(e.Message, "No form resource for class TNoResourceForm");
    }
    EXPECT_EQ(form, nullptr);
}

// Files dropped on the window reach OnDropFiles only while the form allows drops; a handler's
// error goes to the error box.
TEST_F(FormReaderTest, DroppedFilesReachOnDropFilesWhileTheFormAllowsThem) {
    Application->CreateForm(SampleForm);
    TSampleForm& f = *SampleForm;
    std::vector<std::vector<std::string>> drops;
    f.OnDropFiles = [&](TObject* Sender, const std::vector<std::string>& names) {
        EXPECT_EQ(Sender, &f);
        drops.push_back(names);
    };
    EXPECT_FALSE(f.AllowDropFiles());
    EXPECT_FALSE(WidgetOf(&f)->AcceptsDrops);
    // Arrives while drops are off and must leave no entry, even though a handler is set.
    f.FilesDropped({"/tmp/a.bmp"});
    f.SetAllowDropFiles(true);
    EXPECT_TRUE(WidgetOf(&f)->AcceptsDrops);
    f.FilesDropped({"/tmp/b.bmp", "/tmp/c d.png"});
    // An empty list does not call the handler either, so three calls leave one entry, with both
    // names in their order.
    f.FilesDropped({});
    EXPECT_EQ(drops, (std::vector<std::vector<std::string>>{{"/tmp/b.bmp", "/tmp/c d.png"}}));

    f.OnDropFiles = [](TObject*, const std::vector<std::string>&) {
        throw EFOpenError("/tmp/e.bmp");
    };
    // The exception must not leave this call. The form catches it and shows its message, ending in
    // a full stop, in an error box.
    f.FilesDropped({"/tmp/e.bmp"});
    ASSERT_EQ(widgets.ErrorBoxes.size(), 1u);
    EXPECT_EQ(widgets.ErrorBoxes[0].Text, "Cannot open file /tmp/e.bmp.");
    f.SetAllowDropFiles(false);
    EXPECT_FALSE(WidgetOf(&f)->AcceptsDrops);
}

} // namespace
