// The demo's window as its form resource lays it out and as the keyboard reaches it, the
// folder its dialogs start in, and the entry point's handling of a failed start and of its
// command line.
#include "DemoFixture.h"
#include "platform/core/ParamStr.h"
#include "platform/core/detail/ProgramArguments.h"
#include "platform/dialogs/TOpenDialog.h"
#include "platform/forms/WinMain.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace ximage3;

namespace {

TEST_F(DemoTest, TheFormHasTheResourcesButtonFontAndPlace) {
    CopyDemoPicture();
    CreateForm();
    EXPECT_EQ(Form1->Button1->Caption(), "&Rotate Image");
    auto* button = qobject_cast<QPushButton*>(WidgetOf(Form1->Button1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "&Rotate Image"); // shown as "Rotate Image" with R underlined
    EXPECT_EQ(Form1->Button1->TabOrder(), 0);

    TFont* font = Form1->Font();
    EXPECT_EQ(font->Name(), "MS Sans Serif");
    EXPECT_EQ(font->Height(), -11);
    EXPECT_EQ(font->Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(font->Color(), clWindowText);
    EXPECT_EQ(font->Style(), 0);

    EXPECT_EQ(Form1->Position(), poDesktopCenter);
    EXPECT_EQ(Form1->BorderStyle(), bsSingle);
    EXPECT_EQ(Form1->BorderIcons(), biSystemMenu | biMinimize);
    EXPECT_EQ(Form1->Color(), clBtnFace);
}

TEST_F(DemoTest, TheWindowOpensCentredOnTheDesktop) {
    CopyDemoPicture();
    CreateForm();
    QWidget* window = WidgetOf(Form1);
    Form1->Show(); // placed by Position the first time, as Run shows it
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - desktop.center().x()), 1) << frame.x();
    EXPECT_LE(std::abs(frame.center().y() - desktop.center().y()), 1) << frame.y();
}

// The button is first (and only) in the tab chain, so it has the focus when the window opens
// and keeps it on Tab; Space and the accelerator Alt+R each run one turn.
TEST_F(DemoTest, TheKeyboardReachesTheButton) {
    CopyDemoPicture();
    CreateForm();
    ASSERT_TRUE(ShowAndActivate(WidgetOf(Form1)));
    RecordFrames();
    EXPECT_TRUE(WaitFor([] { return Form1->Button1->Focused(); }));
    QTest::keyClick(WidgetOf(Form1), Qt::Key_Tab);
    EXPECT_TRUE(Form1->Button1->Focused());
    QTest::keyClick(WidgetOf(Form1), Qt::Key_R, Qt::AltModifier);
    // The accelerator clicks with a short animation of the button.
    EXPECT_TRUE(WaitFor([this] { return frames.size() >= 25; }));
    EXPECT_EQ(frames.size(), 25u);
    QTest::keyClick(WidgetOf(Form1->Button1), Qt::Key_Space);
    EXPECT_EQ(frames.size(), 50u);
}

TEST_F(DemoTest, SetUpMakesTheDialogsStartInTheCurrentDirectory) {
    ForceCurrentDirectory = false;
    CopyDemoPicture();
    CreateForm();
    EXPECT_TRUE(ForceCurrentDirectory);
}

// An Exception from the start-up sequence is shown in the error box and the program ends
// with 0.
TEST_F(DemoTest, WinMainShowsAStartUpFailureAndReturnsZero) {
    CopyDemoPicture();
    struct NoInitProcAfterwards {
        ~NoInitProcAfterwards() { InitProc = nullptr; }
    } reset;
    InitProc = [] { throw EOutOfResources(); };
    std::string text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text().toStdString();
        icon = box->icon();
        box->accept();
    });
    const int result = WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "Not enough storage is available to process this command.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(Form1, nullptr) << "the form was never created";
}

// What is left of the command line after the toolkit took its own options: --help and
// --version are answered on the terminal, anything else is refused with exit code 2; in every
// case before any window (the picture is there, so a form would open).
struct CommandLineCase {
    const char* argument;
    int exitCode;
    std::string out, err;
};

TEST_F(DemoTest, WinMainAnswersOrRefusesItsArgumentsWithoutAWindow) {
    CopyDemoPicture();
    const std::string usage = "Usage: rotation-demo [--help | --version]\n";
    const CommandLineCase cases[] = {
        {"--version", 0, "rotation-demo " XIMAGE3_VERSION "\n", ""},
        {"--bogus", 2, "", "rotation-demo: unknown option --bogus\n" + usage},
        {"-x", 2, "", "rotation-demo: unknown option -x\n" + usage},
        {"plim256b.bmp", 2, "", "rotation-demo: unexpected argument plim256b.bmp\n" + usage},
    };
    struct NoArgumentsAfterwards {
        ~NoArgumentsAfterwards() { SetProgramArguments({}); }
    } reset;
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.argument);
        SetProgramArguments({"rotation-demo", c.argument});
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int result = WinMain(nullptr, nullptr, const_cast<char*>(c.argument), SW_SHOWDEFAULT);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.exitCode);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(Form1, nullptr) << "no form for a command line that is answered";
    }
    SetProgramArguments({"rotation-demo", "--help"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(WinMain(nullptr, nullptr, const_cast<char*>("--help"), SW_SHOWDEFAULT), 0);
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_EQ(help.substr(0, usage.size()), usage);
    EXPECT_NE(help.find("--version  show the version and exit\n"), std::string::npos) << help;
    EXPECT_EQ(Form1, nullptr);
}

} // namespace
