// The application object over Qt: its message loop, termination, the error box, the busy time.
#include "SampleForm.h"
#include "WindowTestSupport.h"
#include "platform/graphics/TCanvas.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace ximage3;

namespace {

using QtApplicationTest = WindowTest;

TEST_F(QtApplicationTest, TitleIsTheExecutableNameWithoutFolderAndExtension) {
    EXPECT_EQ(Application->Title(), "platform_qt_tests");
}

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
    WhenModal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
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

TEST_F(QtApplicationTest, ShowExceptionShowsTheStandardErrorBox) {
    Application->SetTitle("Bitmap demo");
    SeenBox seen;
    CaptureBox(seen);
    Application->ShowException(EFOpenError("plim256b.bmp"));
    ASSERT_TRUE(seen.Found);
    EXPECT_EQ(seen.Icon, QMessageBox::Critical);
    EXPECT_EQ(seen.Title, QString("Bitmap demo"));
    EXPECT_EQ(seen.Text, QString("Cannot open file plim256b.bmp."));
    EXPECT_EQ(seen.Buttons, 1);
}

TEST_F(QtApplicationTest, HandleExceptionShowsEveryKindOfException) {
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

// Stops a Run that a failing test would leave waiting; ends with the test.
class GuardRun {
public:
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

TEST_F(QtApplicationTest, RunReturnsAtOnceWithoutMainForm) {
    Application->Run();
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(QtApplicationTest, RunShowsTheMainFormCentredOnTheDesktop) {
    Application->CreateForm(SampleForm);
    QWidget* window = WidgetOf(SampleForm);
    bool shownInLoop = false;
    QTimer::singleShot(0, [&] {
        shownInLoop = window->isVisible();
        SampleForm->Close();
    });
    GuardRun guard;
    Application->Run();
    EXPECT_TRUE(shownInLoop);
    EXPECT_TRUE(Application->Terminated());
    QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QRect frame = window->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - desktop.center().x()), 1) << frame.x();
    EXPECT_LE(std::abs(frame.center().y() - desktop.center().y()), 1) << frame.y();
    // Closed, not destroyed.
    EXPECT_EQ(WidgetOf(SampleForm), window);
    EXPECT_FALSE(window->isVisible());
}

// A close, a quit or a Terminate from a handler that ProcessMessages dispatches only marks the
// application as terminating. The wake-up that Terminate gave may have been used up by the rest
// of ProcessMessages' dispatching, and yet the loop that dispatched the caller must not go to
// sleep: under Qt's own event dispatcher Run's wait would go on until some other event (the GLib
// one returns after the handler anyway), so the loop's next wait is taken here directly, under
// either dispatcher: it returns at once, long before the guard's timer.
TEST_F(QtApplicationTest, ProcessMessagesOnlyMarksTheApplicationAsTerminatingAndWakesTheLoop) {
    struct Case {
        const char* What;
        std::function<void()> Post;
    };
    const Case cases[] = {
        {"close of the main form",
         [] { QCoreApplication::postEvent(WidgetOf(SampleForm), new QCloseEvent); }},
        {"quit", [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); }},
        {"Terminate in a handler", [] { QTimer::singleShot(0, [] { Application->Terminate(); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        delete Application;
        Application = new TApplication(nullptr);
        Application->CreateForm(SampleForm);
        c.Post();
        EXPECT_FALSE(Application->Terminated());
        Application->ProcessMessages();
        EXPECT_TRUE(Application->Terminated());
        EXPECT_NE(WidgetOf(SampleForm), nullptr);

        bool guardFired = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] { guardFired = true; });
        guard.start(2000);
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents |
                                                            QEventLoop::AllEvents);
        EXPECT_FALSE(guardFired) << "the wait went on until the guard's timer";
    }
}

TEST_F(QtApplicationTest, TerminateDuringAHandlerLetsItFinishAndRunReturn) {
    Application->CreateForm(SampleForm);
    int frames = 0;
    bool terminatedInHandler = false;
    SampleForm->OnButton1Click = [&] {
        // The user closes the window during the first frame's message processing.
        QCoreApplication::postEvent(WidgetOf(SampleForm), new QCloseEvent);
        for (int i = 0; i < 5; ++i) {
            ++frames;
            Application->ProcessMessages();
            terminatedInHandler = Application->Terminated();
        }
    };
    QTimer::singleShot(0, [] { QTest::mouseClick(WidgetOf(SampleForm->Button1), Qt::LeftButton); });
    GuardRun guard;
    Application->Run();
    EXPECT_EQ(frames, 5);
    EXPECT_TRUE(terminatedInHandler);
    EXPECT_EQ(SampleForm->ClickSenders.size(), 1u);
}

using Clock = std::chrono::steady_clock;

// When a widget's paints began, and when the message loop went to sleep and woke up again.
class PaintAndSleepLog : public QObject {
public:
    explicit PaintAndSleepLog(QWidget* widget) {
        widget->installEventFilter(this);
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            marks.push_back({Clock::now(), true});
        });
        connect(d, &QAbstractEventDispatcher::awake, this, [this] {
            marks.push_back({Clock::now(), false});
        });
    }
    std::vector<Clock::time_point> paints;
    struct Mark {
        Clock::time_point at;
        bool asleep; // false: awake
    };
    std::vector<Mark> marks;

