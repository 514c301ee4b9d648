/*
 * Builds the table of small bitmap cases that the tests run over, and reads single pixels back out
 * of a decoded image. Each case pairs a layout, from which the file bytes are built, with the
 * values a decoder must find in it. Layout and With make the input half, Indexed and Direct join
 * it to the expected half, and MakeGoodFiles collects the results in a vector that GoodFiles keeps
 * for the whole run. Data bytes stand in file order but expected rows in display order, so the two
 * run in opposite directions unless the height is negative. StoredValue counts rows from the
 * bottom, so a caller walking the expected rows has to turn the row number round.
 */
#include "tests/bmp/GoodFiles.h"

using namespace ximage3;

namespace bmptest {
namespace {

using V = std::vector<std::uint8_t>;

constexpr std::uint32_t kNoMasks[4] = {0, 0, 0, 0};

// Sets just the fields that every case gives. The colour count, the masks and the gap keep the
// defaults of FileLayout, and a case that needs one of them goes through With. A negative height
// asks for a top-down file.
FileLayout Layout(std::uint32_t headerSize, std::int32_t width, std::int32_t height,
                  std::uint16_t bpp, std::uint32_t compression, std::vector<bmp::Rgbq> colors,
                  V data) {
    FileLayout s;
    s.headerSize = headerSize;
    s.width = width;
    s.height = height;
    s.bitsPerPixel = bpp;
    s.compression = compression;
    s.colors = std::move(colors);
    s.data = std::move(data);
    return s;
}

// Takes the layout by value, so the change works on a copy of its own and a case can be written as
// one expression.
template <class F>
FileLayout With(FileLayout s, F change) {
    change(s);
    return s;
}

// For pixels that are palette indexes: the expected masks are all zero.
GoodFile Indexed(std::string name, FileLayout layout, std::uint16_t bpp, bool topDown,
                 std::vector<std::vector<std::uint64_t>> top) {
    // Aggregate initialisation goes by position, so this list must follow the member order of
    // GoodFile. The last member, skipsPixels, is left out and stays false.
    GoodFile g{std::move(name), std::move(layout), bpp, topDown, {}, std::move(top)};
    std::copy(std::begin(kNoMasks), std::end(kNoMasks), g.masks);
    return g;
}

// For pixels that hold their colour themselves. Masks come in the order red, green, blue, alpha,
// and at most four may be given, since they are copied into an array of four without a check.
GoodFile Direct(std::string name, FileLayout layout, std::uint16_t bpp, bool topDown,
                std::initializer_list<std::uint32_t> masks,
                std::vector<std::vector<std::uint64_t>> top) {
    GoodFile g{std::move(name), std::move(layout), bpp, topDown, {}, std::move(top)};
    // The zeros go in first and the given masks over them: three masks leave alpha at 0, and an
    // empty list, as for 24 and 64 bits, leaves all four at 0.
    std::copy(std::begin(kNoMasks), std::end(kNoMasks), g.masks);
    std::copy(masks.begin(), masks.end(), g.masks);
    return g;
}

std::vector<GoodFile> MakeGoodFiles() {
    // The two colours differ in every one of their first three components, so a mix-up of indexes
    // 0 and 1 shows in any channel.
    const std::vector<bmp::Rgbq> two = {{0x10, 0x20, 0x30, 0}, {0xF0, 0xE0, 0xD0, 0}};
    std::vector<GoodFile> g;

    // 1 bit: the bits after the last pixel and the padding bytes hold garbage in the file.
    g.push_back(
        Indexed("bpp1_bottom_up",
                Layout(40, 10, 2, 1, 0, two, V{0xB3, 0x7F, 0xAA, 0xBB, 0x0F, 0xBF, 0xCC, 0xDD}), 1,
                false, {{0, 0, 0, 0, 1, 1, 1, 1, 1, 0}, {1, 0, 1, 1, 0, 0, 1, 1, 0, 1}}));
    // 0xBF is 1011 1111: its top three bits give 1, 0, 1 and the other five are filler. 0x5F gives
    // 0, 1, 0 in the same way. With the height at -2 the first stored row is also the first
    // expected one.
    g.push_back(Indexed("bpp1_top_down",
                        Layout(40, 3, -2, 1, 0, Table(2), V{0xBF, 0, 0, 0, 0x5F, 0x11, 0x22, 0x33}),
                        1, true, {{1, 0, 1}, {0, 1, 0}}));
    g.push_back(
        Indexed("bpp1_core", Layout(12, 3, 1, 1, 0, two, V{0x40, 0, 0, 0}), 1, false, {{0, 1, 0}}));

    // 2 bits (Windows CE): four pixels a byte, the first in the top bits.
    g.push_back(
        Indexed("bpp2_bottom_up",
                Layout(40, 5, 2, 2, 0, Table(4), V{0x1B, 0x7F, 0xAA, 0xBB, 0xF2, 0x95, 0, 0}), 2,
                false, {{3, 3, 0, 2, 2}, {0, 1, 2, 3, 1}}));
    // 0x90 is 10 01 00 00 in pairs of bits, so the row reads 2, 1, 0; 0x08 gives 0, 0, 2. The
    // largest index, 2, is the last of the three entries.
    g.push_back(Indexed("bpp2_top_down_short_table",
                        With(Layout(40, 3, -2, 2, 0, Table(3), V{0x90, 0, 0, 0, 0x08, 0, 0, 0}),
                             [](FileLayout& s) { s.colorsUsed = 3; }),
                        2, true, {{2, 1, 0}, {0, 0, 2}}));

    // 4 bits.
    g.push_back(Indexed("bpp4_bottom_up",
                        Layout(40, 3, 2, 4, 0, Table(16), V{0x12, 0x3F, 0, 0, 0xAB, 0xCD, 0, 0}), 4,
                        false, {{10, 11, 12}, {1, 2, 3}}));
    // The byte 0x05 holds the indexes 0 and 5, and 5 lies past the three entries of the table. The
    // file still counts as good, and the index is expected as stored, not clamped.
    g.push_back(Indexed("bpp4_short_table",
                        With(Layout(40, 2, 1, 4, 0, Table(3), V{0x05, 0, 0, 0}),
                             [](FileLayout& s) { s.colorsUsed = 3; }),
                        4, false, {{0, 5}}));

    // 8 bits.
    g.push_back(Indexed("bpp8_bottom_up",
                        Layout(40, 3, 2, 8, 0, Table(256), V{1, 2, 3, 0xEE, 4, 5, 6, 0xEE}), 8,
                        false, {{4, 5, 6}, {1, 2, 3}}));
    // Rows are padded to a multiple of four bytes, so two pixels take two bytes and two zeros.
    g.push_back(
        Indexed("bpp8_top_down",
                Layout(40, 2, -3, 8, 0, Table(256), V{7, 8, 0, 0, 9, 10, 0, 0, 11, 12, 0, 0}), 8,
                true, {{7, 8}, {9, 10}, {11, 12}}));
    // Indexes 4 and 200 lie past the four entries and must come through unchanged, beside 3, the
    // last one with an entry.
    g.push_back(Indexed("bpp8_short_table",
                        With(Layout(40, 4, 1, 8, 0, Table(4), V{0, 3, 4, 200}),
                             [](FileLayout& s) { s.colorsUsed = 4; }),
                        8, false, {{0, 3, 4, 200}}));
    g.push_back(Indexed("bpp8_core",
                        Layout(12, 2, 2, 8, 0, Table(256), V{0x10, 0x20, 0, 0, 0x30, 0x40, 0, 0}),
                        8, false, {{0x30, 0x40}, {0x10, 0x20}}));
    g.push_back(Indexed("bpp8_v4", Layout(108, 1, 2, 8, 0, Table(256), V{5, 0, 0, 0, 250, 0, 0, 0}),
                        8, false, {{250}, {5}}));
    g.push_back(Indexed("bpp8_v5",
                        With(Layout(124, 2, 1, 8, 0, Table(2), V{1, 0, 0, 0}),
                             [](FileLayout& s) { s.colorsUsed = 2; }),
                        8, false, {{1, 0}}));
    // The parentheses matter: V(6, 9) is six bytes of value 9, while braces would give the two
    // bytes 6 and 9. The expected 42 differs from the filler, so a pixel read from the gap would
    // be noticed.
    g.push_back(Indexed("bpp8_gap_before_data",
                        With(Layout(40, 1, 1, 8, 0, Table(256), V{42, 0, 0, 0}),
                             [](FileLayout& s) { s.gap = V(6, 9); }),
                        8, false, {{42}}));
    g.push_back(Indexed("bpp8_one_pixel",
                        With(Layout(40, 1, 1, 8, 0, Table(1), V{0, 0, 0, 0}),
                             [](FileLayout& s) { s.colorsUsed = 1; }),
                        8, false, {{0}}));

    // A header counting 300 colours with a table of 300: the first 256 are the palette.
    g.push_back(Indexed("bpp8_count_300",
                        With(Layout(40, 3, 1, 8, 0, Table(300), V{0, 255, 7, 0}),
                             [](FileLayout& s) { s.colorsUsed = 300; }),
                        8, false, {{0, 255, 7}}));

    // OS/2 2.x headers: 64 bytes, and short forms that end after one of their fields; what
    // they leave out is zero (no compression, no image size, the whole colour table).
    g.push_back(Indexed("os2v2_bpp8",
                        Layout(64, 2, 2, 8, 0, Table(256), V{1, 2, 0, 0, 254, 255, 0, 0}), 8, false,
                        {{254, 255}, {1, 2}}));
    g.push_back(Indexed("os2v2_16_bpp8", Layout(16, 3, 1, 8, 0, Table(256), V{9, 200, 255, 0}), 8,
                        false, {{9, 200, 255}}));
    g.push_back(Indexed("os2v2_16_bpp1", Layout(16, 3, 1, 1, 0, two, V{0xA0, 0, 0, 0}), 1, false,
                        {{1, 0, 1}}));
    g.push_back(Indexed("os2v2_24_bpp4", Layout(24, 3, 1, 4, 0, Table(16), V{0x1F, 0x30, 0, 0}), 4,
                        false, {{1, 15, 3}}));
    g.push_back(Indexed("os2v2_36_short_table",
                        With(Layout(36, 2, 1, 8, 0, Table(3), V{2, 1, 0, 0}),
                             [](FileLayout& s) { s.colorsUsed = 3; }),
                        8, false, {{2, 1}}));
    // The stream starts at the bottom row: 04 21 is four pixels of 0x21, 00 00 ends the line, 02
    // 07 and 02 08 fill the row above, and 00 01 ends the bitmap. The expected rows therefore
    // start with 7, 7, 8, 8.
    g.push_back(Indexed("os2v2_20_rle8",
                        Layout(20, 4, 2, 8, 1, Table(256),
                               V{0x04, 0x21, 0x00, 0x00, 0x02, 0x07, 0x02, 0x08, 0x00, 0x01}),
                        8, false, {{7, 7, 8, 8}, {0x21, 0x21, 0x21, 0x21}}));
    // The run 03 5A writes three pixels by taking the nibbles in turn: 5, 10, 5.
    g.push_back(Indexed("os2v2_rle4", Layout(64, 3, 1, 4, 2, Table(16), V{0x03, 0x5A, 0x00, 0x01}),
                        4, false, {{5, 10, 5}}));
    g.push_back(Direct("os2v2_48_bpp24", Layout(48, 2, 1, 24, 0, {}, V{1, 2, 3, 4, 5, 6, 0, 0}), 24,
                       false, {}, {{0x030201, 0x060504}}));

    // RLE8: runs, a literal with its pad byte, end of line, deltas, pixels never reached.
    g.push_back(Indexed("rle8_runs_literal_delta",
                        Layout(40, 6, 3, 8, 1, Table(256),
                               V{0x03, 0x11, 0x00, 0x03, 0x21, 0x22, 0x23, 0x00, 0x00, 0x00,
                                 0x00, 0x02, 0x02, 0x00, 0x02, 0x33, 0x00, 0x00, 0x01, 0x44,
                                 0x00, 0x02, 0x03, 0x00, 0x02, 0x55, 0x00, 0x01}),
                        8, false,
                        {{0x44, 0, 0, 0, 0x55, 0x55},
                         {0, 0, 0x33, 0x33, 0, 0},
                         {0x11, 0x11, 0x11, 0x21, 0x22, 0x23}}));
    // Marks the file pushed last, so it has to stay directly after that push. In the top row, 01
    // 44 leaves the column at 1, the delta 03 00 moves it to 4, and 02 55 fills columns 4 and 5;
    // columns 1 to 3 are never written and are expected as 0.
    g.back().skipsPixels = true;
    // After 02 07 the column is 2, past the end of the row. The delta 00 01 goes up one row and
    // keeps that column, then the end of line moves to column 0 of the third row, where 01 09
    // writes its pixel. The middle row stays empty.
    g.push_back(
        Indexed("rle8_delta_up",
                Layout(40, 2, 3, 8, 1, Table(256),
                       V{0x02, 0x07, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x01, 0x09, 0x00, 0x01}),
                8, false, {{9, 0}, {0, 0}, {7, 7}}));
    g.back().skipsPixels = true;
    // The end of line moves above the only row before 00 01 ends the bitmap. Since no pixel is
    // written there, the file is still valid.
    g.push_back(Indexed("rle8_end_of_line_on_last_row",
                        Layout(40, 2, 1, 8, 1, Table(256), V{0x02, 0x05, 0x00, 0x00, 0x00, 0x01}),
                        8, false, {{5, 5}}));

    // RLE4: runs alternate the two nibbles; literals are padded to 16 bits.
    g.push_back(Indexed("rle4_runs_literal",
                        Layout(40, 5, 2, 4, 2, Table(16),
                               V{0x05, 0x12, 0x00, 0x00, 0x00, 0x03, 0xAB, 0xC0, 0x02, 0x7F, 0x00,
                                 0x00, 0x00, 0x01}),
                        4, false, {{10, 11, 12, 7, 15}, {1, 2, 1, 2, 1}}));
    // Five nibbles take three bytes, 12 34 50, and one pad byte makes them four. A decoder that
    // forgot the pad would read 00 01 next, the end of the bitmap, and lose the last pixel, 14.
    g.push_back(Indexed("rle4_odd_literal",
                        Layout(40, 6, 1, 4, 2, Table(16),
                               V{0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x01, 0xE0, 0x00, 0x01}),
                        4, false, {{1, 2, 3, 4, 5, 14}}));

    // RLE24 (OS/2 2.x): a run is a count and a blue, green, red triple; literals are padded
    // to 16 bits.
    g.push_back(
        Direct("os2v2_rle24",
               Layout(64, 3, 2, 24, 4, {}, V{0x03, 1,  2,  3,  0x00, 0x00, 0x00, 0x03, 10,   11,
                                             12,   20, 21, 22, 30,   31,   32,   0x00, 0x00, 0x01}),
               24, false, {}, {{0x0C0B0A, 0x161514, 0x201F1E}, {0x030201, 0x030201, 0x030201}}));
    // The delta 01 01 moves to column 1 of the upper row, where a run of one writes blue 5, green
    // 6, red 7. With the first byte lowest that is 0x070605.
    g.push_back(
        Direct("os2v2_rle24_delta",
               Layout(64, 3, 2, 24, 4, {}, V{0x00, 0x02, 0x01, 0x01, 0x01, 5, 6, 7, 0x00, 0x01}),
               24, false, {}, {{0, 0x070605, 0}, {0, 0, 0}}));
    g.back().skipsPixels = true;

    // 16 bits: the unused top bit of 5-5-5 is kept as stored.
    g.push_back(
        Direct("bpp16_rgb555",
               Layout(40, 3, 1, 16, 0, {}, V{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x80, 0xAB, 0xCD}), 16,
               false, {0x7C00, 0x03E0, 0x001F}, {{0x7C00, 0x03E0, 0x801F}}));
    g.push_back(Direct("bpp16_rgb555_top_down",
                       Layout(40, 1, -2, 16, 0, {}, V{0x00, 0x7C, 0, 0, 0x1F, 0x00, 0, 0}), 16,
                       true, {0x7C00, 0x03E0, 0x001F}, {{0x7C00}, {0x001F}}));
    g.push_back(
        Direct("bpp16_bitfields565",
               With(Layout(40, 2, 2, 16, 3, {}, V{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}),
                    [](FileLayout& s) {
                        s.masks = {0xF800, 0x07E0, 0x001F};
                    }),
               16, false, {0xF800, 0x07E0, 0x001F}, {{0x001F, 0xFFFF}, {0xF800, 0x07E0}}));
    g.push_back(Direct("bpp16_v2_565",
                       With(Layout(52, 1, 1, 16, 3, {}, V{0x34, 0x12, 0, 0}),
                            [](FileLayout& s) {
                                s.masks = {0xF800, 0x07E0, 0x001F};
                            }),
                       16, false, {0xF800, 0x07E0, 0x001F}, {{0x1234}}));
    // The five colours are there only to be passed over: the pixel is a direct colour and is
    // expected as in the case before.
    g.push_back(Direct("bpp16_bitfields_unused_table",
                       With(Layout(40, 1, 1, 16, 3, Table(5), V{0x34, 0x12, 0, 0}),
                            [](FileLayout& s) {
                                s.masks = {0xF800, 0x07E0, 0x001F};
                                s.colorsUsed = 5;
                            }),
                       16, false, {0xF800, 0x07E0, 0x001F}, {{0x1234}}));
    // 0xF123 splits into alpha 15, red 1, green 2 and blue 3. The next case has the same pixels
    // and masks with another header size and compression, so both ways of giving an alpha mask
    // must decode alike.
    g.push_back(Direct("bpp16_v3_4444",
                       With(Layout(56, 2, 1, 16, 3, {}, V{0x23, 0xF1, 0xBC, 0x0A}),
                            [](FileLayout& s) {
                                s.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
                            }),
                       16, false, {0x0F00, 0x00F0, 0x000F, 0xF000}, {{0xF123, 0x0ABC}}));

    // Alpha bit fields: four masks after a 40-byte header.
    g.push_back(Direct("bpp16_alpha_bitfields_4444",
                       With(Layout(40, 2, 1, 16, 6, {}, V{0x23, 0xF1, 0xBC, 0x0A}),
                            [](FileLayout& s) {
                                s.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
                            }),
                       16, false, {0x0F00, 0x00F0, 0x000F, 0xF000}, {{0xF123, 0x0ABC}}));

    // 24 bits.
    g.push_back(
        Direct("bpp24_bottom_up",
               Layout(40, 3, 2, 24, 0, {}, V{1,    2, 3, 4, 5,    6, 7, 8, 9,    0xAA, 0xAA, 0xAA,
                                             0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xAA, 0xAA, 0xAA}),
               24, false, {}, {{0xFF, 0xFF00, 0xFF0000}, {0x030201, 0x060504, 0x090807}}));
    // Each row is one pixel of three bytes and one byte of padding; 11 22 33 becomes 0x332211.
    g.push_back(Direct("bpp24_top_down",
                       Layout(40, 1, -2, 24, 0, {}, V{0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0}),
                       24, true, {}, {{0x332211}, {0x665544}}));
    g.push_back(Direct("bpp24_core", Layout(12, 1, 1, 24, 0, {}, V{0x10, 0x20, 0x30, 0}), 24, false,
                       {}, {{0x302010}}));
    g.push_back(Direct("bpp24_with_unused_table",
                       With(Layout(40, 1, 1, 24, 0, Table(2), V{1, 2, 3, 0}),
                            [](FileLayout& s) { s.colorsUsed = 2; }),
                       24, false, {}, {{0x030201}}));
    // A table of any length may stand beside direct colours; it is skipped.
    g.push_back(Direct("bpp24_unused_table_300",
                       With(Layout(40, 2, 1, 24, 0, Table(300), V{1, 2, 3, 4, 5, 6, 0, 0}),
                            [](FileLayout& s) { s.colorsUsed = 300; }),
                       24, false, {}, {{0x030201, 0x060504}}));

    // 32 bits.
    g.push_back(Direct("bpp32_rgb", Layout(40, 2, 1, 32, 0, {}, V{1, 2, 3, 4, 5, 6, 7, 8}), 32,
                       false, {0xFF0000, 0xFF00, 0xFF}, {{0x04030201, 0x08070605}}));
    // The layout sets no masks, yet the usual ones are expected. The top byte, 6, is covered by no
    // mask but stays in the stored value.
    g.push_back(Direct("bpp32_unused_table_300",
                       With(Layout(40, 1, 1, 32, 0, Table(300), V{9, 8, 7, 6}),
                            [](FileLayout& s) { s.colorsUsed = 300; }),
                       32, false, {0xFF0000, 0xFF00, 0xFF}, {{0x06070809}}));
    // Red has the lowest byte here, the reverse of the default order: 0x302010 means red 0x10,
    // green 0x20, blue 0x30.
    g.push_back(
        Direct("bpp32_bitfields_bgr",
               With(Layout(40, 1, 2, 32, 3, {}, V{0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0}),
                    [](FileLayout& s) {
                        s.masks = {0xFF, 0xFF00, 0xFF0000};
                    }),
               32, false, {0xFF, 0xFF00, 0xFF0000}, {{0x605040}, {0x302010}}));
    g.push_back(
        Direct("bpp32_v5_alpha",
               With(Layout(124, 2, 1, 32, 3, {}, V{0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66, 0xFF}),
                    [](FileLayout& s) {
                        s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
                    }),
               32, false, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {{0x80332211, 0xFF665544}}));
    // Alpha bit fields after a 52-byte header, which holds three masks: the alpha mask follows.
    g.push_back(Direct("bpp32_v2_alpha_bitfields",
                       With(Layout(52, 1, 1, 32, 6, {}, V{0x11, 0x22, 0x33, 0x80}),
                            [](FileLayout& s) {
                                s.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
                            }),
                       32, false, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {{0x80332211}}));
    // Same pixel bytes as the case before, with the red and blue masks exchanged. The stored value
    // is therefore equal and only the masks tell the two apart: red is 0x33 here and 0x11 there.
    g.push_back(Direct("bpp32_v4_alpha_bitfields",
                       With(Layout(108, 1, 1, 32, 6, {}, V{0x11, 0x22, 0x33, 0x80}),
                            [](FileLayout& s) {
                                s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
                            }),
                       32, false, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {{0x80332211}}));
    // With compression 0 the masks in the header do not count. They claim red in the low byte,
    // which would make red 1; the expected masks make it 3.
    g.push_back(Direct("bpp32_v4_rgb_ignores_header_masks",
                       With(Layout(108, 1, 1, 32, 0, {}, V{1, 2, 3, 0}),
                            [](FileLayout& s) {
                                s.masks = {0xFF, 0xFF00, 0xFF0000, 0};
                            }),
                       32, false, {0xFF0000, 0xFF00, 0xFF}, {{0x030201}}));

    // 64 bits: blue, green, red, alpha as signed 16-bit words, 8192 for 1.0.
    g.push_back(Direct("bpp64",
                       Layout(40, 2, 1, 64, 0, {},
                              V{0x00, 0x00, 0x00, 0x20, 0x00, 0x10, 0x00, 0x20,   //
                                0x00, 0xE0, 0x00, 0x40, 0x00, 0x08, 0x00, 0x10}), //
                       64, false, {}, {{0x2000'1000'2000'0000, 0x1000'0800'4000'E000}}));
    // A row is one pixel of eight bytes and needs no padding. The first holds 0x2000 in the red
    // and alpha words, opaque full red; the second holds it in blue and alpha.
    g.push_back(Direct("bpp64_top_down_v5",
                       Layout(124, 1, -2, 64, 0, {},
                              V{0, 0, 0, 0, 0, 0x20, 0, 0x20, 0, 0x20, 0, 0, 0, 0, 0, 0x20}),
                       64, true, {}, {{0x2000'2000'0000'0000}, {0x2000'0000'0000'2000}}));
    return g;
}

} // namespace

// The table is built at the first call and lives until the program ends, so references to its
// cases stay valid and callers depend on no order of initialisation between source files.
const std::vector<GoodFile>& GoodFiles() {
    static const std::vector<GoodFile> files = MakeGoodFiles();
    return files;
}

// Nothing is checked: x and row must lie inside the image. Row 0 is the start of the pixel bytes
// whichever way the file was stored.
std::uint64_t StoredValue(const bmp::BmpImage& image, std::int32_t x, std::int32_t row) {
    const std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(row) * image.stride;
    const std::size_t ux = static_cast<std::size_t>(x);
    switch (image.bitsPerPixel) {
    case 1:
        // The first pixel is in the top bit: x = 9 reads byte 1 shifted by 6. The shift binds
        // tighter than the &, so no parentheses are needed.
        return p[ux / 8] >> (7 - ux % 8) & 1;
    case 2:
        // x = 2 shifts by 2, so 0x1B, which is 00 01 10 11, gives 2.
        return p[ux / 4] >> (6 - 2 * (ux % 4)) & 3;
    case 4:
        // Even columns are in the high nibble: 0x1F holds 1, then 15.
        return ux % 2 == 0 ? p[ux / 2] >> 4 : p[ux / 2] & 0x0F;
    case 8:
        return p[ux];
    default:
        break;
    }
    // Two, three, four or eight bytes for the depths that get here.
    const std::size_t bytes = image.bitsPerPixel / 8;
    std::uint64_t v = 0;
    // Putting the value together byte by byte makes it the same on a host of any byte order and
    // needs no alignment. Each byte is widened before its shift, because the shift reaches 56 for
    // 64-bit pixels, more than an int can take.
    for (std::size_t i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(p[ux * bytes + i]) << (8 * i);
    return v;
}

} // namespace bmptest
