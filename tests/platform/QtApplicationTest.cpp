// The application object over Qt: its message loop, termination, the error box.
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

TEST_F(QtApplicationTest, ProcessMessagesOnlyMarksTheApplicationAsTerminating) {
    struct Case {
        const char* What;
        std::function<void()> Post;
    };
    const Case cases[] = {
        {"close of the main form",
         [] { QCoreApplication::postEvent(WidgetOf(SampleForm), new QCloseEvent); }},
        {"quit", [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); }},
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

} // namespace
