/*
 * Checks the two steps by which a TXImage3 gets its colours. LoadPalette asks for a file in a
 * dialog, keeps its name in PalFile and copies its bytes into PalData; AssignPalette(i) then turns
 * PalData into the entries of LogPals[i] and a palette handle for Bmps[i]. Neither step triggers
 * the other, so the AssignPalette tests fill PalData by hand and need no dialog. PalData holds 256
 * records of four bytes: red, green, blue and one that is ignored.
 */
#include "GraphicsTestSupport.h"
#include "WindowTestSupport.h"
#include "ximage3/ximage3.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

using namespace ximage3;

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and removes it afterwards. The process id in its name keeps test
// programs that run at the same time apart.
class PaletteFiles : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("palette-test-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = (dir / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anyone opens the returned path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Runs LoadPalette with the dialog answered as given; returns what the dialog showed.
    SeenDialog Load(TXImage3& x, std::optional<std::string> answer) {
        // Must be made before LoadPalette, which does not return until the dialog is closed: the
        // driver's timer fires inside the dialog's event loop and answers it. It must also outlive
        // the call, since the timer's callback uses it.
        DialogDriver driver(std::move(answer));
        x.LoadPalette();
        EXPECT_TRUE(driver.seen().has_value()) << "no dialog was shown";
        return driver.seen().value_or(SeenDialog{});
    }
};

// Counts upwards from first and wraps after 255: Bytes(10, 200) is 200 to 209, while Bytes(1024,
// 3) passes 255 and goes on at 0.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 0) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST_F(PaletteFiles, FirstDialogShowsTitleFilterAndColor1) {
    TXImage3 x(nullptr);
    SeenDialog seen = Load(x, std::nullopt);
    EXPECT_EQ(seen.title, "Open Palette File");
    EXPECT_EQ(seen.prefilled, "color1.pal");
    ASSERT_EQ(seen.filters.size(), 1);
    EXPECT_TRUE(seen.filters[0].startsWith("Palette files (*.pal)"));
    EXPECT_TRUE(seen.filters[0].contains("*.PAL"));
}

TEST_F(PaletteFiles, CancelChangesNothing) {
    TXImage3 x(nullptr);
    x.PalData[5] = 99;
    const int components = x.ComponentCount();
    Load(x, std::nullopt);
    EXPECT_TRUE(x.PalFile.empty());
    EXPECT_EQ(x.PalData[5], 99);
    EXPECT_EQ(x.ComponentCount(), components); // the dialog was destroyed
}

TEST_F(PaletteFiles, ReadsTheFileByteForByteWhateverItsLength) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t replaced; // leading bytes of PalData that come from the file
    } cases[] = {
        {"full.pal", Bytes(1024, 3), 1024},
        {"short.pal", Bytes(10, 200), 10},
        {"long.pal", Bytes(2000, 1), 1024},
        {"empty.pal", {}, 0},
        // Line ends and the old end-of-file character arrive as they are.
        {"controls.pal", {13, 10, 26, 13, 26, 10, 0, 255}, 8},
    };
    for (const Case& c : cases) {
        TXImage3 x(nullptr);
        // The filler shows how far the file reached: after short.pal, bytes 0 to 9 are 200 to 209
        // and bytes 10 to 1023 are still 0xEE.
        std::fill(std::begin(x.PalData), std::end(x.PalData), 0xEE);
        const std::string path = Write(c.name, c.bytes);
        Load(x, path);
        EXPECT_EQ(x.PalFile, path);
        for (std::size_t i = 0; i < 1024; ++i)
            ASSERT_EQ(x.PalData[i], i < c.replaced ? c.bytes[i] : 0xEE) << c.name << " byte " << i;
    }
}

TEST_F(PaletteFiles, MissingFileChangesOnlyPalFileWhichPrefillsTheNextDialog) {
    TXImage3 x(nullptr);
    x.PalData[0] = 17;
    const std::string missing = (dir / "nowhere.pal").string();
    Load(x, missing);
    // The name is kept once the dialog is accepted, whether or not the file can be read.
    EXPECT_EQ(x.PalFile, missing);
    EXPECT_EQ(x.PalData[0], 17);
    SeenDialog next = Load(x, std::nullopt);
    // Only the file name is compared, so the dialog is free to show it with or without its folder.
    EXPECT_EQ(fs::path(next.prefilled).filename(), "nowhere.pal");
    EXPECT_EQ(x.PalFile, missing); // the cancel kept it
}

