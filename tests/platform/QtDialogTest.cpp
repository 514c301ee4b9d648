// The open-file dialog of the Qt widget set, driven as a user would: typed names, Return
// and Escape.
#include "WindowTestSupport.h"
#include "platform/dialogs/TOpenDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

using namespace ximage3;

namespace {

// Execute returns only once the dialog is closed, so each test arranges its user input first,
// through WhenModal or a DialogDriver. The handler acts on the open dialog, copies what it sees
// into locals captured by reference, and closes it with Return or Escape; the test compares those
// locals and FileName afterwards.
class QtDialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // One name that fits the filter and one that doesn't, so a listing can show that filtering
        // works. Each stream is a temporary, closed at the end of its statement, so both files are
        // written before a dialog opens.
        for (const char* name : {"color1.pal", "other.txt"}) std::ofstream(Path(name)) << "x";
        dialog = new TOpenDialog(Application);
        dialog->SetTitle("Open Palette File");
        dialog->SetFilter("Palette files (*.pal)|*.PAL");
    }
    void TearDown() override {
        // This global outlasts the fixture, so it is reset even when a test stops early on a
        // failed assertion.
        ForceCurrentDirectory = false;
        WindowTest::TearDown();
    }
    // Only joins the name to the folder and doesn't look for the file, so it also serves for
    // expected names such as "mine.pal" that are never created.
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    // Names the dialog's list shows, once it has been filled.
    static QStringList Listed(QFileDialog* fd) {
        // Found by the object name Qt gives the list in its own dialog; without such a child the
        // result is an empty list.
        auto* view = fd->findChild<QListView*>("listView");
        QStringList names;
        if (!view) return names;
        QAbstractItemModel* model = view->model();
        // The model is a tree, and the view's root index is the folder being shown. Counting rows
        // without it would give the top of the tree instead.
        QModelIndex root = view->rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i)
            names << model->index(i, 0, root).data().toString();
        return names;
    }

    // Removed with its contents when the fixture is destroyed, so files don't carry over between
    // tests.
    QTemporaryDir dir;
    TOpenDialog* dialog = nullptr;
};

TEST_F(QtDialogTest, AcceptingATypedNameGivesItsFullPath) {
    dialog->SetInitialDir(dir.path().toStdString());
    dialog->SetFileName("color1.pal");
    QString title, shownName, shownFilter;
    QStringList listed;
    WhenModal([&](QWidget* modal) {
        auto* fd = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fd, nullptr);
        title = fd->windowTitle();
        auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
        auto* combo = fd->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(combo, nullptr);
        shownName = edit->text();
        shownFilter = combo->currentText().trimmed();
        // Qt reads the folder in the background, so the list can still be empty when the dialog
        // appears. A timeout isn't checked here; it shows up in the checks on the listing below.
        WaitFor([&] { return Listed(fd).contains("color1.pal"); });
        listed = Listed(fd);
        // As for a user: the dialog is active and the name box has the focus (the dialog
        // drops the listed selection only then). Typing replaces the pre-filled name.
        fd->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(fd));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "mine.pal"); // need not exist
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(title, QString("Open Palette File"));
    EXPECT_EQ(shownName, QString("color1.pal"));
    EXPECT_EQ(shownFilter, QString("Palette files (*.pal)"));
    // "*.PAL" lists the lower-case name, and only files that match.
    EXPECT_TRUE(listed.contains("color1.pal")) << listed.join(",").toStdString();
    EXPECT_FALSE(listed.contains("other.txt"));
    EXPECT_EQ(dialog->FileName(), Path("mine.pal"));
}

TEST_F(QtDialogTest, CancelGivesFalseAndKeepsTheFileName) {
    dialog->SetFileName("color1.pal");
    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_FALSE(dialog->Execute());
    // Still the bare name as it was set, not expanded to a full path.
    EXPECT_EQ(dialog->FileName(), "color1.pal");
}

