/*
 * Checks the set of 8-bit bitmaps that a TXImage3 carries, from construction through resizing to
 * release, and the registration of the control. A slot i is spread over parallel arrays, Bmps[i],
 * LogPals[i] and RowTables[i], which the tests read and write directly. ResizeBmp ties them
 * together: it sizes the bitmap and refills the row table, so a table is to be read only after
 * that call. Entry 0 of a table is the bottom row as displayed and the last entry the top row.
 * Tests of ownership compare LiveCounts from before and after a scope in which the control lives
 * and dies.
 */
#include "GraphicsTestSupport.h"
#include "platform/core/ComponentRegistration.h"
#include "platform/core/Exception.h"
#include "ximage3/ximage3.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace ximage3;

namespace {

TEST(BitmapSet, OwnerOnlyConstructorMakesThreeEightBitBitmaps) {
    TXImage3 x(nullptr);
    ASSERT_EQ(x.BmpCount, 3);
    EXPECT_TRUE(x.PalFile.empty());
    // One bitmap shared by all slots would pass each check in the loop, so the pointers are
    // collected and counted afterwards.
    std::set<TBitmap*> distinct;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(x.Bmps[i], nullptr);
        distinct.insert(x.Bmps[i]);
        EXPECT_EQ(x.Bmps[i]->Width(), 0);
        EXPECT_EQ(x.Bmps[i]->Height(), 0);
        EXPECT_EQ(x.Bmps[i]->PixelFormat(), pf8bit);
        EXPECT_NE(x.Bmps[i]->Palette(), nullptr);
        EXPECT_EQ(x.LogPals[i]->palVersion, 0x300);
        EXPECT_EQ(x.LogPals[i]->palNumEntries, 256);
        EXPECT_NE(x.RowTables[i], nullptr);
    }
    EXPECT_EQ(distinct.size(), 3u);
    for (std::uint8_t b : x.PalData) ASSERT_EQ(b, 0);
}

TEST(BitmapSet, TheFormReaderFindsTheOwnerOnlyConstructor) {
    const TComponentClass* cls = FindComponentClass("TXImage3");
    ASSERT_NE(cls, nullptr);
    // Made without an owner, so the unique_ptr alone is responsible for deleting it.
    std::unique_ptr<TComponent> made(cls->Create(nullptr));
    auto* x = dynamic_cast<TXImage3*>(made.get());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->BmpCount, 3);
}

TEST(BitmapSet, CountConstructorAndTheEmptySet) {
    const LiveCounts start;
    {
        TXImage3 x(nullptr, 5);
        EXPECT_EQ(x.BmpCount, 5);
        EXPECT_NE(x.Bmps[4], nullptr);
    }
    {
        // A count of zero still gives a non-null Bmps array, so callers need no special case for
        // the pointer itself.
        TXImage3 x(nullptr, 0);
        EXPECT_EQ(x.BmpCount, 0);
        EXPECT_NE(x.Bmps, nullptr);
    }
    EXPECT_EQ(LiveCounts{}, start);
}

TEST(BitmapSet, DestroyingTheControlReleasesEverythingOnce) {
    const LiveCounts start;
    {
        TComponent owner(nullptr);
        auto* x = new TXImage3(&owner); // destroyed by its owner
        x->ResizeBmp(0, 40, 30);
        // Slot 1 takes over slot 0's picture and is then resized, so the release below also covers
        // bitmaps that have been through an assignment.
        x->Bmps[1]->Assign(x->Bmps[0]);
        x->ResizeBmp(1, 40, 30);
        // Shows that there are palettes to release; without it the final comparison could hold
        // because none had been made.
        EXPECT_GT(GdiLiveObjects(GdiKind::Palette), start.palettes);
    }
    // Each bitmap deleted its own palette; the control deleted none twice.
    EXPECT_EQ(LiveCounts{}, start);
}

// A requested size and the size the bitmap must end up with: the width goes up to a multiple of 8
// and the height to a multiple of 2, so 401 x 401 becomes 408 x 402.
struct ResizeCase {
    int width, height;
    int expectedWidth, expectedHeight;
};

