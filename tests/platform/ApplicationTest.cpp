// The application object: the error box's text, exceptions and where they go, the message
// loop and termination, the busy time, with the widgets in memory.
#include "MemoryWidgetSet.h"
#include "SampleForm.h"

#include <functional>
#include <stdexcept>

namespace {

// Runs the global Application against an in-memory widget set, which the fixture offers as
// widgets. Tests queue work with Post, PostInput or PostQuit, let Run or ProcessMessages carry it
// out, and then read what the widget set recorded: error boxes, window state, the busy cursor,
// dropped input. CreateForm fills the global SampleForm, so it has to come before any use of that
// form. Handlers and InitProc live outside the tests' local variables, so the tests that point
// them at locals or install them globally mostly clear them again. The first test needs none of
// this and checks the wording rule alone.
TEST(ErrorBoxText, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    struct Case {
        const char* Message;
        const char* Text;
    };
    // The rows pin a comparison of the last character with '.', which is 0x2E. '?' (0x3F) and '/'
    // (0x2F) are greater and get a full stop; '!' (0x21), ')' (0x29), ',' (0x2C), '-' (0x2D) and
    // the space (0x20) are not. The byte 0xA9 must count as unsigned: as a negative char it would
    // sort before '.' and the stop would be missing. An empty message has no last character and
    // stays empty.
    const Case cases[] = {
        {"Cannot open file x", "Cannot open file x."},
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"done.", "done."},
        {"", ""},
        {"a?", "a?."},          // '?' sorts after '.'
        {"Failed!", "Failed!"}, // '!' sorts before '.'
        {"(x)", "(x)"},         // ')' too
        {"a,", "a,"},
        {"a-", "a-"},
        {"path/", "path/."}, // '/' is the first character after '.'
        {"code 7", "code 7."},
        {"trailing ", "trailing "},
        {"caf\xC3\xA9", "caf\xC3\xA9."}, // the last byte of a UTF-8 letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(ErrorBoxText(c.Message), c.Text);
    }
}

using ApplicationTest = MemoryTest;

// Without a name from the toolkit, the executable's own.
TEST_F(ApplicationTest, TitleIsTheExecutableNameWithoutFolderAndExtension) {
    EXPECT_EQ(Application->Title(), "platform_tests");
}

TEST_F(ApplicationTest, InitializeRunsTheInitProcWhenOneIsInstalled) {
    // Static, so that the lambda given to InitProc can count without a capture. The reset below
    // matters when the test is repeated in one process, as a static keeps its value.
    static int calls = 0;
    calls = 0;
    Application->Initialize();
    EXPECT_EQ(calls, 0);
    InitProc = [] { ++calls; };
    Application->Initialize();
    // InitProc is global; left set, it would run in the Initialize of later tests too.
    InitProc = nullptr;
    EXPECT_EQ(calls, 1);
}

// One row for each route to a text: the Message of the library's own exception, what() of a
// standard one, and a fixed text for a thrown int, which carries none. The full stop is added on
// the way to the box.
TEST_F(ApplicationTest, HandleExceptionShowsEveryKindOfExceptionInTheErrorBox) {
    struct Case {
        const char* What;
        std::function<void()> Raise;
        const char* Text;
    };
    const Case cases[] = {
        {"Exception", [] { throw EInvalidGraphic(); }, "Bitmap image is not valid."},
        {"std::exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire."},
        {"anything else", [] { throw 42; }, "Unknown exception."},
    };
    Application->SetTitle("Bitmap demo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        widgets.ErrorBoxes.clear();
        try {
            c.Raise();
        } catch (...) {
            // The exception is not passed in, so this call has to stay inside the catch block,
            // while the exception is still being handled.
            Application->HandleException(nullptr);
        }
        ASSERT_EQ(widgets.ErrorBoxes.size(), 1u);
        EXPECT_EQ(widgets.ErrorBoxes[0].Title, "Bitmap demo");
        EXPECT_EQ(widgets.ErrorBoxes[0].Text, c.Text);
    }
}

