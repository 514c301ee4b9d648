// The application object: its message loop, termination, the error box and its text.
#include "SampleForm.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <stdexcept>

namespace {

// The rule looks at the last byte alone: a stop is added when it is greater than '.', 0x2E. So '/'
// (0x2F) gets one and '-' (0x2D) does not. The byte must compare as unsigned: 0xA9 from the UTF-8
// letter is above 0x2E, but as a signed char it would be negative and get no stop. An empty
// message stays empty.
TEST(ErrorBoxText, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    struct Case {
        const char* Message;
        const char* Text;
    };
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

using ApplicationTest = WindowTest;

TEST_F(ApplicationTest, TitleIsTheExecutableNameWithoutFolderAndExtension) {
    // The expected text is the name of the test executable, so renaming that target breaks this
    // test.
    EXPECT_EQ(Application->Title(), "window_test");
}

TEST_F(ApplicationTest, InitializeRunsTheInitProcWhenOneIsInstalled) {
    // Static, so that the lambda below can count without a capture; reset because the value would
    // survive a repeated run of the test in one process.
    static int calls = 0;
    calls = 0;
    Application->Initialize();
    EXPECT_EQ(calls, 0);
    InitProc = [] { ++calls; };
    Application->Initialize();
    // InitProc is global and would otherwise run in later tests that call Initialize.
    InitProc = nullptr;
    EXPECT_EQ(calls, 1);
}

// The defaults describe a box that was never seen: Found stays false when no message box came, and
// the tests check it.
struct SeenBox {
    bool Found = false;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Title;
    QString Text;
    int Buttons = 0;
    QString ButtonText;
};

// Reads the error box that is about to open and closes it with Return.
void CaptureBox(SeenBox& seen) {
    // Holds a reference to the caller's variable, so call this just before the box opens and keep
    // the variable alive until it has closed.
    WhenModal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Another kind of modal widget is left to WhenModal, which closes it; Found then stays
        // false.
        if (!box) return;
        seen.Found = true;
        seen.Icon = box->icon();
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Buttons = static_cast<int>(box->buttons().size());
        if (!box->buttons().isEmpty()) seen.ButtonText = box->buttons().first()->text();
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        QTest::keyClick(box, Qt::Key_Return);
    });
}

TEST_F(ApplicationTest, ShowExceptionShowsTheStandardErrorBox) {
    Application->SetTitle("Bitmap demo");
    SeenBox seen;
    CaptureBox(seen);
    // Returns only once the box has been closed, which is why the results can be read on the next
    // line.
    Application->ShowException(EFOpenError("plim256b.bmp"));
    ASSERT_TRUE(seen.Found);
    EXPECT_EQ(seen.Icon, QMessageBox::Critical);
    EXPECT_EQ(seen.Title, QString("Bitmap demo"));
    EXPECT_EQ(seen.Text, QString("Cannot open file plim256b.bmp."));
    EXPECT_EQ(seen.Buttons, 1);
}

TEST_F(ApplicationTest, HandleExceptionShowsEveryKindOfException) {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SeenBox seen;
        CaptureBox(seen);
        // HandleException is not given the exception, so it must be called inside the catch block,
        // while the exception is still the current one. That is also how it can report a thrown
        // int, which has no message of its own.
        try {
            c.Raise();
        } catch (...) {
            Application->HandleException(nullptr);
        }
        EXPECT_TRUE(seen.Found);
        EXPECT_EQ(seen.Icon, QMessageBox::Critical);
        EXPECT_EQ(seen.Text, QString(c.Text));
        EXPECT_EQ(seen.Title, QString::fromStdString(Application->Title()));
    }
}

TEST_F(ApplicationTest, OnExceptionReplacesTheErrorBox) {
    std::vector<std::string> messages;
    Application->OnException = [&](TObject*, const Exception& e) { messages.push_back(e.Message); };
    try {
        throw EFOpenError("x");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    // The handler gets the message as raised; the full stop is added only for the box.
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot open file x"});
}

// Stops a Run that a failing test would leave waiting; ends with the test.
class GuardRun {
public:
    // Declare it just before Run. After 5 seconds it records a failure and terminates the
    // application, so Run returns and the test goes on to its checks. Leaving the scope destroys
    // the timer, so a Run that returns in time never triggers it.
    GuardRun() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            ADD_FAILURE() << "Run did not return in time";
            if (Application) Application->Terminate();
        });
        timer_.start(5000);
    }

private:
    QTimer timer_;
};

