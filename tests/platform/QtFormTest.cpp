// Forms built from their resources, as the Qt widget set shows them: the window's title,
// size, flags, font and colour, the widgets' parents and geometry, the button's text, files
// dropped on the window, the keys and wheel turns its controls leave, resizes, the smallest
// size and full screen.
#include "SampleForm.h"
#include "WindowTestSupport.h"
#include "platform/streaming/FormBinding.h"
#include "platform/streaming/FormResources.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <tuple>

using namespace ximage3;

namespace {

using QtFormTest = WindowTest;

TEST_F(QtFormTest, CreateFormReadsPropertiesOfTheForm) {
    Application->CreateForm(SampleForm);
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

    QWidget* w = WidgetOf(&f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString("Sample 'form'!"));
    EXPECT_EQ(w->size(), QSize(320, 200));
    // bsSingle: fixed size. No biMaximize: no maximize box.
    EXPECT_EQ(w->minimumSize(), QSize(320, 200));
    EXPECT_EQ(w->maximumSize(), QSize(320, 200));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->font().pixelSize(), 11);
    EXPECT_EQ(
        w->palette().color(QPalette::Window).rgb() & 0xFFFFFF,
        static_cast<QRgb>(qRgb(GetRValue(ColorToRGB(clBtnFace)), GetGValue(ColorToRGB(clBtnFace)),
                               GetBValue(ColorToRGB(clBtnFace)))) &
            0xFFFFFF);
}

TEST_F(QtFormTest, CreateFormMakesTheNestedComponentsAndSetsTheFields) {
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
    EXPECT_EQ(f.FindComponent("Inner"), f.Inner);
    EXPECT_EQ(f.Inner->Name(), "Inner");
    EXPECT_EQ(f.Button1->ClassName(), "TButton");
    EXPECT_EQ(f.Picture->ClassName(), "TImage");
    // The parent is the object a component is nested in.
    EXPECT_EQ(f.Picture->Parent(), &f);
    EXPECT_EQ(f.Panel1->Parent(), &f);
    EXPECT_EQ(f.Inner->Parent(), f.Panel1);
    EXPECT_EQ(WidgetOf(f.Inner)->parentWidget(), WidgetOf(f.Panel1));
    EXPECT_EQ(WidgetOf(f.Button1)->parentWidget(), WidgetOf(&f));

    struct Bounds {
        TControl* Control;
        QRect Expected;
    };
    const Bounds bounds[] = {
        {f.Picture, {8, 8, 105, 105}},
        {f.Button1, {184, 150, 75, 25}},
        {f.Panel1, {120, 8, 190, 100}},
        {f.Inner, {5, 6, 80, 24}},
    };
    for (const Bounds& b : bounds) {
        SCOPED_TRACE(b.Control->Name());
        EXPECT_EQ(
            QRect(b.Control->Left(), b.Control->Top(), b.Control->Width(), b.Control->Height()),
            b.Expected);
        EXPECT_EQ(WidgetOf(b.Control)->geometry(), b.Expected);
    }
    EXPECT_EQ(f.Button1->Caption(), "&Go");
    EXPECT_EQ(static_cast<QPushButton*>(WidgetOf(f.Button1))->text(), QString("&Go"));
    EXPECT_EQ(f.Button1->TabOrder(), 1);
    EXPECT_EQ(f.Panel1->TabOrder(), 0);
}

TEST_F(QtFormTest, EventPropertiesAreBoundToThePublishedMethods) {
    Application->CreateForm(SampleForm);
    TSampleForm& f = *SampleForm;
    // OnCreate ran once, after every component existed, with the form as sender.
    EXPECT_EQ(f.CreateSenders, std::vector<TObject*>{&f});
    EXPECT_TRUE(f.ComponentsExistedAtCreate);
    EXPECT_EQ(Application->MainForm(), &f);

    f.Button1->Click();
    f.Inner->Click();
    EXPECT_EQ(f.ClickSenders, (std::vector<TObject*>{f.Button1, f.Inner}));
}

TEST_F(QtFormTest, DestroyingTheApplicationDestroysTheForm) {
    Application->CreateForm(SampleForm);
    QPointer<QWidget> window = WidgetOf(SampleForm);
    QPointer<QWidget> button = WidgetOf(SampleForm->Button1);
    delete Application;
    Application = nullptr;
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(button.isNull());
}

