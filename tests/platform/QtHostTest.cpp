// The class library inside a Qt program (platform/qt/QtHost.h): the program's QApplication and
// event loop, its widgets holding forms and controls. Its own main(): the program makes the
// QApplication and nothing else, and each test makes the TQtLibrary it needs.
#include "platform/qt/QtHost.h"

#include "WindowTestSupport.h"
#include "platform/forms/TForm.h"
#include "platform/graphics/TCanvas.h"
#include "platform/qt/QtWidgetSet.h"
#include "platform/widgetset/detail/WidgetSet.h"
#include "ximage3/ximage3.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

// Runs the action and returns the text of the EComponentError it raises. An exception of another
// type passes through and fails the test, while an action that raises nothing gives a text in
// which the callers' search for the expected words fails.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EComponentError& e) {
        return e.Message;
    }
    return "(nothing raised)";
}

TRect BoundsOf(const TControl& control) {
    return {control.Left(), control.Top(), control.Left() + control.Width(),
            control.Top() + control.Height()};
}

// Gives right and bottom as the edges just past the rectangle, as BoundsOf does, so that the two
// can be compared. QRect::right() is the last column inside: for left 7 and width 306 it is 312,
// where this gives 313.
TRect RectOf(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool SameRect(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

std::string Text(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " +
           std::to_string(r.Right) + ", " + std::to_string(r.Bottom) + ")";
}

// Runs the program's loop, as app.exec() in its main(), until something quits it; a loop that
// no quit ends is ended after a while with 2, so that the test fails rather than hangs.
int RunProgramLoop() {
    // The timer is a local, so returning from the loop cancels it and it cannot end the loop of a
    // later test. A plain quit gives 0, which is how callers tell it from the 2 set here.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    failsafe.start(10000);
    return QApplication::exec();
}

// ---- The library object ----

TEST(QtLibraryTest, InstallsTheWidgetSetAndTheApplicationAndTakesThemAwayWithItsForms) {
    // Both globals must be empty before a TQtLibrary is made, so each test has to leave them as it
    // found them.
    ASSERT_EQ(Application, nullptr);
    ASSERT_EQ(WidgetSet(), nullptr);
    QPointer<QWidget> formWidget;
    {
        // The inner block ends the library's life while the QPointer lives on. The pointer turns
        // null when the form's widget is destroyed, which shows that nothing of the form is left
        // behind.
        TQtLibrary library;
        ASSERT_NE(Application, nullptr);
        EXPECT_NE(dynamic_cast<QtWidgetSet*>(WidgetSet()), nullptr);
        auto* form = new TForm(Application);
        formWidget = WidgetOf(*form);
        ASSERT_FALSE(formWidget.isNull());
    }
    EXPECT_EQ(Application, nullptr);
    EXPECT_EQ(WidgetSet(), nullptr);
    EXPECT_TRUE(formWidget.isNull()) << "the form and its window go with the application";
}

TEST(QtLibraryTest, RefusesToStartBesideAClassLibraryThatRunsAlready) {
    struct Case {
        const char* name;
        // Puts one kind of running library in place and returns the function that removes it
        // again. The undoing also keeps alive whatever the case needs in the meantime.
        std::function<std::function<void()>()> setUp; // returns the undoing
    };
    const std::vector<Case> cases{
        {"a second TQtLibrary",
         [] {
             // std::function needs a callable that can be copied, so the library is held by a
             // shared_ptr. The reset destroys it during the call to undo(), not when undo goes out
             // of scope, because the globals are checked right after the call.
             auto first = std::make_shared<TQtLibrary>();
             return [first]() mutable { first.reset(); };
         }},
        {"RunWinMain's widget set",
         [] {
             auto widgets = std::make_shared<QtWidgetSet>();
             SetWidgetSet(widgets.get());
             // The closure owns the widget set until undo itself is destroyed, after the global
             // has been cleared, so the global does not point to a deleted object.
             return [widgets] { SetWidgetSet(nullptr); };
         }},
        {"an application object of the program's",
         [] {
             // Only the application object exists in this case, with no widget set, so the refusal
             // has to come from Application alone. Deleting the object must also set the global
             // back to null, which is checked after undo().
             Application = new TApplication(nullptr);
             return [] { delete Application; };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void()> undo = c.setUp();
        // Taken after setUp, so these are the pointers of whatever runs now. One of them may be
        // null, as Application is in the widget set case, and the refused constructor must leave
        // that null too.
        TApplication* before = Application;
        TWidgetSet* widgetsBefore = WidgetSet();
        EXPECT_NE(MessageOf([] { TQtLibrary second; }).find("already runs"), std::string::npos);
        EXPECT_EQ(Application, before) << "what runs is left as it was";
        EXPECT_EQ(WidgetSet(), widgetsBefore);
        undo();
        EXPECT_EQ(Application, nullptr);
        EXPECT_EQ(WidgetSet(), nullptr);
    }
    // Once the other has gone, a library starts.
    TQtLibrary library;
    EXPECT_NE(Application, nullptr);
}

TEST(QtLibraryTest, WithoutOneNothingIsHostedAndTheMessageSaysWhatIsMissing) {
    ASSERT_EQ(WidgetSet(), nullptr);
    TControl control(nullptr); // no widget set: a control without a widget
    QWidget host;
    for (const auto& [name, call] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"WidgetOf", [&] { WidgetOf(control); }},
             {"HostControl", [&] { HostControl(control, &host); }},
         }) {
        SCOPED_TRACE(name);
        // The message after << is built only when the expectation fails, and then the call runs a
        // second time.
        EXPECT_NE(MessageOf(call).find("make a TQtLibrary"), std::string::npos) << MessageOf(call);
    }
}

// The program's setting of quitOnLastWindowClosed stays, and QApplication::quit ends the
// program's loop (marking the application as terminating) instead of being taken for Terminate.
TEST(QtLibraryTest, QuitEndsTheProgramsLoopAndTheProgramsQuitSettingStays) {
    for (bool quitOnLastWindow : {true, false}) {
        SCOPED_TRACE(quitOnLastWindow);
        // This setting belongs to the whole process. It is set before the library is made, so that
        // a change by the library's constructor would show, and it is put back to Qt's default of
        // true after the loop.
        QApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
        TQtLibrary library;
        EXPECT_EQ(QApplication::quitOnLastWindowClosed(), quitOnLastWindow);
        // The zero timer fires once the loop runs. A quit before exec() would have no loop to end,
        // and the test would wait for the failsafe.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        EXPECT_EQ(RunProgramLoop(), 0);
        EXPECT_TRUE(Application->Terminated());
    }
    QApplication::setQuitOnLastWindowClosed(true);
}

// ---- Forms and controls in the program's widgets ----

TEST(QtHostFormTest, AHostedFormFillsItsWidgetAndFollowsItsSize) {
    TQtLibrary library;
    // Declared after the library and so destroyed before it: the host takes the form's widget
    // along while the widget set still exists, and the form itself goes later with Application.
    QWidget host;
    host.resize(300, 200);
    auto* form = new TForm(Application);
    // Position and size differ from the host's 300 x 200 at the origin, so a form that kept its
    // own bounds would fail the first check.
    form->SetBounds(50, 60, 120, 90);
    form->SetBorderStyle(bsDialog); // a fixed size of its own is the host's now
    QWidget* widget = HostForm(*form, &host);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget, WidgetOf(*form));
    EXPECT_EQ(widget->parentWidget(), &host);
    EXPECT_FALSE(widget->isWindow());
    form->Show();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(widget->isVisible());

    // Checks both sides after pending events have run: the Qt widget's geometry and the bounds the
    // form itself reports must each equal the host's client rectangle.
    auto follows = [&](const char* what) {
        SCOPED_TRACE(what);
        QCoreApplication::processEvents();
        EXPECT_TRUE(SameRect(RectOf(widget->geometry()), RectOf(host.rect())))
            << Text(RectOf(widget->geometry()));
        EXPECT_TRUE(SameRect(BoundsOf(*form), RectOf(host.rect()))) << Text(BoundsOf(*form));
    };
    follows("as hosted");
    // Grows, then shrinks below the form's own 120 x 90, then takes an odd size. A fixed size left
    // over from bsDialog would show at 80 x 60.
    for (QSize size : {QSize(520, 340), QSize(80, 60), QSize(301, 203)}) {
        host.resize(size);
        follows("resized");
    }
    form->SetBounds(10, 10, 50, 50);
    follows("after a SetBounds of the form's own");
    form->SetBorderStyle(bsSizeable);
    form->SetBorderIcons(biSystemMenu);
    EXPECT_FALSE(widget->isWindow()) << "a border style makes no window of it";
    follows("after a new border style");

    form->Hide();
    EXPECT_FALSE(widget->isVisible());
    EXPECT_TRUE(host.isVisible());
    form->Show();
    EXPECT_TRUE(widget->isVisible());
    // Close only hides the form here: the object is still there and is asked for Visible() below.
    form->Close();
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(host.isVisible()) << "closing the form closes no window of the program's";
}

TEST(QtHostControlTest, AHostedControlFollowsTheLayoutThatHoldsIt) {
    TQtLibrary library;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(7, 5, 7, 5);
    auto* above = new QLineEdit;
    layout->addWidget(above);
    auto* image = new TXImage3(Application);
    QWidget* widget = HostControl(*image, &host);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget, WidgetOf(*image));
    EXPECT_EQ(widget->parentWidget(), &host);
    // The stretch of 1 gives the image all the height that the line edit leaves.
    layout->addWidget(widget, 1);
    host.resize(320, 240);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(widget->isVisible());
    for (QSize size : {QSize(320, 240), QSize(500, 410), QSize(200, 150)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        host.resize(size);
        QCoreApplication::processEvents();
        // For a host of 320 x 240 the margins give left 7, right 313 and bottom 235. The top
        // depends on the edit's height in the current style, so it is computed: bottom() is the
        // edit's last row, 1 more is the first free row, and the layout's spacing follows.
        const TRect expected{7, above->geometry().bottom() + 1 + layout->spacing(),
                             size.width() - 7, size.height() - 5};
        EXPECT_TRUE(SameRect(RectOf(widget->geometry()), expected))
            << Text(RectOf(widget->geometry()));
        EXPECT_TRUE(SameRect(BoundsOf(*image), expected)) << Text(BoundsOf(*image));
    }
}

TEST(QtHostControlTest, WhatCannotBeHostedIsRefusedWithItsReason) {
    TQtLibrary library;
    QWidget host;
    auto* form = new TForm(Application);
    auto* inside = new TXImage3(Application);
    inside->SetName("Inside");
    inside->SetParent(form);
    auto* gone = new TXImage3(Application);
    gone->SetName("Gone");
    {
        // Deleting this host takes the control's widget with it, which leaves "Gone" as a control
        // without a widget for the case below.
        auto* doomed = new QWidget;
        HostControl(*gone, doomed);
        delete doomed;
    }
    auto* image = new TXImage3(Application);
    image->SetName("Image");
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&] { HostControl(*form, &host); }, "is a form: HostForm hosts forms"},
        {[&] { HostControl(*inside, &host); }, "Inside is inside"},
        {[&] { HostControl(*gone, &host); }, "Gone has no widget"},
        {[&] { HostControl(*image, nullptr); }, "No widget given to host Image"},
        {[&] { HostForm(*form, nullptr); }, "No widget given to host"},
    };
    for (const auto& [call, expected] : cases) {
        const std::string message = MessageOf(call);
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
    // Image was refused only for its null host, so it still has a widget, and that widget has no
    // parent.
    EXPECT_EQ(WidgetOf(*image)->parentWidget(), nullptr) << "a refused control stays as it was";
}

