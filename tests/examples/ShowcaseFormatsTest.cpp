// The showcase with a format of the tests' own registered after the library's: opened from the
// dialog or a drop, read with its progress shown, and written by name or by file type.
#include "ShowcaseFixture.h"

using namespace showcase_test;

namespace {

TEST_F(ShowcaseFormatsTest, APictureOfAnyRegisteredFormatOpensFromTheDialogOrADrop) {
    CreateForm();
    TestPattern(12, 10).SaveToFile("woven.pattern");
    {
        DialogDriver driver("woven.pattern");
        form->OpenButton->Click();
        ASSERT_TRUE(driver.seen());
        // All pictures, one a format, all files.
        EXPECT_EQ(driver.seen()->filters.size(), FilterTypes(GraphicFormatsFilter()).size() + 2)
            << driver.seen()->filters.join("|").toStdString();
        EXPECT_EQ(driver.seen()->filters.filter("Test patterns").size(), 1);
        EXPECT_TRUE(driver.seen()->filters.value(0).startsWith("All pictures"));
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "woven.pattern");
    EXPECT_EQ(form->Caption(), "woven.pattern - TXImage3 Showcase");
    TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
    EXPECT_EQ(picture->PixelFormat(), pf8bit);
    ASSERT_EQ(picture->Width(), 12);
    ASSERT_EQ(picture->Height(), 10);
    // 12 x 10 colours, fewer than 256: each pixel keeps its colour.
    for (auto [x, y] : {std::pair{0, 0}, {11, 0}, {7, 9}, {11, 9}})
        EXPECT_EQ(picture->Canvas()->Pixel(x, y), PatternColor(x, y)) << x << "," << y;

    // Dropped on the window: the first file.
    TestPattern(12, 5).SaveToFile("dropped.pattern");
    form->FilesDropped({(fs::current_path() / "dropped.pattern").string(), "plim256b.bmp"});
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "dropped.pattern");
    EXPECT_EQ(xmg->Bmps[TShowcaseForm::Picture]->Width(), 12);

    // A file no format reads names the formats that are read.
    std::ofstream("holiday.xcf") << "gimp xcf file, not a format of ours";
    form->FilesDropped({(fs::current_path() / "holiday.xcf").string()});
    ASSERT_EQ(errors.size(), 1u);
    const std::string names = RegisteredFormatNames();
    EXPECT_EQ(names.substr(names.rfind(", ") + 2), "PATTERN") << "the last registered comes last";
    EXPECT_EQ(errors[0], "Cannot open file " + (fs::current_path() / "holiday.xcf").string() +
                             ": not a picture this program reads (" + names + ")");
    EXPECT_EQ(fs::path(form->PictureFile()).filename(), "dropped.pattern");
}

// While a picture is read its progress shows, the window is painted, and what the user types or
// clicks meanwhile is dropped instead of run once the picture is there.
TEST_F(ShowcaseFormatsTest, ALoadShowsItsProgressAndDropsTheInputThatComesMeanwhile) {
    CreateForm();
    ASSERT_TRUE(ShowAndActivate(WidgetOf(form)));
    auto* bar = qobject_cast<QProgressBar*>(WidgetOf(form->ProgressBar));
    ASSERT_NE(bar, nullptr);
    std::vector<std::pair<int, bool>> shown; // the bar's values, and whether it was seen
    QObject::connect(bar, &QProgressBar::valueChanged, bar,
                     [&](int value) { shown.emplace_back(value, bar->isVisible()); });
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    bar->installEventFilter(&paints);
    QWidget* textBox = WidgetOf(form->TextBox);
    QWidget* turnButton = WidgetOf(form->TurnButton);
    WatchedPattern::DuringLoad = [&] {
        // A click on the check box's mark and Space on the Turn button, queued during the work.
        const QPointF middle(6, textBox->height() / 2.0);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                textBox, new QMouseEvent(type, middle, textBox->mapToGlobal(middle), Qt::LeftButton,
                                         Qt::LeftButton, Qt::NoModifier));
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(turnButton,
                                        new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier));
    };
    TestPattern(200, 100).SaveToFile("slow.pattern");
    form->OpenPicture("slow.pattern");
    WatchedPattern::DuringLoad = nullptr;
    bar->removeEventFilter(&paints);
    QTest::qWait(50);
    Application->ProcessMessages();

    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form->PictureFile(), "slow.pattern");
    // Reading gets half-way and ends, the bar in sight all the while (the reduction follows).
    std::vector<int> values;
    for (auto [value, visible] : shown) {
        values.push_back(value);
        EXPECT_TRUE(visible) << "at " << value;
    }
    const std::vector<int> reading{50, 100};
    EXPECT_NE(std::search(values.begin(), values.end(), reading.begin(), reading.end()),
              values.end());
    EXPECT_GE(paints.count, 1) << "the bar was never painted during the load";
    EXPECT_FALSE(form->ProgressBar->Visible());
    EXPECT_FALSE(Application->Busy());
    EXPECT_FALSE(form->TextBox->Checked()) << "the click came in the busy time";
    EXPECT_EQ(form->LastCost().Frames, 1) << "the Space came in the busy time";
}