TEST_F(QtFormTest, LocalFilesDroppedOnTheWindowReachOnDropFiles) {
    Application->CreateForm(SampleForm);
    QWidget* window = WidgetOf(SampleForm);
    std::vector<std::string> dropped;
    SampleForm->OnDropFiles = [&](TObject*, const std::vector<std::string>& names) {
        dropped = names;
    };
    EXPECT_FALSE(window->acceptDrops());
    SampleForm->SetAllowDropFiles(true);
    EXPECT_TRUE(window->acceptDrops());

    struct Case {
        const char* What;
        QList<QUrl> Urls;
        bool Taken;
        std::vector<std::string> Files;
    };
    const Case cases[] = {
        {"two local files",
         {QUrl::fromLocalFile("/tmp/a.bmp"), QUrl::fromLocalFile("/tmp/b c.png")},
         true,
         {"/tmp/a.bmp", "/tmp/b c.png"}},
        {"a web address and a file",
         {QUrl("https://example.org/x.png"), QUrl::fromLocalFile("/y")},
         true,
         {"/y"}},
        {"only a web address", {QUrl("https://example.org/x.png")}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        dropped.clear();
        QMimeData data;
        data.setUrls(c.Urls);
        const QPointF middle(window->width() / 2.0, window->height() / 2.0);
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        EXPECT_EQ(enter.isAccepted(), c.Taken);
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        EXPECT_EQ(dropped, c.Files);
    }
}

// A key reaches OnKeyDown by its virtual key code when the control with the focus leaves it
// (the button takes Space); a handler that takes it sets the key to 0, one that does not
// leaves it to the toolkit. The wheel comes with the modifiers and where the pointer is.
TEST_F(QtFormTest, KeysWheelTurnsAndMouseButtonsNoControlTookReachTheForm) {
    Application->CreateForm(SampleForm);
    QWidget* window = WidgetOf(SampleForm);
    ASSERT_TRUE(ShowAndActivate(window));
    std::vector<std::pair<int, int>> heard; // key, shift
    std::uint16_t taken = 0;
    SampleForm->OnKeyDown = [&](TObject* sender, std::uint16_t& key, TShiftState shift) {
        EXPECT_EQ(sender, SampleForm);
        heard.emplace_back(key, shift);
        if (key == taken) key = 0;
    };
    struct Case {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Code;
        TShiftState Shift;
    };
    const Case cases[] = {
        {Qt::Key_O, Qt::ControlModifier, 'O', ssCtrl},
        {Qt::Key_0, Qt::ControlModifier, '0', ssCtrl},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE, 0},
        {Qt::Key_F11, Qt::NoModifier, VK_F11, 0},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, VK_OEM_PLUS, ssCtrl | ssShift},
        {Qt::Key_Equal, Qt::ControlModifier, VK_OEM_PLUS, ssCtrl},
        {Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, VK_ADD, ssCtrl},
        {Qt::Key_Minus, Qt::ControlModifier, VK_OEM_MINUS, ssCtrl},
        {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, 'Q', ssCtrl | ssAlt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        heard.clear();
        taken = std::uint16_t(c.Code);
        QKeyEvent press(QEvent::KeyPress, c.Key, c.Modifiers);
        QCoreApplication::sendEvent(window, &press);
        EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{c.Code, c.Shift}}));
        EXPECT_TRUE(press.isAccepted()) << "taken by the handler";
    }
    heard.clear();
    taken = 0;
    QKeyEvent left(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
    QCoreApplication::sendEvent(window, &left);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(left.isAccepted()) << "a key the handler leaves goes on to the toolkit";
    // Space on the focused button is the button's.
    heard.clear();
    QWidget* button = WidgetOf(SampleForm->Button1);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_TRUE(heard.empty());

    struct Turned {
        TShiftState Shift;
        int Delta, X, Y;
    };
    std::vector<Turned> wheel;
    SampleForm->OnMouseWheel = [&](TObject*, TShiftState shift, int delta, int x, int y,
                                   bool& handled) {
        wheel.push_back({shift, delta, x, y});
        handled = true;
    };
    const QPointF at(5, 7);
    QWheelEvent turn(at, window->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &turn);
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(wheel[0].Shift, ssCtrl);
    EXPECT_EQ(wheel[0].Delta, -240);
    EXPECT_EQ(std::pair(wheel[0].X, wheel[0].Y), std::pair(5, 7));
    EXPECT_TRUE(turn.isAccepted());

    // A press, the moves with the button held and the release, in client coordinates, from
    // presses that no control takes; without a handler the toolkit has them.
    auto mouse = [&](QEvent::Type type, Qt::MouseButton button, QPointF at,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, window->mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
        QCoreApplication::sendEvent(window, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(mouse(QEvent::MouseButtonPress, Qt::LeftButton, {3, 4})) << "no handler";
    using Heard = std::tuple<char, int, int, int, int>; // down, move, up; button, shift, x, y
    std::vector<Heard> mice;
    SampleForm->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        mice.emplace_back('d', button, shift, x, y);
    };
    SampleForm->OnMouseMove = [&](TObject*, TShiftState shift, int x, int y) {
        mice.emplace_back('m', -1, shift, x, y);
    };
    SampleForm->OnMouseUp = [&](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        mice.emplace_back('u', button, shift, x, y);
    };
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, Qt::LeftButton, {3, 4}, Qt::ShiftModifier));
    EXPECT_TRUE(mouse(QEvent::MouseMove, Qt::LeftButton, {13, 24}));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {13, 25}));
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, Qt::RightButton, {1, 2}));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, {1, 2}));
    EXPECT_FALSE(mouse(QEvent::MouseButtonPress, Qt::BackButton, {1, 2})) << "not a button told";
    EXPECT_EQ(mice, (std::vector<Heard>{{'d', mbLeft, ssShift, 3, 4},
                                        {'m', -1, 0, 13, 24},
                                        {'u', mbLeft, 0, 13, 25},
                                        {'d', mbRight, 0, 1, 2},
                                        {'u', mbMiddle, 0, 1, 2}}));
}

