// The file dialogs: the filter, what the widget set is asked to show, and what the answer
// does to FileName; the save dialog's own request and the default extension.
#include "MemoryWidgetSet.h"
#include "platform/dialogs/TOpenDialog.h"

using namespace ximage3;

namespace {

// Checks two stages: ParseDialogFilter, which turns a filter string into entries, and Execute,
// which packs the dialog's properties into a request, passes it to the widget set and takes the
// answer as the new FileName. The in-memory widget set keeps the requests in OpenDialogs and
// SaveDialogs. OnOpenDialog and OnSaveDialog supply the confirmed name; with no callback set,
// Execute behaves as cancelled and returns false.
TEST(DialogFilter, SplitsDescriptionsAndPatterns) {
    struct Case {
        const char* Filter;
        std::vector<TFilterEntry> Entries;
    };
    // Descriptions and patterns alternate between '|' signs, and ';' separates patterns, with the
    // spaces around them trimmed. A description whose pattern is absent or empty gets "*", so it
    // matches everything, while an empty filter gives no entry at all.
    const Case cases[] = {
        {"", {}},
        {"Palette files (*.pal)|*.PAL", {{"Palette files (*.pal)", {"*.PAL"}}}},
        {"Pictures|*.bmp;*.dib|All|*", {{"Pictures", {"*.bmp", "*.dib"}}, {"All", {"*"}}}},
        {"Pictures|*.bmp; *.dib ", {{"Pictures", {"*.bmp", "*.dib"}}}},
        {"Only a description", {{"Only a description", {"*"}}}},
        {"Empty pattern|", {{"Empty pattern", {"*"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        std::vector<TFilterEntry> got = ParseDialogFilter(c.Filter);
        ASSERT_EQ(got.size(), c.Entries.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Description, c.Entries[i].Description);
            EXPECT_EQ(got[i].Patterns, c.Entries[i].Patterns);
        }
    }
}

// Gives each test an open dialog with two filter entries, owned by Application, so the tests do
// not delete it. The base set-up has to run before the dialog is made.
class DialogTest : public MemoryTest {
protected:
    void SetUp() override {
        MemoryTest::SetUp();
        dialog = new TOpenDialog(Application);
        dialog->SetTitle("Open Palette File");
        dialog->SetFilter("Palette files (*.pal)|*.PAL|All|*");
    }
    void TearDown() override {
        // The flag is global. Resetting it here rather than in the test also covers a test that
        // stops early at a failed ASSERT.
        ForceCurrentDirectory = false;
        MemoryTest::TearDown();
    }
    TOpenDialog* dialog = nullptr;
};

TEST_F(DialogTest, TheWidgetSetIsAskedForTitleFiltersFolderAndName) {
    dialog->SetInitialDir("/data/palettes");
    dialog->SetFileName("color1.pal");
    // Returns false because no answer is installed, yet the request has been recorded by then and
    // can be examined.
    EXPECT_FALSE(dialog->Execute());
    ASSERT_EQ(widgets.OpenDialogs.size(), 1u);
    const TOpenFileRequest& r = widgets.OpenDialogs[0];
    EXPECT_EQ(r.Title, "Open Palette File");
    ASSERT_EQ(r.Filters.size(), 2u);
    EXPECT_EQ(r.Filters[0].Description, "Palette files (*.pal)");
    EXPECT_EQ(r.Filters[0].Patterns, std::vector<std::string>{"*.PAL"});
    EXPECT_EQ(r.Filters[1].Description, "All");
    EXPECT_EQ(r.Folder, "/data/palettes");
    EXPECT_EQ(r.FileName, "color1.pal");
}

TEST_F(DialogTest, AConfirmedNameBecomesTheFileNameAndCancelKeepsIt) {
    dialog->SetFileName("color1.pal");
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(dialog->FileName(), "color1.pal");
    widgets.OnOpenDialog = [](const TOpenFileRequest&) { return std::string("/tmp/mine.pal"); };
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->FileName(), "/tmp/mine.pal");
    // The next dialog pre-fills the name confirmed last.
    dialog->Execute();
    // The first request was cancelled, the second confirmed; the third, at index 2, is the one
    // that shows the new name.
    ASSERT_EQ(widgets.OpenDialogs.size(), 3u);
    EXPECT_EQ(widgets.OpenDialogs[2].FileName, "/tmp/mine.pal");
}

TEST_F(DialogTest, ForceCurrentDirectoryStartsAnEmptyInitialDirInTheCurrentOne) {
    struct Case {
        bool Force;
        const char* InitialDir;
        const char* Folder;
    };
    // The current folder is given as "." just when the flag is set and InitialDir is empty. An
    // explicit folder wins over the flag, and without the flag an empty one stays empty.
    const Case cases[] = {
        {false, "", ""},
        {true, "", "."},
        {true, "/data", "/data"},
        {false, "/data", "/data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.InitialDir);
        ForceCurrentDirectory = c.Force;
        dialog->SetInitialDir(c.InitialDir);
        widgets.OpenDialogs.clear();
        dialog->Execute();
        ASSERT_EQ(widgets.OpenDialogs.size(), 1u);
        EXPECT_EQ(widgets.OpenDialogs[0].Folder, c.Folder);
    }
}

TEST_F(DialogTest, TheSaveDialogAsksForANameToSaveUnder) {
    TSaveDialog save(Application);
    save.SetTitle("Save Picture");
    save.SetFilter("Bitmaps (*.bmp)|*.bmp");
    save.SetDefaultExt("bmp");
    save.SetFileName("/pictures/house-30.bmp");
    // The answer has no extension, so the stored name shows that the dialog itself appends "bmp",
    // although the request carries DefaultExt as well.
    widgets.OnSaveDialog = [](const TOpenFileRequest&) { return std::string("/pictures/new"); };
    EXPECT_TRUE(save.Execute());
    EXPECT_TRUE(widgets.OpenDialogs.empty()) << "not the open-file dialog";
    ASSERT_EQ(widgets.SaveDialogs.size(), 1u);
    const TOpenFileRequest& r = widgets.SaveDialogs[0];
    EXPECT_EQ(r.Title, "Save Picture");
    EXPECT_EQ(r.FileName, "/pictures/house-30.bmp");
    EXPECT_EQ(r.DefaultExt, "bmp");
    ASSERT_EQ(r.Filters.size(), 1u);
    EXPECT_EQ(r.Filters[0].Patterns, std::vector<std::string>{"*.bmp"});
    EXPECT_EQ(save.FileName(), "/pictures/new.bmp");

    widgets.OnSaveDialog = nullptr;
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(save.FileName(), "/pictures/new.bmp") << "a cancel keeps the name";
}

TEST_F(DialogTest, ANameConfirmedWithoutExtensionGetsTheDefaultOne) {
    struct Case {
        const char* DefaultExt;
        const char* Confirmed;
        const char* FileName;
    };
    // What counts as an extension: a lone dot at the end does not, and is not doubled; neither
    // does a dot that starts the name or stands in a folder. An extension that is present stays,
    // even if it differs from the default or is in capitals. An empty default adds nothing, not
    // even a dot.
    const Case cases[] = {
        {"bmp", "/a/picture", "/a/picture.bmp"},
        {"bmp", "/a/picture.", "/a/picture.bmp"},
        {"bmp", "/a/picture.dib", "/a/picture.dib"},
        {"bmp", "/a/picture.BMP", "/a/picture.BMP"},
        {"bmp", "/a/.hidden", "/a/.hidden.bmp"},
        {"bmp", "/a.d/picture", "/a.d/picture.bmp"},
        {"", "/a/picture", "/a/picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Confirmed);
        dialog->SetDefaultExt(c.DefaultExt);
        // Refers to the current row, so it is installed anew in each pass before Execute calls it.
        widgets.OnOpenDialog = [&](const TOpenFileRequest&) { return std::string(c.Confirmed); };
        ASSERT_TRUE(dialog->Execute());
        EXPECT_EQ(dialog->FileName(), c.FileName);
    }
}

} // namespace