    // Where the longest sleep before end began.
    Clock::time_point LongestSleepStart(Clock::time_point end) const {
        Clock::time_point start = end;
        Clock::duration longest{};
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (!marks[i].asleep) continue;
            const Clock::time_point until = i + 1 < marks.size() ? marks[i + 1].at : end;
            if (until - marks[i].at > longest) longest = until - marks[i].at, start = marks[i].at;
        }
        return start;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) paints.push_back(Clock::now());
        return false;
    }
};

// A due picture is presented at once, not at the next whole millisecond: the pacer's timer
// counts whole milliseconds, so it must stop short of the due time and wait out the rest in
// passes of the message loop.
//
// Measured so that a busy machine cannot fail it. Each change is made right after the paced
// repaint of the one before, so it is due one refresh (10.5 ms here) after that repaint; the
// pacer counts from just after it, so timing from the start of that paint can only overstate
// how late the next one is. When the loop went to sleep within 0.5 ms of that paint, a wait
// rounded up to whole milliseconds ends 11 ms or more after the paint: at least 0.5 ms after the
// due time, every time, as Qt never fires a timer early. By this count a correct pacer's best of
// 20 came 40 to 120 µs after the due time, a rounded-up wait 680 µs or more (measured here, with
// and without the sanitizers, under either event dispatcher; most of the 40 to 120 is the previous
// paint itself). Load only ever makes a presentation later, so the best of 20 is compared with
// 0.3 ms: a correct pacer fails only if every one of the 20 was held up that long. (Frames whose
// loop went to sleep later are left out: with less than 10 ms left, a wait rounded up would be no
// later than a correct one.)
TEST_F(QtApplicationTest, ADuePictureIsPresentedWithinAFractionOfAMillisecond) {
    // valgrind runs the loop's passes a hundred times slower: no loop would sleep soon enough.
    if (const char* preload = std::getenv("LD_PRELOAD");
        preload && std::strstr(preload, "vgpreload"))
        GTEST_SKIP() << "under valgrind, too slow to time to a fraction of a millisecond";
    using std::chrono::microseconds;
    constexpr microseconds interval(10500);
    Application->SetRefreshRate(1e6 / double(interval.count()));
    Application->CreateForm(SampleForm);
    TImage* image = SampleForm->Picture;
    image->SetBounds(8, 8, 16, 16); // a paint of microseconds
    ASSERT_TRUE(ShowAndActivate(WidgetOf(SampleForm)));
    TCanvas* canvas = image->Canvas();
    Application->ProcessMessages();
    PaintAndSleepLog log(WidgetOf(image));
    int change = 0;
    auto changeAndProcess = [&] {
        canvas->SetPixel(0, 0, ++change % 2 ? clRed : clBlue);
        Application->ProcessMessages();
    };
    changeAndProcess(); // presented at once, or one refresh after the first paint
    std::vector<double> lateUs;
    for (int tries = 0; tries < 200 && lateUs.size() < 20; ++tries) {
        ASSERT_FALSE(log.paints.empty());
        const Clock::time_point previous = log.paints.back();
        const std::size_t paints = log.paints.size();
        log.marks.clear();
        changeAndProcess();
        ASSERT_EQ(log.paints.size(), paints + 1) << "one presentation per change";
        const Clock::time_point presented = log.paints.back();
        if (log.LongestSleepStart(presented) - previous >= microseconds(500)) continue;
        lateUs.push_back(
            std::chrono::duration<double, std::micro>(presented - (previous + interval)).count());
    }
    ASSERT_EQ(lateUs.size(), 20u) << "too few changes whose wait began at once";
    std::sort(lateUs.begin(), lateUs.end());
    EXPECT_LT(lateUs.front(), 300.0)
        << "best " << lateUs.front() << " µs, median " << lateUs[lateUs.size() / 2] << " µs, worst "
        << lateUs.back() << " µs after the due time";
}