TEST_F(ApplicationTest, AnAbortIsSilentInHandleExceptionOnExceptionAndShowException) {
    int reported = 0;
    // Both destinations are tried, since an abort has to be filtered out before the choice between
    // handler and error box. ShowException gets its exception as an argument and so needs no catch
    // around it.
    for (const bool withHandler : {false, true}) {
        SCOPED_TRACE(withHandler ? "OnException set" : "error box");
        Application->OnException = nullptr;
        if (withHandler) Application->OnException = [&](TObject*, const Exception&) { ++reported; };
        try {
            Abort();
        } catch (...) {
            Application->HandleException(nullptr);
        }
        Application->ShowException(EAbort());
    }
    // The handler holds a reference to the local counter and must be gone before the counter is.
    Application->OnException = nullptr;
    EXPECT_EQ(reported, 0);
    EXPECT_TRUE(widgets.ErrorBoxes.empty());
    // Abort raises an EAbort, which is an Exception like the others.
    EXPECT_THROW(Abort(), EAbort);
    try {
        Abort();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Operation aborted");
    }
}

TEST_F(ApplicationTest, HandleExceptionOutsideACatchDoesNothing) {
    // With no exception being handled there is nothing to rethrow; a bare throw here would end the
    // process through std::terminate.
    Application->HandleException(nullptr);
    EXPECT_TRUE(widgets.ErrorBoxes.empty());
}