TEST_F(QtDialogTest, AFullPathPreFillsFolderAndName) {
    // No initial folder is set in this test, so the folder shown has to come from this path.
    dialog->SetFileName(Path("color1.pal"));
    QString folder, shownName;
    WhenModal([&](QWidget* modal) {
        auto* fd = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fd, nullptr);
        folder = fd->directory().absolutePath();
        shownName = fd->findChild<QLineEdit*>("fileNameEdit")->text();
        QTest::keyClick(fd->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(shownName, QString("color1.pal"));
    EXPECT_EQ(dialog->FileName(), Path("color1.pal"));
}

TEST_F(QtDialogTest, ForceCurrentDirectoryStartsAnEmptyInitialDirInTheCurrentOne) {
    // The current directory belongs to the whole process, so it is put back at the end, before the
    // temporary folder is removed.
    QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    struct Case {
        bool Force;
        std::string InitialDir;
        QString Expected;
    };
    // A second folder, distinct from the current one, so a dialog that ignored InitialDir would
    // fail the last two cases.
    QTemporaryDir other;
    const Case cases[] = {
        {true, "", QDir(dir.path()).absolutePath()},
        {true, other.path().toStdString(), QDir(other.path()).absolutePath()},
        {false, other.path().toStdString(), QDir(other.path()).absolutePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.InitialDir);
        ForceCurrentDirectory = c.Force;
        dialog->SetInitialDir(c.InitialDir);
        QString folder;
        WhenModal([&](QWidget* modal) {
            // If the cast fails, folder stays empty and the comparison below fails, while Escape
            // still lets Execute return.
            if (auto* fd = qobject_cast<QFileDialog*>(modal))
                folder = fd->directory().absolutePath();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        EXPECT_FALSE(dialog->Execute());
        EXPECT_EQ(folder, c.Expected);
    }
    QDir::setCurrent(before);
}

TEST_F(QtDialogTest, TheSaveDialogSavesAsksBeforeReplacingAndGivesTheDefaultExtension) {
    TSaveDialog save(Application);
    save.SetTitle("Save Picture");
    save.SetFilter("Bitmaps (*.bmp)|*.bmp");
    save.SetDefaultExt("bmp");
    save.SetInitialDir(dir.path().toStdString());
    // Shows that the handler got past its cast; the checks inside it would otherwise be skipped
    // unnoticed.
    bool seen = false;
    WhenModal([&](QWidget* modal) {
        auto* fd = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(fd, nullptr);
        seen = true;
        EXPECT_EQ(fd->windowTitle(), "Save Picture");
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
        // Checks the option only: new.bmp doesn't exist yet, so no question about replacing comes
        // up.
        EXPECT_FALSE(fd->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(fd->defaultSuffix(), "bmp");
        auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, "new");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_TRUE(save.Execute());
    EXPECT_TRUE(seen);
    EXPECT_EQ(save.FileName(), Path("new.bmp"));
}

// A name typed without an extension takes the chosen filter's, or DefaultExt when the filter
// names none; a name typed with one keeps it.
TEST_F(QtDialogTest, TheSaveDialogGivesANameTheExtensionOfTheFilterChosen) {
    struct Case {
        const char* Filter;
        const char* Typed;
        const char* Saved;
    };
    // "two" becomes two.png although DefaultExt is bmp, so the filter wins. For "three", bmp is
    // both the filter's first pattern and DefaultExt. "four.bmp" stays as typed under the PNG
    // filter.
    const Case cases[] = {
        {"Bitmaps", "one", "one.bmp"},
        {"PNG images", "two", "two.png"},
        {"All pictures", "three", "three.bmp"},
        {"PNG images", "four.bmp", "four.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        // A new dialog for each case, so no name or filter choice is left from the one before.
        TSaveDialog save(Application);
        save.SetFilter("All pictures (*.bmp;*.png)|*.bmp;*.png|Bitmaps (*.bmp)|*.bmp|"
                       "PNG images (*.png)|*.png");
        save.SetDefaultExt("bmp");
        save.SetInitialDir(dir.path().toStdString());
        DialogDriver driver(c.Typed, c.Filter);
        EXPECT_TRUE(save.Execute());
        EXPECT_EQ(save.FileName(), Path(c.Saved));
    }
}

} // namespace