TEST_F(QtApplicationTest, AClickDuringAHandlerReentersIt) {
    Application->CreateForm(SampleForm);
    SampleForm->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(SampleForm)));
    std::vector<std::string> trace;
    int depth = 0;
    SampleForm->OnButton1Click = [&] {
        int mine = ++depth;
        trace.push_back("enter " + std::to_string(mine));
        if (mine == 1)
            QTimer::singleShot(
                0, [] { QTest::mouseClick(WidgetOf(SampleForm->Button1), Qt::LeftButton); });
        for (int frame = 0; frame < 3; ++frame) Application->ProcessMessages();
        trace.push_back("leave " + std::to_string(mine));
    };
    QTest::mouseClick(WidgetOf(SampleForm->Button1), Qt::LeftButton);
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 1", "enter 2", "leave 2", "leave 1"}));
}

// Keys and clicks queued during long work are not run when it ends; the window repaints
// during the work, and shows the busy cursor.
TEST_F(QtApplicationTest, InputQueuedDuringTheBusyTimeIsDroppedWhileTheWindowRepaints) {
    Application->CreateForm(SampleForm);
    ASSERT_TRUE(ShowAndActivate(WidgetOf(SampleForm)));
    QWidget* button = WidgetOf(SampleForm->Button1);
    button->setFocus();
    ASSERT_TRUE(WaitFor([&] { return button->hasFocus(); }));
    int clicks = 0;
    SampleForm->OnButton1Click = [&] { ++clicks; };
    auto postInput = [button] {
        const QPoint middle = button->rect().center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                button, new QMouseEvent(type, QPointF(middle), button->mapToGlobal(QPointF(middle)),
                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(button, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier));
    };
    // The same input outside a busy time clicks the button twice: the test's input is real.
    postInput();
    ASSERT_TRUE(WaitFor([&] { return clicks == 2; })) << clicks;
    clicks = 0;

    PaintCounter counter(WidgetOf(SampleForm));
    {
        TBusyScope busy(*Application);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        postInput();                    // while the work runs
        WidgetOf(SampleForm)->update(); // and a repaint it asks for
        Application->ProcessMessages();
        EXPECT_GE(counter.paints, 1);
        postInput(); // after the work's last look at the messages
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QTest::qWait(50);
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 0);
    WidgetOf(SampleForm)->removeEventFilter(&counter);
}

// An error box shown during long work is answered as any other.
TEST_F(QtApplicationTest, ABoxShownDuringTheBusyTimeTakesItsInput) {
    const TBusyScope busy(*Application);
    bool closedByKey = false;
    WhenModal([&](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Return);
        closedByKey = !modal->isVisible();
    });
    Application->ShowException(EFOpenError("plim256b.bmp"));
    EXPECT_TRUE(closedByKey);
}

} // namespace