// Whichever side goes first takes the other's widget along: the control's widget with a host
// that goes, or out of the host with a control that goes.
TEST(QtHostControlTest, AHostThatGoesFirstLeavesTheControlWithoutAWidget) {
    TQtLibrary library;
    struct Case {
        const char* name;
        // Makes a control and hosts it in the given widget. It is called twice for each case, once
        // for each order of destruction.
        std::function<TControl*(QWidget* host)> hosted;
    };
    const std::vector<Case> cases{
        {"a control",
         [](QWidget* host) {
             auto* image = new TXImage3(Application);
             HostControl(*image, host);
             return image;
         }},
        {"a form",
         [](QWidget* host) {
             auto* form = new TForm(Application);
             HostForm(*form, host);
             form->Show();
             return form;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On the heap, because the host has to be deleted while the control lives on.
        auto* host = new QWidget;
        TControl* control = c.hosted(host);
        QPointer<QWidget> widget = WidgetOf(*control);
        delete host;
        EXPECT_TRUE(widget.isNull());
        EXPECT_EQ(WidgetOf(*control), nullptr);
        // Told what to show, the control without a widget drops it.
        control->SetBounds(1, 2, 30, 40);
        control->SetVisible(true);
        control->Invalidate();
        if (auto* image = dynamic_cast<TXImage3*>(control)) image->Canvas()->FillRect({0, 0, 5, 5});
        // The control keeps the bounds it was given even with no widget to apply them to.
        EXPECT_EQ(control->Width(), 30);
        delete control;

        QWidget survivor;
        TControl* again = c.hosted(&survivor);
        widget = WidgetOf(*again);
        delete again;
        EXPECT_TRUE(widget.isNull()) << "the control took its widget out of the host";
        // findChildren searches the whole tree below the host, so an empty list means that no
        // nested widget stayed behind either.
        EXPECT_TRUE(survivor.findChildren<QWidget*>().isEmpty());
    }
}

// ---- The class library's messages under the program's loop ----

// Drives the next modal box from a timer: records its text and closes it.
void WhenBoxShows(std::string& text) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Null as long as no modal widget is up or the active one is not a message box; the next
        // tick looks again.
        if (!box) return;
        text = box->text().toStdString();
        // The timer is still running its own slot here, so it may only be deleted later. Stopping
        // it before accept() keeps further ticks from reaching another box.
        timer->deleteLater();
        timer->stop();
        box->accept();
    });
    timer->start();
}