TEST_F(ApplicationTest, OnExceptionReplacesTheErrorBox) {
    std::vector<std::string> messages;
    Application->OnException = [&](TObject*, const Exception& e) { messages.push_back(e.Message); };
    try {
        throw EFOpenError("x");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    // The handler sees the raw message, without the full stop that the error box would add.
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot open file x"});
    EXPECT_TRUE(widgets.ErrorBoxes.empty());
}

TEST_F(ApplicationTest, RunReturnsAtOnceWithoutMainForm) {
    Application->Run();
    EXPECT_FALSE(Application->Terminated());
}

// poDesktopCenter centres the window's frame on the whole desktop, once, when first shown.
TEST_F(ApplicationTest, RunShowsTheMainFormCentredOnTheDesktopUntilItIsClosed) {
    Application->CreateForm(SampleForm);
    TControlHandle* window = WidgetOf(SampleForm);
    bool shownInLoop = false;
    // Queued before Run, so that the look at the window happens inside the loop; after Run the
    // window is already hidden.
    widgets.Post([&] {
        shownInLoop = window->Visible;
        SampleForm->Close();
    });
    Application->Run();
    EXPECT_TRUE(shownInLoop);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(window->Shows, 1);
    // The frame adds a border on both sides but, in height, the title bar above and one border
    // below.
    const int frameWidth = 320 + 2 * widgets.FrameWidth;
    const int frameHeight = 200 + widgets.TitleHeight + widgets.FrameWidth;
    // The desktop counts as two screens wide and one high, so the frame straddles the line between
    // them: Left is the screen width less half the frame width.
    EXPECT_EQ(SampleForm->Left(), (2 * widgets.Screen.Width() - frameWidth) / 2);
    EXPECT_EQ(SampleForm->Top(), (widgets.Screen.Height() - frameHeight) / 2);
    EXPECT_EQ(window->Bounds.Left, SampleForm->Left());
    EXPECT_EQ(window->Bounds.Top, SampleForm->Top());
    // Closed, not destroyed.
    EXPECT_EQ(WidgetOf(SampleForm), window);
    EXPECT_FALSE(SampleForm->Visible());
    EXPECT_FALSE(window->Visible);
}

TEST_F(ApplicationTest, ProcessMessagesOnlyMarksTheApplicationAsTerminating) {
    struct Case {
        const char* What;
        std::function<void(MemoryWidgetSet&)> Post;
    };
    const Case cases[] = {
        {"close of the main form", [](MemoryWidgetSet& w) { w.Post([] { SampleForm->Close(); }); }},
        {"quit", [](MemoryWidgetSet& w) { w.PostQuit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The row before leaves the application terminated, so each row needs a fresh one for the
        // check before ProcessMessages to mean anything.
        delete Application;
        Application = new TApplication(nullptr);
        Application->CreateForm(SampleForm);
        c.Post(widgets);
        EXPECT_FALSE(Application->Terminated());
        Application->ProcessMessages();
        EXPECT_TRUE(Application->Terminated());
        // The form still has its widget: terminating does not tear down the windows.
        EXPECT_NE(WidgetOf(SampleForm), nullptr);
    }
}

// A close during a handler's message processing: the handler runs to its end, then Run
// returns without another message.
TEST_F(ApplicationTest, TerminateDuringAHandlerLetsItFinishAndRunReturn) {
    Application->CreateForm(SampleForm);
    int frames = 0;
    bool terminatedInHandler = false;
    SampleForm->OnButton1Click = [&] {
        widgets.Post([] { SampleForm->Close(); });
        // The close is handled in the first pass, so passes two to five run with the application
        // already terminated. The flag keeps the value of the last pass.
        for (int i = 0; i < 5; ++i) {
            ++frames;
            Application->ProcessMessages();
            terminatedInHandler = Application->Terminated();
        }
    };
    // Posted rather than called, so that the handler runs inside Run and its ProcessMessages calls
    // are nested in the loop.
    widgets.Post([] { SampleForm->Button1->Click(); });
    Application->Run();
    EXPECT_EQ(frames, 5);
    EXPECT_TRUE(terminatedInHandler);
    EXPECT_EQ(SampleForm->ClickSenders, std::vector<TObject*>{SampleForm->Button1});
}

// Long work: the user's input that comes meanwhile is dropped, whether it comes up in the
// work's ProcessMessages or is still waiting at its end; other messages run as usual.
TEST_F(ApplicationTest, InputDuringTheBusyTimeIsDroppedAndOtherMessagesRun) {
    Application->CreateForm(SampleForm);
    std::vector<std::string> ran;
    widgets.PostInput([&] { ran.push_back("key before"); });
    Application->ProcessMessages();
    {
        TBusyScope busy(*Application);
        EXPECT_TRUE(Application->Busy());
        EXPECT_TRUE(widgets.BusyCursor);
        widgets.PostInput([&] { ran.push_back("click in the work"); });
        widgets.Post([&] { ran.push_back("repaint"); });
        Application->ProcessMessages();
        {
            TBusyScope inner(*Application); // the reduction inside a load, say
            // Nothing processes messages between this post and the end of the busy time, so this
            // input can be dropped only by the ending itself.
            widgets.PostInput([&] { ran.push_back("key after the last look"); });
        }
        EXPECT_TRUE(widgets.BusyCursor) << "the outer busy time goes on";
    }
    EXPECT_FALSE(Application->Busy());
    EXPECT_FALSE(widgets.BusyCursor);
    widgets.PostInput([&] { ran.push_back("key after"); });
    Application->ProcessMessages();
    EXPECT_EQ(ran, (std::vector<std::string>{"key before", "repaint", "key after"}));
    EXPECT_EQ(widgets.DroppedInput, 2);
    Application->EndBusy(); // one too many: nothing
    EXPECT_FALSE(Application->Busy());
}

TEST_F(ApplicationTest, AWidgetSetWithoutTheBusyPieceRaisesAndNamesIt) {
    widgets.RemovePiece<TWSBusy>();
    try {
        Application->BeginBusy();
        ADD_FAILURE() << "no error raised";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message, "The widget set has no TWSBusy");
    }
    widgets.AddPiece<TWSBusy>(widgets);
    // The failed BeginBusy must not have counted as a start, or the application would stay busy
    // with no matching end.
    EXPECT_FALSE(Application->Busy());
}

} // namespace
