// The turn at the pace of the display: every frame drawn is presented once, in order, one
// refresh interval after the one before; nested clicks and a close behave as without pacing.
#include "DemoFixture.h"
#include "platform/forms/WinMain.h"

#include <QEvent>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

using Clock = std::chrono::steady_clock;

// Each paint of the image control: which drawn frame it showed, and when it began.
class PaintLog : public QObject {
public:
    struct Paint {
        int frame; // index into the test's recorded frames; -1 before the first
        Clock::time_point at;
    };
    PaintLog(QWidget* image, const std::vector<std::vector<std::uint8_t>>& frames)
        : frames_(frames) {
        image->installEventFilter(this);
    }
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            paints.push_back({int(frames_.size()) - 1, Clock::now()});
        return false;
    }

private:
    const std::vector<std::vector<std::uint8_t>>& frames_;
};

class PacedTurnTest : public DemoTest {
protected:
    static constexpr double Rate = 50.0; // Hz: 20 ms a refresh
    static constexpr Clock::duration Interval = std::chrono::milliseconds(20);

    void ShowPacedDemo() {
        CopyDemoPicture();
        CreateForm();
        Application->SetPacedPresentation(true);
        Application->SetRefreshRate(Rate);
        ASSERT_TRUE(ShowAndActivate(WidgetOf(Form1)));
        RecordFrames();
    }
};

TEST_F(PacedTurnTest, EachFrameIsPresentedOnceInOrderOneRefreshAfterTheOneBefore) {
    ShowPacedDemo();
    PaintLog log(WidgetOf(Form1->xmg), frames);
    const Clock::time_point clicked = Clock::now();
    QTest::mouseClick(WidgetOf(Form1->Button1), Qt::LeftButton);
    const Clock::time_point done = Clock::now();

    ASSERT_EQ(frames.size(), 25u);
    ASSERT_EQ(log.paints.size(), 25u) << "one presentation per frame";
    for (int i = 0; i < 25; ++i) EXPECT_EQ(log.paints[std::size_t(i)].frame, i);
    for (std::size_t i = 1; i < log.paints.size(); ++i)
        EXPECT_GE(log.paints[i].at - log.paints[i - 1].at, Interval) << "frame " << i;
    EXPECT_GE(done - clicked, 24 * Interval);
    // ProcessMessages returned only once the last frame was on screen.
    EXPECT_LT(log.paints.back().at, done);
}

TEST_F(PacedTurnTest, AChangeAfterALongPauseIsPresentedAtOnce) {
    ShowPacedDemo();
    Application->SetRefreshRate(2.0); // 500 ms a refresh
    PaintLog log(WidgetOf(Form1->xmg), frames);
    auto drawAndProcess = [] {
        Form1->xmg->Canvas()->Draw(0, 0, Form1->xmg->Bmps[1]);
        const Clock::time_point start = Clock::now();
        Application->ProcessMessages();
        return Clock::now() - start;
    };
    drawAndProcess(); // presented, and the next refresh is due in 500 ms
    QTest::qWait(600);
    // A refresh has passed since: the change is shown without waiting.
    EXPECT_LT(drawAndProcess(), std::chrono::milliseconds(250));
    // Right after it, the next change waits for the next refresh.
    EXPECT_GE(drawAndProcess(), std::chrono::milliseconds(400));
    EXPECT_EQ(log.paints.size(), 3u);
}

TEST_F(PacedTurnTest, AClickDuringTheWaitStillRunsANestedTurn) {
    ShowPacedDemo();
    PaintLog log(WidgetOf(Form1->xmg), frames);
    const auto expected = ExpectedFrames();
    onFrame = [](int frame) {
        if (frame == 3) // arrives while frame 3 waits for its refresh
            QTimer::singleShot(0,
                               [] { QTest::mouseClick(WidgetOf(Form1->Button1), Qt::LeftButton); });
    };
    QTest::mouseClick(WidgetOf(Form1->Button1), Qt::LeftButton);

    std::vector<int> order;
    for (int i = 0; i <= 3; ++i) order.push_back(i);
    for (int i = 0; i < 25; ++i) order.push_back(i);
    for (int i = 4; i < 25; ++i) order.push_back(i);
    ASSERT_EQ(frames.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_TRUE(frames[i] == expected[std::size_t(order[i])]) << "frame " << i;
    // Each presentation shows a later frame than the one before, and the last frame stays.
    for (std::size_t i = 1; i < log.paints.size(); ++i)
        EXPECT_GT(log.paints[i].frame, log.paints[i - 1].frame);
    ASSERT_FALSE(log.paints.empty());
    EXPECT_EQ(log.paints.back().frame, int(order.size()) - 1);
}

TEST_F(PacedTurnTest, AClosedWindowIsNotWaitedForAndWinMainReturnsZero) {
    CopyDemoPicture();
    int result = -1;
    std::unique_ptr<PaintLog> log;
    Clock::time_point closed, finished;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(Form1, nullptr);
        // Slow enough that waiting for the closed window would show.
        Application->SetRefreshRate(10.0);
        RecordFrames();
        log = std::make_unique<PaintLog>(WidgetOf(Form1->xmg), frames);
        onFrame = [&](int frame) {
            if (frame == 5) {
                Form1->Close();
                closed = Clock::now();
            }
        };
        Form1->Button1->Click();
        finished = Clock::now();
    });
    result = WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frames.size(), 25u) << "the turn finishes its frames";
    ASSERT_TRUE(log);
    for (const PaintLog::Paint& p : log->paints) EXPECT_LE(p.frame, 5) << "painted after the close";
    // The 19 frames after the close wait for no refresh (each would take 100 ms).
    EXPECT_LT(finished - closed, std::chrono::milliseconds(1000));
}