TEST(AssignPalette, BeforeAnyLoadEveryEntryIsBlack) {
    TXImage3 x(nullptr);
    x.ResizeBmp(0, 8, 2);
    x.AssignPalette(0);
    for (const PALETTEENTRY& e : x.LogPals[0]->palPalEntry)
        ASSERT_TRUE(e.peRed == 0 && e.peGreen == 0 && e.peBlue == 0 && e.peFlags == 0);
    for (TColor c : x.Bmps[0]->PaletteColors()) ASSERT_EQ(c, clBlack);
}

TEST(AssignPalette, TakesRedGreenBlueAndIgnoresTheFourthByte) {
    TXImage3 x(nullptr);
    for (int i = 0; i < 256; ++i) {
        // Each channel follows its own formula, so swapped channels show up. Record 200 gives red
        // 200, green 55 and blue 66.
        x.PalData[4 * i] = std::uint8_t(i);
        x.PalData[4 * i + 1] = std::uint8_t(255 - i);
        x.PalData[4 * i + 2] = std::uint8_t(i / 3);
        x.PalData[4 * i + 3] = std::uint8_t(0xA0 + i);
    }
    x.PalData[20] = 255, x.PalData[21] = 0, x.PalData[22] = 0, x.PalData[23] = 77; // record 5
    x.AssignPalette(1);
    const auto first = x.Bmps[1]->PaletteColors();
    EXPECT_EQ(first[5], clRed);
    const PALETTEENTRY& e5 = x.LogPals[1]->palPalEntry[5];
    EXPECT_EQ(e5.peRed, 255);
    EXPECT_EQ(e5.peGreen, 0);
    EXPECT_EQ(e5.peBlue, 0);
    EXPECT_EQ(e5.peFlags, 0);
    EXPECT_EQ(first[200], RGB(200, 55, 66));

    // Only the ignored bytes change before the second call, so the colours must equal the first
    // result exactly.
    for (int i = 0; i < 256; ++i) x.PalData[4 * i + 3] = 0;
    x.AssignPalette(1);
    EXPECT_EQ(x.Bmps[1]->PaletteColors(), first);
    for (const PALETTEENTRY& e : x.LogPals[1]->palPalEntry) ASSERT_EQ(e.peFlags, 0);
}

TEST(AssignPalette, EachCallMakesAHandleAndTheBitmapReleasesThePrevious) {
    const LiveCounts start;
    {
        TXImage3 x(nullptr);
        // Counted after construction, because each bitmap already has a palette by then; the
        // replacements must leave this number as it is.
        const int withSet = GdiLiveObjects(GdiKind::Palette);
        x.AssignPalette(2);
        HPALETTE first = x.Bmps[2]->Palette();
        x.AssignPalette(2);
        HPALETTE second = x.Bmps[2]->Palette();
        EXPECT_NE(second, nullptr);
        EXPECT_NE(first, nullptr);
        // A new handle each time, not the first one handed over again.
        EXPECT_NE(second, first);
        EXPECT_EQ(GdiLiveObjects(GdiKind::Palette), withSet); // one made, one released each time
    }
    EXPECT_EQ(LiveCounts{}, start);
}

TEST(AssignPalette, ResizeBmpAfterwardsRebuildsTheTableAndKeepsThePicture) {
    TXImage3 x(nullptr);
    x.ResizeBmp(0, 16, 6);
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 16; ++k) x.RowTables[0][r][k] = std::uint8_t(16 * r + k);
    // A new palette may affect the bitmap's pixel memory, so the table is used again only after
    // the ResizeBmp that follows.
    x.AssignPalette(0);
    x.ResizeBmp(0, 16, 6);
    TBitmap* b = x.Bmps[0];
    EXPECT_EQ(b->Width(), 16);
    EXPECT_EQ(b->Height(), 6);
    EXPECT_EQ(x.RowTables[0][0], b->PixelMemory());
    // The values run from 0 to 16 * 5 + 15 = 95, so each of the 96 bytes is different and a moved
    // row or column is noticed.
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 16; ++k) ASSERT_EQ(x.RowTables[0][r][k], 16 * r + k) << r << "," << k;
}

} // namespace
