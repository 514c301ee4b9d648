// The picture seam: a file's format told by its content, the formats' registry and the
// dialog filter made from it, errors that keep the picture, and saving in the graphic's own
// format.
#include "platform/graphics/TPicture.h"

#include "GraphicsTestSupport.h"
#include "TestPattern.h"
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using namespace ximage3;

namespace {

// The filter while no test format is registered: an entry for all pictures, then one for the
// bitmaps. Tests compare with it to show that the registry is back to its first state.
const std::string BitmapsOnly = "All pictures (*.bmp)|*.bmp|Bitmaps (*.bmp)|*.bmp";

// Reads in binary mode, so the text compared is the file's exact bytes, line ends included.
std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PictureFiles : public FolderTest {
protected:
    // A small 24-bit bitmap file, whatever the name.
    std::string WriteBitmap(const std::string& name) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(3, 2);
        // One marked pixel at the right end of the top row, its three channels all different, so a
        // mirrored row, flipped rows or swapped channels would show after loading.
        bitmap.Canvas()->SetPixel(2, 0, RGB(10, 20, 30));
        const std::string path = (dir / name).string();
        bitmap.SaveToFile(path);
        return path;
    }
    // The pattern saves itself without going through the registry, so this works while its format
    // is not registered, which two tests rely on.
    std::string WritePattern(const std::string& name, int width, int height) {
        const std::string path = (dir / name).string();
        TestPattern(width, height).SaveToFile(path);
        return path;
    }
    std::string WriteText(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// With the test format registered after the bitmaps, and forgotten again afterwards.
class PatternPictureFiles : public PictureFiles {
protected:
    // The registry is reached through static calls and outlives the test object, so what is added
    // here stays until TearDown removes it.
    void SetUp() override {
        PictureFiles::SetUp();
        TPicture::RegisterFileFormat<TestPattern>("pattern", "Test patterns");
    }
    // Runs after a failed ASSERT too, so the format does not leak into tests that expect bitmaps
    // only. One test has already unregistered it by then, so removing an absent extension must do
    // no harm.
    void TearDown() override {
        TPicture::UnregisterFileFormat("pattern");
        PictureFiles::TearDown();
    }
};

TEST(Picture, BitmapsAreTheFormatRegisteredFirst) {
    EXPECT_EQ(GraphicFilter(), BitmapsOnly);
    TPicture picture;
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
}

TEST_F(PictureFiles, ABitmapLoadsByItsContentWhateverItsName) {
    for (const char* name : {"picture.bmp", "picture.png", "picture.BMP", "picture"}) {
        TPicture picture;
        picture.LoadFromFile(WriteBitmap(name));
        auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
        ASSERT_NE(bitmap, nullptr) << name;
        // Asking for the bitmap must hand back the graphic just loaded, not put an empty one in
        // its place.
        EXPECT_EQ(picture.Bitmap(), bitmap) << name;
        EXPECT_EQ(picture.Width(), 3);
        EXPECT_EQ(picture.Height(), 2);
        EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
        EXPECT_EQ(bitmap->Canvas()->Pixel(2, 0), RGB(10, 20, 30)) << name;
    }
}

TEST_F(PatternPictureFiles, EachFileLoadsAsTheFormatThatRecognisesIt) {
    // Names that say the other format: only the content counts.
    const std::string pattern = WritePattern("pattern.bmp", 4, 7);
    const std::string bitmap = WriteBitmap("bitmap.pattern");
    TPicture picture;
    picture.LoadFromFile(pattern);
    ASSERT_NE(dynamic_cast<TestPattern*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(picture.Height(), 7);
    // The same picture is used again, so this load must also replace a graphic of another class.
    picture.LoadFromFile(bitmap);
    EXPECT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 3);
}

TEST_F(PatternPictureFiles, RegisteredFormatsJoinTheFilterInTheirOrder) {
    EXPECT_EQ(GraphicFilter(),
              "All pictures (*.bmp;*.pattern)|*.bmp;*.pattern|Bitmaps (*.bmp)|*.bmp|"
              "Test patterns (*.pattern)|*.pattern");

    // Registered again (dot and letter case aside), a format keeps its place.
    TPicture::RegisterFileFormat<TestPattern>(".PATTERN", "Patterns");
    // The new description takes the place of the old one, and the extension is still shown in
    // small letters without its dot.
    EXPECT_EQ(GraphicFilter(),
              "All pictures (*.bmp;*.pattern)|*.bmp;*.pattern|Bitmaps (*.bmp)|*.bmp|"
              "Patterns (*.pattern)|*.pattern");

    // A second extension of the class under its description shares its entry; under another
    // description it has one of its own.
    TPicture::RegisterFileFormat<TestPattern>("pat", "Patterns");
    TPicture::RegisterFileFormat<TestPattern>("weave", "Weaves");
    // This filter has no entry for all pictures. "pat" joins the entry of "pattern" because class
    // and description both match, while "weave" has the same class but another description.
    EXPECT_EQ(GraphicFormatsFilter(), "Bitmaps (*.bmp)|*.bmp|Patterns (*.pattern;*.pat)|"
                                      "*.pattern;*.pat|Weaves (*.weave)|*.weave");
    TPicture::UnregisterFileFormat("pat");
    TPicture::UnregisterFileFormat("weave");

    // Letter case does not count when unregistering either.
    TPicture::UnregisterFileFormat("Pattern");
    EXPECT_EQ(GraphicFilter(), BitmapsOnly);
    TPicture picture;
    // The file is a sound pattern, but no registered format recognises it any more.
    EXPECT_THROW(picture.LoadFromFile(WritePattern("p", 1, 1)), EInvalidGraphic);
}

TEST_F(PatternPictureFiles, AFormatIsFoundByItsExtensionAndTheFormatsAreListedInOrder) {
    const std::vector<TPictureFileFormat> formats = TPicture::FileFormats();
    ASSERT_EQ(formats.size(), 2u);
    // std::tie compares the two fields by reference with a tuple of strings, so extension and
    // description are checked in one step.
    EXPECT_EQ(std::tie(formats[0].Extension, formats[0].Description),
              std::make_tuple(std::string("bmp"), std::string("Bitmaps")));
    EXPECT_EQ(std::tie(formats[1].Extension, formats[1].Description),
              std::make_tuple(std::string("pattern"), std::string("Test patterns")));
    struct Case {
        const char* Extension;
        bool Pattern; // else a bitmap
    };
    for (const Case& c :
         {Case{"pattern", true}, Case{".PATTERN", true}, Case{"bmp", false}, Case{"Bmp", false}}) {
        SCOPED_TRACE(c.Extension);
        const std::optional<TGraphicClass> found =
            TPicture::FindGraphicClassWithFileExt(c.Extension);
        // Stops the test here if nothing was found, since the optional is dereferenced next.
        ASSERT_TRUE(found);
        const std::unique_ptr<TGraphic> graphic = found->Create();
        EXPECT_EQ(dynamic_cast<TestPattern*>(graphic.get()) != nullptr, c.Pattern);
        // Both casts are checked, so a graphic that is neither a pattern nor a bitmap fails as
        // well.
        EXPECT_EQ(dynamic_cast<TBitmap*>(graphic.get()) != nullptr, !c.Pattern);
    }
    // "patterns" is longer than a registered extension and "bm" shorter, so a match on the
    // beginning alone would be caught. "." has nothing left once its dot is dropped.
    for (const char* unknown : {"png", "", ".", "patterns", "bm"})
        EXPECT_FALSE(TPicture::FindGraphicClassWithFileExt(unknown)) << unknown;
}

TEST_F(PatternPictureFiles, TheFormatReadingReportsItsProgressToThePicture) {
    TPicture picture;
    std::vector<std::pair<TProgressStage, int>> seen;
    TObject* sender = nullptr;
    picture.OnProgress = [&](TObject* Sender, TProgressStage stage, std::uint8_t percent, bool,
                             const TRect&, const std::string& message) {
        // Kept for a comparison after the load, when the picture holds the graphic that sent the
        // reports.
        sender = Sender;
        EXPECT_EQ(message, "Reading");
        seen.emplace_back(stage, percent);
    };
    picture.LoadFromFile(WritePattern("p.pattern", 2, 2));
    // The whole list is compared, so a missing, repeated or misplaced report fails the test.
    EXPECT_EQ(seen, (std::vector<std::pair<TProgressStage, int>>{
                        {psStarting, 0}, {psRunning, 50}, {psEnding, 100}}));
    EXPECT_EQ(sender, picture.Graphic());
}

TEST(Picture, ARegistrationWithoutAnExtensionOrAClassIsRefused) {
    const TGraphicClass pattern = GraphicClassOf<TestPattern>();
    // Each case has one thing wrong: no extension, a dot alone, no function to create the graphic,
    // or none to recognise its files.
    const struct {
        const char* extension;
        TGraphicClass graphicClass;
    } cases[] = {
        {"", pattern},
        {".", pattern},
        {"pattern", {nullptr, pattern.Recognizes}},
        {"pattern", {pattern.Create, nullptr}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(TPicture::RegisterFileFormat(c.extension, "Test patterns", c.graphicClass),
                     EInvalidGraphicOperation)
            << '"' << c.extension << '"';
    // A refused registration must leave no trace. This test has no fixture to clean up after it,
    // so an entry that slipped in would stay for later tests.
    EXPECT_EQ(GraphicFilter(), BitmapsOnly);
}

TEST_F(PictureFiles, LoadErrorsKeepThePreviousGraphic) {
    using Check = std::function<bool(const Exception&)>;
    // A cast of a pointer gives null for another exception type instead of throwing, and the
    // pointer then converts to the bool that Check returns.
    const Check openError = [](const Exception& e) { return dynamic_cast<const EFOpenError*>(&e); };
    const Check invalid = [](const Exception& e) {
        return dynamic_cast<const EInvalidGraphic*>(&e);
    };
    const std::string garbage = WriteText("garbage.bmp", "not a picture at all");
    const std::string empty = WriteText("empty.bmp", "");
    // One byte short of the two letters "BM" that begin a bitmap file, so recognition has to cope
    // with a file shorter than the mark it looks for.
    const std::string oneByte = WriteText("b.bmp", "B");
    // Starts with "BM", so it is taken for a bitmap and fails only later, in the bitmap's own
    // reading.
    const std::string brokenBitmap = WriteText("broken.bmp", "BM but nothing after");
    // A test pattern while its format is not registered.
    const std::string unregistered = WritePattern("pattern.bmp", 2, 2);
    const std::string missing = (dir / "missing.bmp").string();
    const struct {
        std::string name;
        std::string message;
        Check kind;
        // Compared only when the error is an EFOpenError; the other cases leave it at its default.
        std::string cause = {}; // of a file that cannot be opened
    } cases[] = {
        {missing, "Cannot open file " + missing, openError, "No such file or directory"},
        {dir.string(), "Cannot open file " + dir.string(), openError, "It is a folder"},
        {"/dev/null", "Cannot open file /dev/null", openError, "Not a regular file"},
        {garbage, "Unknown picture format: " + garbage, invalid},
        {empty, "Unknown picture format: " + empty, invalid},
        {oneByte, "Unknown picture format: " + oneByte, invalid},
        {unregistered, "Unknown picture format: " + unregistered, invalid},
        // Recognised as a bitmap: the bitmap's own error.
        {brokenBitmap, "Bitmap image is not valid", invalid},
    };
    TPicture picture;
    // A good 3 x 2 picture to start from. It is loaded once, before the loop, so every failed load
    // is tested against the same graphic.
    picture.LoadFromFile(WriteBitmap("before.bmp"));
    const TGraphic* before = picture.Graphic();
    for (const auto& c : cases) {
        try {
            picture.LoadFromFile(c.name);
            // Records a failure without leaving the loop, so the checks below and the remaining
            // cases still run.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.message);
            EXPECT_TRUE(c.kind(e)) << c.name;
            if (const auto* open = dynamic_cast<const EFOpenError*>(&e)) {
                EXPECT_EQ(open->Cause, c.cause) << c.name;
            }
        }
        EXPECT_EQ(picture.Graphic(), before) << c.name;
        EXPECT_EQ(picture.Width(), 3) << c.name;
    }
}

TEST_F(PatternPictureFiles, SavingWritesTheGraphicsOwnFormat) {
    // A bitmap under a name that says another format is still written as a bitmap.
    TPicture out;
    // The picture is empty, so this call makes the bitmap. The picture owns it, and the pointer is
    // good only while `out` keeps that graphic.
    TBitmap* bitmap = out.Bitmap();
    MakeGrey8(*bitmap, 4, 3);
    static_cast<std::uint8_t*>(bitmap->ScanLine(1))[2] = 99;
    const std::string bitmapFile = (dir / "grey.pattern").string();
    out.SaveToFile(bitmapFile);
    // The first two bytes settle which format was written; loading the file again checks the rest.
    EXPECT_EQ(FileText(bitmapFile).substr(0, 2), "BM");
    TPicture in;
    in.LoadFromFile(bitmapFile);
    ASSERT_NE(in.Bitmap(), nullptr);
    EXPECT_EQ(in.Bitmap()->PixelFormat(), pf8bit);
    EXPECT_EQ(in.Bitmap()->PaletteColors(), bitmap->PaletteColors());
    // The marked pixel comes back at its place and its left neighbour is still 0, so the index was
    // neither moved nor spread.
    EXPECT_EQ(IndexAtTop(*in.Bitmap(), 2, 1), 99);
    EXPECT_EQ(IndexAtTop(*in.Bitmap(), 1, 1), 0);

    // A test pattern under a bitmap's name is written as a test pattern.
    in.LoadFromFile(WritePattern("first.pattern", 6, 5));
    const std::string patternFile = (dir / "pattern.bmp").string();
    // `in` held a bitmap until the load above, so saving must follow the graphic held now, not an
    // earlier one or the file's name.
    in.SaveToFile(patternFile);
    EXPECT_EQ(FileText(patternFile), "PATTERN 6 5\n");
    TPicture again;
    again.LoadFromFile(patternFile);
    ASSERT_NE(dynamic_cast<TestPattern*>(again.Graphic()), nullptr);
    EXPECT_EQ(again.Width(), 6);
    EXPECT_EQ(again.Height(), 5);
}

TEST_F(PictureFiles, AnEmptyPictureHasNothingToSave) {
    const std::string name = (dir / "nothing.bmp").string();
    try {
        // An error of another type is not caught below and fails the test by escaping it.
        TPicture().SaveToFile(name);
        ADD_FAILURE() << "an empty picture was saved";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message, "Cannot save an empty picture");
    }
    // The refusal must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(PatternPictureFiles, BitmapReplacesAGraphicOfAnotherFormatWithAnEmptyBitmap) {
    // The members read the counters when the object is built, so this must come before the picture
    // is made. The LiveCounts{} at the end reads them afresh.
    const LiveCounts start;
    {
        TPicture picture;
        TBitmap* first = picture.Bitmap(); // an empty picture gets an empty bitmap
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(picture.Graphic(), first);
        EXPECT_TRUE(first->Empty());
        // Gives the bitmap a palette handle, so the count at the end covers handles as well as
        // pictures.
        MakeGrey8(*first, 2, 2);
        EXPECT_EQ(picture.Bitmap(), first); // a bitmap stays

        // Puts another graphic in place of the first bitmap, so `first` must not be used from here
        // on.
        picture.LoadFromFile(WritePattern("p.pattern", 3, 3));
        // The pattern is not a bitmap, so it is dropped and its size with it: the width goes from
        // 3 to 0.
        TBitmap* second = picture.Bitmap();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(picture.Graphic(), second);
        EXPECT_TRUE(second->Empty());
        EXPECT_EQ(picture.Width(), 0);
    }
    // Read after the inner block has destroyed the picture. The comparison includes refused
    // deletes, so a handle given back twice would show as well as one never given back.
    EXPECT_EQ(LiveCounts{}, start); // every graphic the picture held went with it
}

} // namespace