// Qt keeps a minimized window exposed offscreen, and so does an X server without a window
// manager (nothing unmaps it): only the window's state tells that nobody sees it. Were it waited
// for, the rest of the turn could not end before 19 refreshes (the pacer never presents sooner);
// it ends within the milliseconds its frames take to compute, whether minimized before the click
// or while a frame waits for its refresh. The bound of 10 refreshes leaves seconds for a busy
// machine, or valgrind.
struct MinimizeCase {
    const char* name;
    int frame; // minimized while this frame waits; -1: before the click
};
void PrintTo(const MinimizeCase& c, std::ostream* os) {
    *os << c.name;
}

class MinimizedTurnTest : public PacedTurnTest,
                          public ::testing::WithParamInterface<MinimizeCase> {};

TEST_P(MinimizedTurnTest, IsNotWaitedFor) {
    ShowPacedDemo();
    Application->SetRefreshRate(2.0); // 500 ms a refresh: a paced turn takes 12 s
    constexpr Clock::duration interval = std::chrono::milliseconds(500);
    QWidget* window = WidgetOf(Form1);
    Clock::time_point minimized;
    auto minimize = [&] {
        window->showMinimized();
        minimized = Clock::now();
    };
    if (GetParam().frame < 0) {
        minimize();
        QCoreApplication::processEvents();
    }
    onFrame = [&](int frame) {
        if (frame == GetParam().frame) QTimer::singleShot(0, minimize);
    };
    Form1->Button1->Click();
    const Clock::duration turn = Clock::now() - minimized;
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(frames.size(), 25u);
    EXPECT_LT(turn, 10 * interval) << std::chrono::duration<double, std::milli>(turn).count()
                                   << " ms from the minimize to the end of the turn";
}

INSTANTIATE_TEST_SUITE_P(Minimized, MinimizedTurnTest,
                         ::testing::Values(MinimizeCase{"BeforeTheClick", -1},
                                           MinimizeCase{"WhileAFrameWaits", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Switching pacing off while a frame waits for its refresh (the showcase's "Paced" box can, in
// the middle of a turn) hands that frame to the ordinary repaints: it is shown, then every later
// frame too, each once and in order.
struct PacingOffCase {
    const char* name;
    int delayMs; // after frame 1 is drawn; it waits 500 ms for its refresh
};
void PrintTo(const PacingOffCase& c, std::ostream* os) {
    *os << c.name;
}

class PacingOffTest : public PacedTurnTest, public ::testing::WithParamInterface<PacingOffCase> {};

TEST_P(PacingOffTest, ShowsTheFrameThatWaits) {
    ShowPacedDemo();
    Application->SetRefreshRate(2.0);
    PaintLog log(WidgetOf(Form1->xmg), frames);
    onFrame = [&](int frame) {
        if (frame == 1)
            QTimer::singleShot(GetParam().delayMs,
                               [] { Application->SetPacedPresentation(false); });
    };
    Form1->Button1->Click();
    EXPECT_FALSE(Application->PacedPresentation());
    ASSERT_EQ(frames.size(), 25u);
    std::vector<int> shown;
    for (const PaintLog::Paint& p : log.paints) shown.push_back(p.frame);
    std::vector<int> all(25);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(shown, all);
}

INSTANTIATE_TEST_SUITE_P(WhileAFrameWaits, PacingOffTest,
                         ::testing::Values(PacingOffCase{"AsTheWaitBegins", 0},
                                           PacingOffCase{"DuringTheWait", 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoTest, PacingIsOnByDefaultAndTakesTheScreensRateOrAGivenOne) {
    EXPECT_TRUE(Application->PacedPresentation());
    EXPECT_EQ(Application->RefreshRate(), 0.0) << "the screen's rate";
    struct Case {
        double set, kept;
    } cases[] = {{75.0, 75.0}, {1.0, 1.0}, {1000.0, 1000.0}, {0.5, 0.0},
                 {-60.0, 0.0}, {1e9, 0.0}, {NAN, 0.0},       {INFINITY, 0.0}};
    for (const Case& c : cases) {
        Application->SetRefreshRate(c.set);
        EXPECT_EQ(Application->RefreshRate(), c.kept) << c.set;
    }
    Application->SetPacedPresentation(false);
    EXPECT_FALSE(Application->PacedPresentation());
}

TEST_F(DemoTest, UnpacedTheTurnDoesNotWaitForTheDisplay) {
    CopyDemoPicture();
    CreateForm();
    Application->SetPacedPresentation(false);
    Application->SetRefreshRate(1.0); // a second a frame, if it were paced
    ASSERT_TRUE(ShowAndActivate(WidgetOf(Form1)));
    RecordFrames();
    const Clock::time_point clicked = Clock::now();
    Form1->Button1->Click();
    EXPECT_EQ(frames.size(), 25u);
    EXPECT_LT(Clock::now() - clicked, std::chrono::seconds(5));
}

} // namespace