TEST(QtHostLoopTest, PacedFramesBusyTimeAndTheErrorBoxWorkUnderTheProgramsLoop) {
    TQtLibrary library;
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* edit = new QLineEdit;
    layout->addWidget(edit);
    auto* image = new TXImage3(Application);
    image->SetBounds(0, 0, 64, 64);
    layout->addWidget(HostControl(*image, &host));
    host.resize(200, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(Application->PacedPresentation());
    // Counts the paints of the image's widget as an event filter on it, and is taken off again at
    // the end of the test.
    PaintCounter counter(WidgetOf(*image));

    std::vector<int> paintsAfterFrame;
    QString typedDuringBusyTime, typedAfter;
    std::string boxText;
    int eventsAfterTheBox = 0;
    // Queued, so that everything in it runs inside the program's loop. The locals captured by
    // reference stay valid because RunProgramLoop returns before the test does.
    QTimer::singleShot(0, [&] {
        // An animation inside a slot: each frame is on screen when ProcessMessages returns.
        for (TColor color : {clRed, clLime, clBlue}) {
            image->Canvas()->Brush()->SetColor(color);
            image->Canvas()->FillRect({0, 0, 64, 64});
            Application->ProcessMessages();
            paintsAfterFrame.push_back(counter.paints);
        }
        // Keys typed during the busy time are dropped; after it they arrive.
        edit->setFocus();
        auto type = [edit](Qt::Key key, const QString& text) {
            // postEvent takes ownership of the events and only queues them; they are delivered by
            // the next ProcessMessages. Whether that call lies inside the busy scope decides
            // whether the edit gets the key.
            for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(edit, new QKeyEvent(t, key, Qt::NoModifier, text));
        };
        {
            // The scope has to cover the ProcessMessages call as well as the typing. The x is
            // dropped, not put off: the edit ends with "y", not "xy".
            TBusyScope busy(*Application);
            type(Qt::Key_X, QStringLiteral("x"));
            Application->ProcessMessages();
        }
        typedDuringBusyTime = edit->text();
        type(Qt::Key_Y, QStringLiteral("y"));
        Application->ProcessMessages();
        typedAfter = edit->text();
        // An exception from a slot of the program's goes to the error box, a modal box run
        // inside the program's loop.
        WhenBoxShows(boxText);
        // Dispatched wraps the function and the trailing () calls the wrapper at once. It returns
        // after WhenBoxShows has closed the box.
        Dispatched([] { throw EFOpenError("missing.bmp"); })();
        // Can run only if the program's loop still works after the nested one of the box. Without
        // its quit the failsafe would end the loop with 2.
        QTimer::singleShot(0, [&] {
            ++eventsAfterTheBox;
            QCoreApplication::quit();
        });
    });
    EXPECT_EQ(RunProgramLoop(), 0);

    ASSERT_EQ(paintsAfterFrame.size(), 3u);
    // The frames are compared with each other and not with exact counts, since one frame may take
    // more than one paint.
    EXPECT_GE(paintsAfterFrame[0], 1);
    EXPECT_GT(paintsAfterFrame[1], paintsAfterFrame[0]);
    EXPECT_GT(paintsAfterFrame[2], paintsAfterFrame[1]);
    EXPECT_EQ(typedDuringBusyTime, QString());
    EXPECT_EQ(typedAfter, QStringLiteral("y")) << "the keys reach the edit outside the busy time";
    EXPECT_EQ(boxText, "Cannot open file missing.bmp.");
    EXPECT_EQ(eventsAfterTheBox, 1) << "the loop went on after the box";
    WidgetOf(*image)->removeEventFilter(&counter);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Headless unless told otherwise: test discovery at build time runs us without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while QApplication is constructed, so the variable must be set before
    // this. The object must also exist before a test makes a widget.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