// OnResize comes once for each new size, whoever made it; the smallest size set holds for the
// window, and full screen goes and comes back.
TEST_F(QtFormTest, TheWindowReportsResizesAndKeepsItsSmallestSize) {
    Application->CreateForm(SampleForm);
    QWidget* window = WidgetOf(SampleForm);
    SampleForm->SetBorderStyle(bsSizeable);
    ASSERT_TRUE(ShowAndActivate(window));
    std::vector<std::pair<int, int>> sizes;
    SampleForm->OnResize = [&](TObject*) {
        sizes.emplace_back(SampleForm->ClientWidth(), SampleForm->ClientHeight());
    };
    SampleForm->SetMinClientSize(300, 200);
    EXPECT_EQ(window->minimumSize(), QSize(300, 200));
    window->resize(420, 330); // as the user drags the frame
    EXPECT_TRUE(WaitFor([&] { return !sizes.empty(); }));
    SampleForm->SetLeft(SampleForm->Left() + 1); // a move alone is no resize
    SampleForm->SetClientWidth(500);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{420, 330}, {500, 330}}));
    window->resize(100, 100);
    EXPECT_EQ(window->size(), QSize(300, 200)) << "not below the smallest size";
    SampleForm->SetClientWidth(600); // the program's own bounds keep it too
    EXPECT_EQ(window->minimumSize(), QSize(300, 200));

    SampleForm->SetFullScreen(true);
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(SampleForm->FullScreen());
    SampleForm->SetFullScreen(false);
    EXPECT_FALSE(window->windowState() & Qt::WindowFullScreen);
}

} // namespace

namespace {

// A form made in code has no size until it is given one: the window helper says so, and says
// which wait failed, instead of a bare "false" after its timeout.
TEST_F(QtFormTest, ShowingAFormWithoutAClientSizeSaysWhy) {
    auto* form = new TForm(Application);
    const ::testing::AssertionResult shown = ShowAndActivate(WidgetOf(form));
    EXPECT_FALSE(shown);
    const std::string why = shown.message();
    EXPECT_NE(why.find("0 x 0"), std::string::npos) << why;
    EXPECT_NE(why.find("client size"), std::string::npos) << why;

    form->SetClientWidth(120);
    form->SetClientHeight(80);
    EXPECT_TRUE(ShowAndActivate(WidgetOf(form)));
}

} // namespace