// Cancel and Esc, the input the busy time lets through, stop a read at its next progress: the
// picture shown before stays, no error is told, and the window takes input again.
TEST_F(ShowcaseFormatsTest, CancelOrEscStopsAReadAndKeepsThePictureShownBefore) {
    CreateForm();
    QWidget* window = WidgetOf(form);
    ASSERT_TRUE(ShowAndActivate(window));
    const Pixels before = Turned();
    TestPattern(200, 100).SaveToFile("slow.pattern");
    struct Case {
        const char* What;
        std::function<void()> Stop;
    };
    const Case cases[] = {
        {"Esc",
         [&] {
             for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                 QCoreApplication::postEvent(window,
                                             new QKeyEvent(type, Qt::Key_Escape, Qt::NoModifier));
         }},
        {"Cancel",
         [&] {
             QWidget* cancel = WidgetOf(form->CancelButton);
             EXPECT_TRUE(cancel->isVisible()) << "shown during the work";
             const QPointF middle(cancel->width() / 2.0, cancel->height() / 2.0);
             for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                 QCoreApplication::postEvent(
                     cancel, new QMouseEvent(type, middle, cancel->mapToGlobal(middle),
                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WatchedPattern::DuringLoad = c.Stop;
        bool aborted = false;
        try {
            form->OpenPicture("slow.pattern");
        } catch (const EAbort&) {
            aborted = true; // silent: the button's handler tells no one
        }
        WatchedPattern::DuringLoad = nullptr;
        EXPECT_TRUE(aborted);
        EXPECT_EQ(form->PictureFile(), "plim256b.bmp");
        EXPECT_EQ(Turned(), before);
        EXPECT_FALSE(Application->Busy());
        EXPECT_FALSE(form->CancelButton->Visible());
        EXPECT_TRUE(form->TurnButton->Enabled());
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Not cancelled, the same file opens.
    form->OpenPicture("slow.pattern");
    EXPECT_EQ(form->PictureFile(), "slow.pattern");
}

// The name's extension says the format written; a name typed without one takes the file type
// chosen; an extension no format has is refused, naming the formats there are.
TEST_F(ShowcaseFormatsTest, SavePictureWritesTheFormatTheNameOrTheFileTypeSays) {
    CreateForm();
    // At 0°, the picture itself.
    TBitmap* picture = xmg->Bmps[TShowcaseForm::Picture];
    auto isPattern = [&](const std::string& name) {
        TestPattern back;
        back.LoadFromFile(name);
        return back.Width() == picture->Width() && back.Height() == picture->Height();
    };
    auto isBitmap = [&](const std::string& name) {
        TBitmap back;
        back.LoadFromFile(name);
        return RowsOf(&back) == RowsOf(picture);
    };
    struct Case {
        const char* Typed;
        const char* FileType; // chosen in the dialog; empty: the first, Bitmaps
        const char* Written;
        bool Pattern;
    };
    const Case cases[] = {
        {"by-name.pattern", "", "by-name.pattern", true},
        {"by-type", "Test patterns", "by-type.pattern", true},
        {"plain", "", "plain.bmp", false},
        {"BY-NAME.BMP", "Test patterns", "BY-NAME.BMP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        {
            DialogDriver driver(c.Typed, c.FileType);
            form->SaveButton->Click();
            ASSERT_TRUE(driver.seen());
            // One a format.
            EXPECT_EQ(driver.seen()->filters.size(), FilterTypes(GraphicFormatsFilter()).size());
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
        ASSERT_TRUE(fs::exists(c.Written));
        EXPECT_TRUE(c.Pattern ? isPattern(c.Written) : isBitmap(c.Written));
    }

    for (const char* name : {"turned.xcf", "turned"}) {
        SCOPED_TRACE(name);
        try {
            form->SavePicture(name);
            ADD_FAILURE() << "no error raised";
        } catch (const EInvalidGraphicOperation& e) {
            EXPECT_EQ(e.Message,
                      std::string("Cannot save ") + name + ": " +
                          (fs::path(name).has_extension() ? "\".xcf\" names no format"
                                                          : "the name has no extension") +
                          " this program writes (" + RegisteredFormatNames() + ")");
        }
        EXPECT_FALSE(fs::exists(name));
    }
}

} // namespace
