/*
 * Makes palettes and fonts from filled-in records, reads them back through their handles and
 * deletes them. The counters of live objects and refused deletes are judged by their change since
 * a reading taken earlier in the same test, so what ran before does not matter. Handles are
 * deleted by the test that made them, which brings those counts back to where they began.
 */
#include "platform/graphics/Gdi.h"

#include "platform/graphics/detail/GdiAccounting.h"

#include <gtest/gtest.h>

using namespace ximage3;

namespace {

// All 256 entries are filled whatever the count, so 0 and 257 give records that are wrong only in
// palNumEntries. Entry 7 is (7, 248, 3), the blue halved and rounded down.
LOGPALETTE Ramp(std::uint16_t count) {
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = count;
    for (int i = 0; i < 256; ++i)
        lp.palPalEntry[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 0};
    return lp;
}

TEST(Gdi, PaletteKeepsItsEntriesAndIsCounted) {
    const int before = GdiLiveObjects(GdiKind::Palette);
    LOGPALETTE lp = Ramp(256);
    HPALETTE p = CreatePalette(&lp);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GdiLiveObjects(GdiKind::Palette), before + 1);

    PALETTEENTRY entries[256];
    ASSERT_EQ(GetPaletteEntries(p, 0, 256, entries), 256u);
    EXPECT_EQ(entries[7].peRed, 7);
    EXPECT_EQ(entries[7].peGreen, 248);
    EXPECT_EQ(entries[7].peBlue, 3);
    // Only entries 250 to 255 are left, so 6 are copied of the 10 asked for.
    EXPECT_EQ(GetPaletteEntries(p, 250, 10, entries), 6u);

    std::uint16_t count = 0;
    EXPECT_EQ(GetObject(p, sizeof count, &count), 2);
    EXPECT_EQ(count, 256);

    EXPECT_TRUE(DeleteObject(p));
    EXPECT_EQ(GdiLiveObjects(GdiKind::Palette), before);
}

TEST(Gdi, BadPaletteRecordsGiveNoHandle) {
    LOGPALETTE empty = Ramp(0), tooMany = Ramp(257);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    EXPECT_EQ(CreatePalette(&empty), nullptr);
    EXPECT_EQ(CreatePalette(&tooMany), nullptr);
}

TEST(Gdi, DeadHandlesAreRefusedAndCounted) {
    LOGPALETTE lp = Ramp(16);
    HPALETTE p = CreatePalette(&lp);
    ASSERT_TRUE(DeleteObject(p));
    // Read after the first, valid delete, so that the difference below comes from the second
    // alone.
    const int invalid = GdiInvalidDeletes();
    EXPECT_FALSE(DeleteObject(p)); // deleted twice
    EXPECT_EQ(GdiInvalidDeletes(), invalid + 1);
    PALETTEENTRY e[1];
    EXPECT_EQ(GetPaletteEntries(p, 0, 1, e), 0u);
    LOGFONT lf{};
    EXPECT_EQ(GetObject(p, sizeof lf, &lf), 0);
}

TEST(Gdi, FontRecordRoundTripsWholeAndTruncated) {
    LOGFONT lf{};
    lf.lfHeight = -20;
    lf.lfEscapement = 450;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "DejaVu Sans");
    const int before = GdiLiveObjects(GdiKind::Font);
    HFONT f = CreateFontIndirect(&lf);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GdiLiveObjects(GdiKind::Font), before + 1);

    LOGFONT back{};
    // Five 4-byte numbers, eight single bytes and 32 characters of face name: 20 + 8 + 32 = 60.
    EXPECT_EQ(GetObject(f, sizeof back, &back), 60);
    EXPECT_EQ(back.lfHeight, -20);
    EXPECT_EQ(back.lfEscapement, 450);
    EXPECT_EQ(back.lfOutPrecision, 7);
    EXPECT_STREQ(back.lfFaceName, "DejaVu Sans");

    LOGFONT part{};
    EXPECT_EQ(GetObject(f, 8, &part), 8); // only lfHeight and lfWidth
    EXPECT_EQ(part.lfHeight, -20);
    EXPECT_EQ(part.lfEscapement, 0);

    EXPECT_TRUE(DeleteObject(f));
    EXPECT_EQ(GdiLiveObjects(GdiKind::Font), before);
}

TEST(Gdi, InjectedFailureHitsOnlyTheNextCreation) {
    LOGFONT lf{};
    GdiFailNextCreation(GdiKind::Font);
    EXPECT_EQ(CreateFontIndirect(&lf), nullptr);
    HFONT f = CreateFontIndirect(&lf);
    EXPECT_NE(f, nullptr);
    DeleteObject(f);
}

} // namespace