TEST_F(ApplicationTest, RunReturnsAtOnceWithoutMainForm) {
    Application->Run();
    // Returning for want of a main form is not termination, so the flag stays false.
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(ApplicationTest, RunShowsTheMainFormCentredOnTheDesktop) {
    Application->CreateForm(SampleForm);
    QWidget* window = WidgetOf(SampleForm);
    bool shownInLoop = false;
    // Queued before Run but fired only by its event loop, so it sees the window as Run has shown
    // it. Closing the main form is what ends the loop.
    QTimer::singleShot(0, [&] {
        shownInLoop = window->isVisible();
        SampleForm->Close();
    });
    GuardRun guard;
    Application->Run();
    EXPECT_TRUE(shownInLoop);
    EXPECT_TRUE(Application->Terminated());
    // The virtual geometry spans all the screens of the desktop, not just the primary one. The
    // centres may differ by one pixel, since halving an odd size rounds.
    QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QRect frame = window->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - desktop.center().x()), 1) << frame.x();
    EXPECT_LE(std::abs(frame.center().y() - desktop.center().y()), 1) << frame.y();
    // Closed, not destroyed.
    EXPECT_EQ(WidgetOf(SampleForm), window);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ApplicationTest, ProcessMessagesOnlyMarksTheApplicationAsTerminating) {
    struct Case {
        const char* What;
        std::function<void()> Post;
    };
    // The events are posted, not sent, so nothing happens until ProcessMessages delivers them; the
    // check between the two relies on that.
    const Case cases[] = {
        {"close of the main form",
         [] { QCoreApplication::postEvent(WidgetOf(SampleForm), new QCloseEvent); }},
        {"quit", [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case needs a new application object, because the flag is still set from the case
        // before. CreateForm then points SampleForm at a new form.
        delete Application;
        Application = new TApplication(nullptr);
        Application->CreateForm(SampleForm);
        c.Post();
        EXPECT_FALSE(Application->Terminated());
        Application->ProcessMessages();
        EXPECT_TRUE(Application->Terminated());
        EXPECT_NE(WidgetOf(SampleForm), nullptr);
    }
}

TEST_F(ApplicationTest, TerminateDuringAHandlerLetsItFinishAndRunReturn) {
    Application->CreateForm(SampleForm);
    int frames = 0;
    bool terminatedInHandler = false;
    SampleForm->OnButton1Click = [&] {
        // The user closes the window during the first frame's message processing.
        QCoreApplication::postEvent(WidgetOf(SampleForm), new QCloseEvent);
        // The close is delivered in the first of the five rounds. The other four run with the
        // application already terminating, and a count of 5 shows that ProcessMessages neither
        // throws nor cuts the handler short.
        for (int i = 0; i < 5; ++i) {
            ++frames;
            Application->ProcessMessages();
            terminatedInHandler = Application->Terminated();
        }
    };
    // The click comes from inside Run's loop, so Run can return only after the handler has
    // finished.
    QTimer::singleShot(0, [] { QTest::mouseClick(WidgetOf(SampleForm->Button1), Qt::LeftButton); });
    GuardRun guard;
    Application->Run();
    EXPECT_EQ(frames, 5);
    EXPECT_TRUE(terminatedInHandler);
    EXPECT_EQ(SampleForm->ClickSenders.size(), 1u);
}

TEST_F(ApplicationTest, AClickDuringAHandlerReentersIt) {
    Application->CreateForm(SampleForm);
    SampleForm->Show();
    // Run is not called here, so the form must be shown by hand before it can be clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(SampleForm)));
    std::vector<std::string> trace;
    int depth = 0;
    SampleForm->OnButton1Click = [&] {
        // Numbers the entries and is never counted down. Each call keeps its own number, so the
        // trace tells the outer call from the inner one.
        int mine = ++depth;
        trace.push_back("enter " + std::to_string(mine));
        // Only the first entry queues another click; otherwise every call would start a further
        // one. The click arrives in the loop below, so call 2 enters and leaves before call 1
        // does.
        if (mine == 1)
            QTimer::singleShot(
                0, [] { QTest::mouseClick(WidgetOf(SampleForm->Button1), Qt::LeftButton); });
        for (int frame = 0; frame < 3; ++frame) Application->ProcessMessages();
        trace.push_back("leave " + std::to_string(mine));
    };
    QTest::mouseClick(WidgetOf(SampleForm->Button1), Qt::LeftButton);
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 1", "enter 2", "leave 2", "leave 1"}));
}

} // namespace