TEST(ResizeBmp, AlignsTheSizeAndBuildsOneEntryPerRow) {
    const ResizeCase cases[] = {
        {400, 400, 400, 400}, {401, 401, 408, 402}, {1, 1, 8, 2}, {7, 8, 8, 8}, {16, 3, 16, 4},
    };
    for (const ResizeCase& c : cases) {
        TXImage3 x(nullptr);
        x.ResizeBmp(1, c.width, c.height);
        TBitmap* b = x.Bmps[1];
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_EQ(b->Width(), c.expectedWidth);
        ASSERT_EQ(b->Height(), c.expectedHeight);
        std::uint8_t** table = x.RowTables[1];
        // The rows form one block of width x height bytes from entry 0 on.
        EXPECT_EQ(table[0], b->PixelMemory());
        // Rows follow each other without padding, since a width that is a multiple of 8 already
        // fills whole 32-bit units. At width 408, entry 2 starts 816 bytes after entry 0.
        for (int k = 0; k < c.expectedHeight; ++k)
            ASSERT_EQ(table[k], table[0] + std::ptrdiff_t(c.expectedWidth) * k) << "entry " << k;
        EXPECT_EQ(table[c.expectedHeight - 1], b->ScanLine(0)); // the top row as displayed
    }
}

TEST(ResizeBmp, ZeroSizesLeaveNoPixelMemory) {
    TXImage3 x(nullptr);
    x.ResizeBmp(0, 0, 5);
    EXPECT_TRUE(x.Bmps[0]->Empty());
    // The height is aligned even though the width is 0: 5 becomes 6, and the table gets six
    // entries that are all null.
    EXPECT_EQ(x.Bmps[0]->Height(), 6);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(x.RowTables[0][k], nullptr);

    x.ResizeBmp(2, 9, 0);
    EXPECT_TRUE(x.Bmps[2]->Empty());
    EXPECT_EQ(x.Bmps[2]->Width(), 16);
    EXPECT_EQ(x.Bmps[2]->Height(), 0);
    EXPECT_NE(x.RowTables[2], nullptr); // a table with no entries
}

TEST(ResizeBmp, SameArgumentsKeepThePixelMemory) {
    TXImage3 x(nullptr);
    x.ResizeBmp(0, 401, 399);
    // The height 399 is aligned to 400, so the table has 400 entries to copy.
    std::vector<std::uint8_t*> before(x.RowTables[0], x.RowTables[0] + 400);
    const std::uint8_t* memory = x.Bmps[0]->PixelMemory();
    x.ResizeBmp(0, 401, 399);
    EXPECT_EQ(x.Bmps[0]->PixelMemory(), memory);
    EXPECT_EQ(std::vector<std::uint8_t*>(x.RowTables[0], x.RowTables[0] + 400), before);
}

TEST(ResizeBmp, AfterAnAssignmentTheTableLeadsIntoAPrivateCopy) {
    TXImage3 x(nullptr);
    x.ResizeBmp(2, 16, 4);
    x.RowTables[2][1][3] = 42;
    x.Bmps[0]->Assign(x.Bmps[2]);
    // The size asked for is the one the assigned picture already has, yet the call must still give
    // slot 0 pixels of its own and point its table at them.
    x.ResizeBmp(0, 16, 4);
    EXPECT_NE(x.Bmps[0]->PixelMemory(), x.Bmps[2]->PixelMemory());
    EXPECT_EQ(x.RowTables[0][0], x.Bmps[0]->PixelMemory());
    EXPECT_EQ(x.RowTables[0][1][3], 42);
    // A write through slot 0's table must not reach slot 2, which keeps its 42.
    x.RowTables[0][1][3] = 7;
    EXPECT_EQ(x.RowTables[2][1][3], 42);
}

