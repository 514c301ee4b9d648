// What the showcase's error box says of a failed open or save.
#include "ShowcaseFixture.h"

using namespace showcase_test;

namespace {

// What the error box says of a failed open or save, from the exception's fields.
TEST(ShowcaseErrors, NameTheFileTheCauseAndWhetherTheExistingFileWasKept) {
    struct Case {
        const char* What;
        std::function<void()> Throw;
        bool Saving;
        std::string Message;
        std::string FileName;
    };
    const Case cases[] = {
        {"a file that cannot be opened",
         [] { throw EFOpenError("holiday.jpg", "Permission denied"); }, false,
         "Cannot open file holiday.jpg: Permission denied", "holiday.jpg"},
        {"no cause known", [] { throw EFOpenError("holiday.jpg"); }, false,
         "Cannot open file holiday.jpg", "holiday.jpg"},
        {"no format reads it",
         [] {
             EInvalidGraphic e("no registered format recognises the file's first bytes");
             e.Message = "Unknown picture format: holiday.xcf";
             throw e;
         },
         false,
         "Cannot open file holiday.xcf: not a picture this program reads (" +
             RegisteredFormatNames() + ")",
         "holiday.xcf"},
        {"a broken bitmap", [] { throw EInvalidGraphic("height zero"); }, false,
         "Cannot open file broken.bmp: Bitmap image is not valid (height zero)", "broken.bmp"},
        {"a broken picture whose message names it",
         [] {
             throw EInvalidGraphic("broken.png is not a valid PNG picture: CRC error", "CRC error",
                                   "broken.png");
         },
         false, "broken.png is not a valid PNG picture: CRC error", "broken.png"},
        {"a folder without write permission",
         [] { throw EFCreateError("pictures/new.png", "Permission denied", true); }, true,
         "Cannot save pictures/new.png: Permission denied. The existing file was kept",
         "pictures/new.png"},
        {"a new file that cannot be created",
         [] { throw EFCreateError("pictures/new.png", "Permission denied", false); }, true,
         "Cannot save pictures/new.png: Permission denied", "pictures/new.png"},
        {"a full disk", [] { throw EWriteError("new.png", "No space left on device", true); }, true,
         "Cannot save new.png: No space left on device. The existing file was kept", "new.png"},
        {"a failed write of unknown cause", [] { throw EWriteError(); }, true,
         "Cannot save new.png: the file could not be written whole", "new.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            try {
                c.Throw();
            } catch (...) {
                if (c.Saving) RethrowSaveError(c.FileName);
                RethrowOpenError(c.FileName);
            }
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.Message);
        }
    }
    // Not a file's fault: it goes on as it was.
    try {
        try {
            throw EOutOfResources();
        } catch (...) {
            RethrowOpenError("x.bmp");
        }
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message, EOutOfResources().Message);
    }
}

} // namespace

namespace {

// The formats named in an error go by their descriptions' names, a name of two words whole and
// a description of two formats as both; a description that is no name by its extension.
TEST(ShowcaseErrors, FormatsAreNamedByTheirDescriptions) {
    RegisterPictureFormats();
    TPicture::RegisterFileFormat<WatchedPattern>("pxl", "PATTERN XL images");
    TPicture::RegisterFileFormat<WatchedPattern>("pab", "PAT and TERN images");
    TPicture::RegisterFileFormat<WatchedPattern>("woven", "woven cloth");
    const std::string names = RegisteredFormatNames();
    TPicture::UnregisterFileFormat("pxl");
    TPicture::UnregisterFileFormat("pab");
    TPicture::UnregisterFileFormat("woven");
    EXPECT_NE(names.find(", PATTERN XL, PAT, TERN, WOVEN"), std::string::npos) << names;
}

} // namespace