TEST(ResizeBmp, BadArgumentsRaiseAndKeepTheTable) {
    TXImage3 x(nullptr);
    x.ResizeBmp(0, 8, 2);
    std::uint8_t** table = x.RowTables[0];
    // The valid slots are 0 to 2, so 3 and -1 lie just outside either end.
    EXPECT_THROW(x.ResizeBmp(3, 8, 2), Exception);
    EXPECT_THROW(x.ResizeBmp(-1, 8, 2), Exception);
    EXPECT_THROW(x.ResizeBmp(0, -8, 2), EInvalidGraphicOperation);
    EXPECT_THROW(x.ResizeBmp(0, 8, -2), EInvalidGraphicOperation);
    EXPECT_EQ(x.RowTables[0], table);
    EXPECT_EQ(x.Bmps[0]->Width(), 8);
}

// The width is set before the height, so a new width with a height that cannot be given is
// where a half-done call would show: the slot must keep its picture, its pixel memory and a
// table that still leads into that memory.
TEST(ResizeBmp, ARefusedSizeChangesNothing) {
    struct Case {
        const char* what;
        int width, height;
        const char* message;
    };
    const char* invalid = "Invalid image size";
    const char* noMemory = "Not enough storage is available to process this command";
    // Alignment is what pushes two of these over the limit: INT32_MAX rounded up to an even
    // height, and INT32_MAX - 3 rounded up to a multiple of 8, both give 2147483648. The 1 << 20
    // square is aligned already but needs 2^40 bytes.
    const Case cases[] = {
        {"a new width and a negative height", 24, -2, invalid},
        {"a new width and a height that leaves 32 bits once aligned", 24, INT32_MAX, invalid},
        {"a new width and a picture too large for memory", 1 << 20, 1 << 20, noMemory},
        {"a negative width", -8, 4, invalid},
        {"a width that leaves 32 bits once aligned", INT32_MAX - 3, 4, invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TXImage3 x(nullptr);
        x.ResizeBmp(0, 16, 4);
        // Fills the 64 bytes with 1 to 64, so no byte is 0 and a picture that was cleared or made
        // anew cannot pass for the old one.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 16; ++k) x.RowTables[0][r][k] = std::uint8_t(16 * r + k + 1);
        const std::uint8_t* memory = x.Bmps[0]->PixelMemory();
        std::uint8_t** table = x.RowTables[0];
        // Counted after the first, successful resize, so that the comparison covers the refused
        // call alone.
        const LiveCounts before;
        try {
            x.ResizeBmp(0, c.width, c.height);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.message);
        }
        EXPECT_EQ(LiveCounts{}, before) << "what the call made was not all given back";
        TBitmap* b = x.Bmps[0];
        EXPECT_EQ(b->Width(), 16);
        EXPECT_EQ(b->Height(), 4);
        // These two stop the test on failure, because the loop below reads through the table and
        // would otherwise follow pointers into the wrong memory.
        ASSERT_EQ(b->PixelMemory(), memory);
        ASSERT_EQ(x.RowTables[0], table);
        for (int r = 0; r < 4; ++r) {
            ASSERT_EQ(table[r], b->PixelMemory() + 16 * r);
            for (int k = 0; k < 16; ++k) ASSERT_EQ(table[r][k], 16 * r + k + 1) << r << "," << k;
        }
    }
}

TEST(Register, PutsTheControlOnTheSamplesPage) {
    EXPECT_THROW(
        {
            try {
                Ximage3::Register();
            } catch (const EComponentError& e) {
                EXPECT_EQ(e.Message, "Invalid component registration");
                // Thrown on so that EXPECT_THROW sees the exception too; the inner catch is there
                // only to check the message.
                throw;
            }
        },
        EComponentError);

    std::string page;
    std::vector<std::string> names;
    // Stands in for the form designer and records what Register hands over. The call above had to
    // come first, as it expects the error raised while no procedure is set.
    RegisterComponentsProc = [&](const std::string& p,
                                 const std::vector<TComponentClass>& classes) {
        page = p;
        for (const auto& c : classes) names.push_back(c.Name);
    };
    Ximage3::Register();
    // The lambda holds references to page and names, so it must not stay installed once this test
    // returns.
    RegisterComponentsProc = nullptr;
    EXPECT_EQ(page, "Samples");
    EXPECT_EQ(names, std::vector<std::string>{"TXImage3"});
}

} // namespace
