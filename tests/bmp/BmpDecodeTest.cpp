// The reader on crafted files: every accepted format with its exact pixels, and one bad file
// per fault, each refused with "Bitmap image is not valid" and the reason for that fault,
// without a large allocation.
#include "platform/bmp/BmpImage.h"
#include "tests/bmp/AllocationProbe.h"
#include "tests/bmp/GoodFiles.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>

using namespace ximage3;

namespace {

using bmp::BmpImage;
using bmp::DecodeBmp;
using bmp::DecodeLimits;
using bmptest::Build;
using bmptest::FileLayout;
using bmptest::GoodFile;
using bmptest::GoodFiles;
using bmptest::StoredValue;
using bmptest::Table;
using V = std::vector<std::uint8_t>;

// Returns the name unchanged, so a good file's name must already be a legal GoogleTest parameter
// name: no spaces or punctuation, not empty, and unique within the suite.
std::string CaseName(const std::string& name) {
    return name;
}

// ---------------------------------------------------------------------------------------------
// Good files.

class GoodFileTest : public testing::TestWithParam<GoodFile> {};

// Builds the file from its layout, decodes it and compares with the expected pixels listed in
// display order. The size and stride checks are ASSERTs because the loops below index the pixel
// buffer by them: going on after a mismatch could read outside it.
TEST_P(GoodFileTest, DecodesToTheStoredPixels) {
    const GoodFile& g = GetParam();
    const BmpImage image = DecodeBmp(Build(g.layout));

    // The expected size comes from the pixel table itself, not from the layout, so a top-down file
    // with a negative header height still compares with a positive one. The table needs at least
    // one row, since the next line reads top[0].
    const std::int32_t height = static_cast<std::int32_t>(g.top.size());
    const std::int32_t width = static_cast<std::int32_t>(g.top[0].size());
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.bitsPerPixel, g.bitsPerPixel);
    EXPECT_EQ(image.topDown, g.topDown);
    // Rows are rounded up to whole 32-bit words. Three pixels at 24 bits are 72 bits: (72 + 31) /
    // 32 = 3 words, so 12 bytes for 9 bytes of colour.
    ASSERT_EQ(image.stride, (static_cast<std::uint32_t>(width) * g.bitsPerPixel + 31) / 32 * 4);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.stride) * height);

    // For a height of 2, displayed row 0 is memory row 1 and displayed row 1 is memory row 0. The
    // same flip applies to top-down files, so the decoder must bring both orders into one
    // bottom-up layout; topDown just records how the file had them.
    for (std::int32_t r = 0; r < height; ++r) {
        const std::int32_t row = height - 1 - r; // the top row is the last in memory
        for (std::int32_t x = 0; x < width; ++x) {
            // Compares the raw stored value, a palette index or the packed colour bits, so a wrong
            // palette or mask cannot hide or cause a failure here. Those have their own tests
            // below.
            EXPECT_EQ(StoredValue(image, x, row), g.top[r][x])
                << "pixel " << x << " of displayed row " << r << " (row " << row
                << " from the bottom)";
        }
    }
}

// Padding in the file may hold anything, but the decoded rows must be zero after the last pixel.
// Two images with the same pixels then have the same bytes, which the whole-buffer comparisons
// further down rely on.
TEST_P(GoodFileTest, ClearsEveryBitAfterTheLastPixelOfARow) {
    const GoodFile& g = GetParam();
    const BmpImage image = DecodeBmp(Build(g.layout));
    // Counted in bits, not bytes, because a row below 8 bits per pixel can end inside a byte.
    // Three 1-bit pixels use bits 0 to 2, so the loop checks bits 3 to 31 of a 4-byte row.
    const std::size_t usedBits = static_cast<std::size_t>(image.width) * image.bitsPerPixel;
    for (std::int32_t row = 0; row < image.height; ++row) {
        const std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(row) * image.stride;
        for (std::size_t bit = usedBits; bit < image.stride * 8u; ++bit) {
            // Bit 0 is the highest bit of the first byte, the order in which pixels are packed.
            // For bit 3 the shift is 7 - 3 = 4, which picks the value 0x10 of byte 0.
            ASSERT_EQ(p[bit / 8] >> (7 - bit % 8) & 1, 0) << "row " << row << " bit " << bit;
        }
    }
}

TEST_P(GoodFileTest, KeepsTheColourTableAndFillsTheRestWithBlack) {
    const GoodFile& g = GetParam();
    const BmpImage image = DecodeBmp(Build(g.layout));
    // Above 8 bits a pixel holds its colour directly, so the result has no palette even if the
    // file carried a colour table. The remaining checks concern indexed pictures.
    if (g.bitsPerPixel > 8) {
        EXPECT_TRUE(image.colors.empty());
        return;
    }
    // The palette always has the full 2^bits entries, 16 at 4 bits and 256 at 8, however few the
    // file has. Any index a pixel can hold is then a valid position in it.
    ASSERT_EQ(image.colors.size(), 1u << g.bitsPerPixel);
    // A longer table than the bit count's range gives only its first entries.
    ASSERT_EQ(image.colorsInFile, std::min(g.layout.colors.size(), image.colors.size()));
    for (std::size_t i = 0; i < image.colors.size(); ++i) {
        // Entries past the file's own table must equal a value-initialised Rgbq, so the filler is
        // a fixed value and not leftover memory.
        const bmp::Rgbq expected = i < g.layout.colors.size() ? g.layout.colors[i] : bmp::Rgbq{};
        EXPECT_EQ(image.colors[i], expected) << "colour " << i;
    }
    // An index beyond the file's table shows black.
    for (std::int32_t row = 0; row < image.height; ++row) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::uint32_t index = StoredValue(image, x, row);
            // Indexes the file's table covers are skipped; their colours were compared above. The
            // remaining ones must come out as opaque black, with alpha 255, when looked up through
            // ColorAt.
            if (index < g.layout.colors.size()) continue;
            EXPECT_EQ(bmp::ColorAt(image, x, row), (bmp::Rgba{0, 0, 0, 255}))
                << "pixel " << x << " of row " << row << " has index " << index;
        }
    }
}

// The expected masks are listed in the order red, green, blue, alpha. They are checked for each
// good format, including those whose file states no masks.
TEST_P(GoodFileTest, SetsTheMasks) {
    const GoodFile& g = GetParam();
    const BmpImage image = DecodeBmp(Build(g.layout));
    EXPECT_EQ(image.redMask, g.masks[0]);
    EXPECT_EQ(image.greenMask, g.masks[1]);
    EXPECT_EQ(image.blueMask, g.masks[2]);
    EXPECT_EQ(image.alphaMask, g.masks[3]);
}

// A file cut anywhere before its end lacks pixel data or the RLE end code.
TEST_P(GoodFileTest, RefusesEveryShorterPrefix) {
    const V file = Build(GetParam().layout);
    // Tries every length from 0 up to one byte short of the whole, so the cut falls inside each
    // header field, table entry and pixel row in turn. A good file must therefore end with its
    // last needed byte: with spare bytes after it, the longest prefixes would still decode and
    // this test would fail.
    for (std::size_t n = 0; n < file.size(); ++n) {
        const V prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(DecodeBmp(prefix), EInvalidGraphic) << "prefix of " << n << " bytes";
    }
}

// Each test above runs once per good file. A format added to GoodFiles() is covered by all of them
// without changes here.
INSTANTIATE_TEST_SUITE_P(Formats, GoodFileTest, testing::ValuesIn(GoodFiles()),
                         [](const testing::TestParamInfo<GoodFile>& info) {
                             return CaseName(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Bad files.

struct BadFile {
    // Becomes the test's name, so it must be unique in the table and made of letters, digits and
    // underscores.
    std::string name;
    V file;
    // Compared as a substring, so an entry can give just the fixed part of a reason, or a part
    // with the exact numbers where those matter.
    std::string reason; // part of EInvalidGraphic::Reason
    // Left out by most entries, which then run under the default caps. Entries that set it either
    // lift the caps, to reach a later check, or lower one so that a tiny file exceeds it.
    DecodeLimits limits{};
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of BadFile. Without it a failure would print the parameter as raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

// Wide limits: only the file's own consistency stops these.
constexpr DecodeLimits kNoCap{INT32_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX};

// The valid file that most bad ones are derived from by changing one thing. Each row is two index
// bytes and two bytes of padding: the bottom row is 1, 2 and the top row 3, 4. The table is full,
// so a case that changes the bit count usually has to replace or clear it too.
FileLayout Good8() {
    FileLayout s;
    s.width = 2;
    s.height = 2;
    s.bitsPerPixel = 8;
    s.colors = Table(256);
    s.data = V{1, 2, 0, 0, 3, 4, 0, 0};
    return s;
}

// A 4 × 2 picture whose data is the given RLE8 stream. A byte pair is a count and an index; a zero
// count introduces a code: 0 ends the line, 1 ends the bitmap, 2 moves by the next two bytes, and
// 3 or more is a literal run of that many pixels, padded to an even length. So {5, 1} runs one
// pixel past the row, and {0, 2, 0, 3} moves up three rows in a picture of two.
FileLayout Rle8(V stream) {
    FileLayout s = Good8();
    s.width = 4;
    s.compression = 1;
    s.data = std::move(stream);
    return s;
}

// A 3 × 1 picture whose stream packs two indexes into each data byte. The run {3, 0x12} gives
// pixels 1, 2, 1 and fills the row, while {4, 0x12} goes one pixel too far. With a single row, any
// upward move leaves the picture.
FileLayout Rle4(V stream) {
    FileLayout s = Good8();
    s.width = 3;
    s.height = 1;
    s.bitsPerPixel = 4;
    s.compression = 2;
    s.colors = Table(16);
    s.data = std::move(stream);
    return s;
}

// With a 40-byte header the masks follow the header as separate values, 12 bytes for three;
// headers of 52 and 56 bytes have fields for them inside. The size passed here thus decides which
// way the masks are read.
FileLayout Bits16(std::vector<std::uint32_t> masks, std::uint32_t headerSize = 40) {
    FileLayout s;
    s.headerSize = headerSize;
    s.bitsPerPixel = 16;
    s.compression = 3;
    s.masks = std::move(masks);
    // The pixel values do not matter, since the files built on this are refused for their masks or
    // for being cut before the data.
    s.data = V{0, 0, 0, 0};
    return s;
}

// The default of 56 bytes is the header size with room for an alpha mask, which the alpha cases
// need. The bit count is overwritten after Bits16 has set 16.
FileLayout Bits32(std::vector<std::uint32_t> masks, std::uint32_t headerSize = 56) {
    FileLayout s = Bits16(std::move(masks), headerSize);
    s.bitsPerPixel = 32;
    return s;
}

// RLE24 in an OS/2 2.x header.
FileLayout Rle24(V stream) {
    FileLayout s;
    // The header size gives compression 4 its meaning: RLE24 in a 64-byte OS/2 header, an embedded
    // JPEG in a Windows one. Each run carries three colour bytes, so {3, 1, 2, 3} is three pixels
    // of one colour, one too many for this width of 2.
    s.headerSize = 64;
    s.width = 2;
    s.bitsPerPixel = 24;
    s.compression = 4;
    s.data = std::move(stream);
    return s;
}

// The first bytes of a PNG file: its signature and the length of its first chunk.
const V kPngStart = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};

// A Windows file whose pixel data is a JPEG (4) or PNG (5) file, bit count 0.
FileLayout Embedded(std::uint32_t compression, V file) {
    FileLayout s;
    s.width = 2;
    s.height = 2;
    // A bit count of 0 is accepted with compression 4 or 5, where the embedded file states its
    // own. The same header with compression 0 is one of the bad files.
    s.bitsPerPixel = 0;
    s.compression = compression;
    s.data = std::move(file);
    return s;
}

// A header claiming width × height at bpp bits with a few bytes of pixel data.
FileLayout Claim(std::int32_t width, std::int32_t height, std::uint16_t bpp = 8) {
    // Keeps the 8 data bytes of Good8 whatever size is claimed, so a claim that passes the caps
    // still fails for lack of pixel data.
    FileLayout s = Good8();
    s.width = width;
    s.height = height;
    s.bitsPerPixel = bpp;
    // The table has to fit the bit count, or the file could be refused for its table before the
    // check under test is reached. Above 8 bits it is dropped, at 1 bit it shrinks to two entries;
    // a caller using another small bit count sets its own.
    if (bpp > 8) s.colors.clear();
    if (bpp == 1) s.colors = Table(2);
    return s;
}

// Takes the layout by value and returns the changed copy, so shared bases such as core and os2
// below stay as they are from one entry to the next.
template <class F>
FileLayout With(FileLayout s, F change) {
    change(s);
    return s;
}

// Keeps the first n bytes. n must not exceed the file's size, since nothing here checks it and the
// range would run past the end of the vector.
V Cut(const V& file, std::size_t n) {
    return V(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<BadFile> BadFiles() {
    // Has a 14-byte file header, a 40-byte info header, a table of 256 × 4 bytes and 8 data bytes,
    // 1086 in all. The cuts below follow from that: 13 is one byte short of the file header, 16
    // leaves half of the header size field, 44 leaves 30 of the 40 header bytes, and 154 leaves 25
    // of the 256 table entries.
    const V good8 = Build(Good8());
    FileLayout core = Good8();
    // A 12-byte header has 16-bit sizes, no compression field and no colour count, and its table
    // entries are 3 bytes long. A table of 255 entries puts the pixels 3 bytes before the end of
    // the 256 entries the reader must assume.
    core.headerSize = 12;
    FileLayout os2 = Good8();
    os2.headerSize = 64;
    FileLayout os2Short = Good8();
    // The shortest OS/2 2.x form ends after the bit count, so compression and colour count take
    // their defaults.
    os2Short.headerSize = 16;

    // Each entry should have one fault, or be stopped by the intended check before any other. Some
    // therefore also fix the order of the checks: 32768 × 32768 at 8 bits exceeds both the pixel
    // cap and the byte cap and must report the pixels, while 16384 × 8193 at 32 bits has
    // 134,234,112 pixels, under the pixel cap, and must report its 536,936,448 bytes. 13377 ×
    // 13378 is 178,957,506 pixels, just over the limit, and 13376 × 13376 is just under it.
    std::vector<BadFile> t = {
        {"empty", {}, "empty file"},
        {"signature_BA", Build(With(Good8(), [](FileLayout& s) { s.signature = "BA"; })),
         "wrong signature"},
        {"signature_lower_case", Build(With(Good8(), [](FileLayout& s) { s.signature = "bm"; })),
         "wrong signature"},
        {"signature_only_B", V{'B'}, "truncated file header"},
        {"truncated_file_header", Cut(good8, 13), "truncated file header"},
        {"truncated_header_size", Cut(good8, 16), "truncated info header"},
        {"truncated_info_header", Cut(good8, 14 + 30), "truncated info header"},
        {"truncated_core_header", Cut(Build(core), 14 + 8), "truncated info header"},
        {"truncated_os2v2_header", Cut(Build(os2), 14 + 40), "truncated info header"},
        {"truncated_os2v2_16_header", Cut(Build(os2Short), 14 + 12), "truncated info header"},
        {"header_size_0", Build(With(Good8(), [](FileLayout& s) { s.headerSize = 0; })),
         "unsupported info header size"},
        {"header_size_41", Build(With(Good8(), [](FileLayout& s) { s.headerSize = 41; })),
         "unsupported info header size"},
        {"header_size_13", Build(With(Good8(), [](FileLayout& s) { s.headerSize = 13; })),
         "unsupported info header size"},
        {"header_size_15", Build(With(Good8(), [](FileLayout& s) { s.headerSize = 15; })),
         "unsupported info header size"},
        // OS/2 2.x short forms end after a field: 18 and 62 bytes cut one in two.
        {"header_size_18", Build(With(Good8(), [](FileLayout& s) { s.headerSize = 18; })),
         "unsupported info header size"},
        {"header_size_62", Build(With(Good8(), [](FileLayout& s) { s.headerSize = 62; })),
         "unsupported info header size"},
        {"header_size_65", Build(With(Good8(), [](FileLayout& s) { s.headerSize = 65; })),
         "unsupported info header size"},
        {"header_size_huge", Build(With(Good8(), [](FileLayout& s) { s.headerSize = 0xFFFFFFF0; })),
         "unsupported info header size"},
        {"truncated_bit_fields", Cut(Build(Bits16({0x7C00, 0x3E0, 0x1F})), 14 + 40 + 8),
         "truncated bit fields"},
        {"truncated_colour_table", Cut(good8, 14 + 40 + 100), "truncated colour table"},
        {"truncated_core_colour_table", Cut(Build(core), 14 + 12 + 100), "truncated colour table"},
        {"truncated_os2v2_16_colour_table", Cut(Build(os2Short), 14 + 16 + 100),
         "truncated colour table"},
        // A core header's table always has 2^bpp entries.
        {"core_short_table", Build(With(core, [](FileLayout& s) { s.colors = Table(255); })),
         "data offset inside"},
        // A 16-byte OS/2 header gives no colour count: the table has 2^bpp entries.
        {"os2v2_16_short_table",
         Build(With(os2Short, [](FileLayout& s) { s.colors = Table(255); })), "data offset inside"},
        {"truncated_pixel_data", Cut(good8, good8.size() - 1), "truncated pixel data"},
        {"truncated_pixel_data_24",
         Build(With(Claim(3, 2, 24), [](FileLayout& s) { s.data = V(23, 0); })),
         "truncated pixel data"},
        {"data_offset_before_headers",
         Build(With(Good8(), [](FileLayout& s) { s.dataOffset = 20; })), "data offset inside"},
        {"data_offset_inside_table",
         Build(With(Good8(), [](FileLayout& s) { s.dataOffset = 14 + 40 + 400; })),
         "data offset inside"},
        {"data_offset_inside_bit_fields",
         Build(With(Bits16({0x7C00, 0x3E0, 0x1F}),
                    [](FileLayout& s) { s.dataOffset = 14 + 40 + 4; })),
         "data offset inside"},
        {"core_data_offset_before_header",
         Build(With(core, [](FileLayout& s) { s.dataOffset = 20; })), "data offset inside"},
        {"data_offset_past_end",
         Build(With(
             Good8(),
             [&](FileLayout& s) { s.dataOffset = static_cast<std::uint32_t>(good8.size() + 1); })),
         "data offset past the end"},
        {"data_offset_max", Build(With(Good8(), [](FileLayout& s) { s.dataOffset = 0xFFFFFFFF; })),
         "data offset past the end"},
        {"planes_0", Build(With(Good8(), [](FileLayout& s) { s.planes = 0; })), "planes not 1"},
        {"planes_2", Build(With(Good8(), [](FileLayout& s) { s.planes = 2; })), "planes not 1"},
        {"bit_count_0", Build(With(Good8(), [](FileLayout& s) { s.bitsPerPixel = 0; })),
         "unsupported bit count"},
        {"bit_count_3", Build(With(Good8(), [](FileLayout& s) { s.bitsPerPixel = 3; })),
         "unsupported bit count"},
        {"bit_count_7", Build(With(Good8(), [](FileLayout& s) { s.bitsPerPixel = 7; })),
         "unsupported bit count"},
        {"bit_count_48", Build(With(Good8(), [](FileLayout& s) { s.bitsPerPixel = 48; })),
         "unsupported bit count"},
        {"bit_count_65535", Build(With(Good8(), [](FileLayout& s) { s.bitsPerPixel = 65535; })),
         "unsupported bit count"},
        {"core_bit_count_16", Build(With(core, [](FileLayout& s) { s.bitsPerPixel = 16; })),
         "unsupported bit count"},
        {"core_bit_count_32", Build(With(core, [](FileLayout& s) { s.bitsPerPixel = 32; })),
         "unsupported bit count"},
        // 2 and 64 bits are Windows' only.
        {"core_bit_count_2", Build(With(core, [](FileLayout& s) { s.bitsPerPixel = 2; })),
         "unsupported bit count"},
        {"os2v2_bit_count_64",
         Build(With(os2,
                    [](FileLayout& s) {
                        s.bitsPerPixel = 64;
                        // Drops the 256-entry table inherited from Good8, which a direct-colour
                        // file does not need, so the bit count is what the reader has to object
                        // to.
                        s.colors.clear();
                    })),
         "unsupported bit count"},
        {"colour_count_5_at_2_bits",
         Build(With(Claim(1, 1, 2),
                    [](FileLayout& s) {
                        // Two bits can tell 4 colours apart, so 5 is the first count out of range.
                        // All 5 entries are really in the file; otherwise it could be refused for
                        // a truncated or overlapping table instead.
                        s.colorsUsed = 5;
                        s.colors = Table(5);
                    })),
         "over the bit count's range"},
        {"os2v2_bit_count_16",
         Build(With(os2,
                    [](FileLayout& s) {
                        // 16 bits are fine in a Windows header, as the bit field cases show, but
                        // not in an OS/2 2.x one.
                        s.bitsPerPixel = 16;
                        s.colors.clear();
                    })),
         "unsupported bit count"},
        {"os2v2_bit_count_32_bit_fields",
         Build(With(os2,
                    [](FileLayout& s) {
                        s.bitsPerPixel = 32;
                        // Compression 3 is not accepted in this header either, yet the expected
                        // reason names the bit count: that check has to come first.
                        s.compression = 3;
                        s.colors.clear();
                    })),
         "unsupported bit count"},
        // OS/2's compression 3 is Huffman coding of 1-bit pictures, 4 is RLE24.
        {"os2v2_huffman",
         Build(With(os2,
                    [](FileLayout& s) {
                        // One bit with its two-entry table is valid for OS/2, so the file passes
                        // the bit count check and is refused for its compression.
                        s.bitsPerPixel = 1;
                        s.compression = 3;
                        s.colors = Table(2);
                    })),
         "unsupported OS/2 compression"},
        {"os2v2_rle24_at_8_bits", Build(With(os2, [](FileLayout& s) { s.compression = 4; })),
         "does not fit the bit count"},
        // OS/2 has no JPEG, PNG or bit fields.
        {"os2v2_compression_5", Build(With(os2, [](FileLayout& s) { s.compression = 5; })),
         "unsupported OS/2 compression"},
        {"top_down_rle24", Build(With(Rle24(V{0, 1}), [](FileLayout& s) { s.height = -1; })),
         "top-down RLE"},
        {"os2v2_36_colour_count_17_at_4_bits",
         Build(With(Rle4(V{0, 1}),
                    [](FileLayout& s) {
                        // 36 bytes is the short form that ends right after the colour count. It
                        // shows that the count is read from a short header too: 17 is one more
                        // than 4 bits allow.
                        s.headerSize = 36;
                        s.colorsUsed = 17;
                        s.colors = Table(17);
                    })),
         "over the bit count's range"},
        // JPEG and PNG data must be such a file, whole, within the caps.
        {"jpeg_not_a_jpeg_file", Build(With(Good8(), [](FileLayout& s) { s.compression = 4; })),
         "embedded data is not a JPEG file"},
        {"png_not_a_png_file", Build(With(Good8(), [](FileLayout& s) { s.compression = 5; })),
         "embedded data is not a PNG file"},
        {"png_holding_a_jpeg_file", Build(Embedded(5, V{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10})),
         "embedded data is not a PNG file"},
        {"png_cut_inside_its_signature",
         Build(With(Embedded(5, kPngStart), [](FileLayout& s) { s.sizeImage = 4; })),
         "embedded data is not a PNG file"},
        {"png_size_past_end",
         Build(With(Embedded(5, kPngStart), [](FileLayout& s) { s.sizeImage = 100; })),
         "truncated embedded picture"},
        {"png_size_over_cap",
         Build(Embedded(5, kPngStart)),
         "embedded picture over the cap",
         {.maxFileBytes = 11}},
        {"png_top_down", Build(With(Embedded(5, kPngStart), [](FileLayout& s) { s.height = -1; })),
         "top-down JPEG or PNG"},
        {"png_claiming_over_the_pixel_cap",
         Build(With(Embedded(5, kPngStart),
                    [](FileLayout& s) {
                        // Both sides are below the dimension cap of 32768, so the product decides.
                        // An embedded picture has no pixel bytes in the result, yet its claimed
                        // size must still be refused, because whoever decodes it later would have
                        // to allocate it.
                        s.width = 30000;
                        s.height = 30000;
                    })),
         "(900,000,000) are more than the limit of 178,956,970 pixels"},
        {"bit_count_0_uncompressed",
         Build(With(Embedded(5, kPngStart), [](FileLayout& s) { s.compression = 0; })),
         "unsupported bit count"},
        // Alpha bit fields: four masks, 16 or 32 bits.
        {"truncated_alpha_bit_fields",
         Cut(Build(With(Bits16({0xF00, 0xF0, 0xF, 0xF000}),
                        [](FileLayout& s) { s.compression = 6; })),
             14 + 40 + 12),
         "truncated bit fields"},
        {"alpha_bit_fields_at_24_bits",
         Build(With(Claim(1, 1, 24),
                    [](FileLayout& s) {
                        // All four masks are given and do not overlap, so the 24-bit pixel size is
                        // the one thing wrong.
                        s.compression = 6;
                        s.masks = {0xFF0000, 0xFF00, 0xFF, 0};
                    })),
         "does not fit the bit count"},
        {"alpha_bit_fields_overlap",
         Build(With(Bits32({0xFF0000, 0xFF00, 0xFF, 0xFFFF0000}),
                    [](FileLayout& s) { s.compression = 6; })),
         "masks overlap"},
        {"bit_fields_at_64_bits",
         Build(With(Claim(1, 1, 64),
                    [](FileLayout& s) {
                        s.compression = 3;
                        // The masks are valid in themselves; 64-bit pixels do not take bit fields.
                        s.masks = {0xFF0000, 0xFF00, 0xFF};
                    })),
         "does not fit the bit count"},
        {"truncated_pixel_data_64",
         Build(With(Claim(3, 1, 64), [](FileLayout& s) { s.data = V(23, 0); })),
         "truncated pixel data"},
        {"compression_cmyk", Build(With(Good8(), [](FileLayout& s) { s.compression = 11; })),
         "unknown compression"},
        {"compression_max", Build(With(Good8(), [](FileLayout& s) { s.compression = 0xFFFFFFFF; })),
         "unknown compression"},
        {"rle8_at_4_bits",
         Build(With(Rle8(V{0, 1}),
                    [](FileLayout& s) {
                        s.bitsPerPixel = 4;
                        // The table is cut to the 16 entries that 4 bits allow, so the mismatch
                        // between RLE8 and the bit count is what gets reported.
                        s.colors = Table(16);
                    })),
         "does not fit the bit count"},
        {"rle8_at_24_bits",
         Build(With(Rle8(V{0, 1}),
                    [](FileLayout& s) {
                        s.bitsPerPixel = 24;
                        s.colors.clear();
                    })),
         "does not fit the bit count"},
        {"rle4_at_8_bits",
         Build(With(Rle4(V{0, 1}),
                    [](FileLayout& s) {
                        s.bitsPerPixel = 8;
                        // Gives 8-bit pixels their full table, the reverse of the RLE8 case above:
                        // here RLE4 is the wrong coding for a valid bit count.
                        s.colors = Table(256);
                    })),
         "does not fit the bit count"},
        {"bit_fields_at_8_bits", Build(With(Good8(), [](FileLayout& s) { s.compression = 3; })),
         "does not fit the bit count"},
        {"bit_fields_at_24_bits",
         Build(With(Claim(1, 1, 24),
                    [](FileLayout& s) {
                        s.compression = 3;
                        // Ordinary 24-bit masks, so the refusal is for combining bit fields with
                        // this bit count and not for the masks.
                        s.masks = {0xFF0000, 0xFF00, 0xFF};
                    })),
         "does not fit the bit count"},
        {"width_0", Build(Claim(0, 2)), "width not positive"},
        {"width_negative", Build(Claim(-2, 2)), "width not positive"},
        {"width_most_negative", Build(Claim(INT32_MIN, 2)), "width not positive"},
        {"height_0", Build(Claim(2, 0)), "height zero"},
        {"height_most_negative", Build(Claim(2, INT32_MIN)), "height out of range"},
        {"core_width_0", Build(With(core, [](FileLayout& s) { s.width = 0; })),
         "width not positive"},
        {"top_down_rle8", Build(With(Rle8(V{0, 1}), [](FileLayout& s) { s.height = -2; })),
         "top-down RLE"},
        {"top_down_rle4", Build(With(Rle4(V{0, 1}), [](FileLayout& s) { s.height = -1; })),
         "top-down RLE"},
        {"width_over_cap", Build(Claim(32769, 1)), "dimensions over the cap"},
        {"height_over_cap", Build(Claim(1, 32769)), "dimensions over the cap"},
        {"top_down_height_over_cap", Build(Claim(1, -32769)), "dimensions over the cap"},
        {"claim_100000_square", Build(Claim(100000, 100000)), "dimensions over the cap"},
        {"claim_100000_square_uncapped", Build(Claim(100000, 100000)), "truncated pixel data",
         kNoCap},
        // 65536 × 65536 bytes is 2^32: zero in 32-bit arithmetic.
        {"size_2_to_32", Build(Claim(65536, 65536)), "dimensions over the cap"},
        {"size_2_to_32_uncapped", Build(Claim(65536, 65536)), "truncated pixel data", kNoCap},
        {"size_2_to_32_top_down_uncapped", Build(Claim(65536, -65536)), "truncated pixel data",
         kNoCap},
        // A row of 2^31 - 1 pixels at 32 bits needs more than 32 bits; the whole picture about
        // 2^64.
        {"stride_over_32_bits_uncapped", Build(Claim(INT32_MAX, 1, 32)), "pixel data over the cap",
         kNoCap},
        {"size_near_2_to_64", Build(Claim(INT32_MAX, INT32_MAX, 32)), "dimensions over the cap"},
        {"size_near_2_to_64_1bit_uncapped", Build(Claim(INT32_MAX, INT32_MAX, 1)),
         "truncated pixel data", kNoCap},
        {"pixels_over_cap", Build(Claim(32768, 32768, 8)),
         "32768 x 32768 pixels (1,073,741,824) are more than the limit of 178,956,970 pixels"},
        {"pixels_over_cap_by_one", Build(Claim(13377, 13378, 8)), "are more than the limit"},
        {"bytes_over_cap_32bit", Build(Claim(16384, 8193, 32)),
         "need 536,936,448 bytes to read, more than the limit of 268,435,456 bytes"},
        {"within_cap_in_a_tiny_file", Build(Claim(13376, 13376, 8)), "truncated pixel data"},
        // An 8-bit picture may count more than 256 colours, but the table it states must be
        // there: these files hold 256 entries.
        {"colour_count_257", Build(With(Good8(), [](FileLayout& s) { s.colorsUsed = 257; })),
         "data offset inside"},
        {"colour_count_300_at_8_bits_overlaps_data",
         Build(With(Good8(),
                    [](FileLayout& s) {
                        s.colorsUsed = 300;
                        s.colors = Table(300);
                        // The pixels are said to start after 256 entries, at byte 1078, while the
                        // stated 300 entries end at 14 + 40 + 1200 = 1254. A reader that first
                        // clipped the count to 256 would miss the overlap.
                        s.dataOffset = 14 + 40 + 256 * 4;
                    })),
         "data offset inside"},
        {"colour_count_100000", Build(With(Good8(), [](FileLayout& s) { s.colorsUsed = 100000; })),
         "truncated colour table"},
        {"colour_count_max", Build(With(Good8(), [](FileLayout& s) { s.colorsUsed = 0xFFFFFFFF; })),
         "truncated colour table"},
        {"colour_count_300_at_24_bits",
         Build(With(Claim(1, 1, 24), [](FileLayout& s) { s.colorsUsed = 300; })),
         "truncated colour table"},
        {"colour_count_max_at_32_bits",
         Build(With(Claim(1, 1, 32), [](FileLayout& s) { s.colorsUsed = 0xFFFFFFFF; })),
         "truncated colour table"},
        {"colour_count_17_at_4_bits",
         Build(With(Rle4(V{0, 1}),
                    [](FileLayout& s) {
                        // The stream is a lone end code, which is valid, and all 17 entries are
                        // present, so the count itself is the fault.
                        s.colorsUsed = 17;
                        s.colors = Table(17);
                    })),
         "over the bit count's range"},
        {"colour_count_3_at_1_bit",
         Build(With(Claim(1, 1, 1),
                    [](FileLayout& s) {
                        s.colorsUsed = 3;
                        // One bit allows two colours; the third entry is in the file, so the table
                        // is not truncated.
                        s.colors = Table(3);
                    })),
         "over the bit count's range"},
        {"unused_table_at_24_bits_truncated",
         Build(With(Claim(1, 1, 24),
                    [](FileLayout& s) {
                        // At 24 bits the table is merely a hint and its colours are not used, but
                        // it still has to be in the file: 200 entries need 800 bytes and 4 follow
                        // the header.
                        s.colorsUsed = 200;
                        s.data = V(4, 0);
                    })),
         "truncated colour table"},
        {"unused_table_at_24_bits_overlaps_data",
         Build(With(Claim(1, 1, 24),
                    [](FileLayout& s) {
                        s.colorsUsed = 2;
                        // Twelve bytes hold the 8-byte table and one 4-byte row, so nothing is
                        // truncated. The offset on the next line points 4 bytes into that table,
                        // which is the fault.
                        s.data = V(12, 0);
                        s.dataOffset = 14 + 40 + 4;
                    })),
         "data offset inside"},
        {"mask_red_zero", Build(Bits16({0, 0x3E0, 0x1F})), "colour mask empty or not contiguous"},
        {"mask_all_zero", Build(Bits16({0, 0, 0})), "colour mask empty or not contiguous"},
        {"mask_green_not_contiguous", Build(Bits16({0x7C00, 0x0303, 0x1C})),
         "colour mask empty or not contiguous"},
        {"mask_blue_zero_v2", Build(Bits16({0xF800, 0x7E0, 0}, 52)),
         "colour mask empty or not contiguous"},
        {"masks_overlap", Build(Bits16({0x7E00, 0x3E0, 0x1F})), "masks overlap"},
        {"alpha_mask_overlaps", Build(Bits32({0xFF0000, 0xFF00, 0xFF, 0x1FF})), "masks overlap"},
        {"alpha_mask_not_contiguous", Build(Bits32({0xFF0000, 0xFF00, 0xFF, 0xF0000001})),
         "alpha mask not contiguous"},
        {"mask_beyond_16_bits", Build(Bits16({0x1F0000, 0x3E0, 0x1F})),
         "mask beyond the pixel's bits"},
        // RLE8 on a 4 × 2 picture.
        {"rle8_run_past_row", Build(Rle8(V{5, 1, 0, 1})), "RLE pixels past the end of a row"},
        {"rle8_run_after_row_end", Build(Rle8(V{4, 1, 1, 2, 0, 1})),
         "RLE pixels past the end of a row"},
        {"rle8_run_above_image", Build(Rle8(V{0, 0, 0, 0, 1, 1, 0, 1})),
         "RLE pixels above the top"},
        {"rle8_literal_past_row", Build(Rle8(V{0, 5, 1, 2, 3, 4, 5, 0, 0, 1})),
         "RLE pixels past the end of a row"},
        {"rle8_literal_above_image", Build(Rle8(V{0, 0, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1})),
         "RLE pixels above the top"},
        {"rle8_literal_truncated", Build(Rle8(V{0, 4, 1, 2})),
         "ends without an end-of-bitmap code"},
        {"rle8_literal_without_pad", Build(Rle8(V{0, 3, 1, 2, 3})),
         "ends without an end-of-bitmap code"},
        {"rle8_delta_past_row", Build(Rle8(V{0, 2, 5, 0, 0, 1})),
         "RLE delta past the end of a row"},
        {"rle8_delta_past_row_after_run", Build(Rle8(V{3, 1, 0, 2, 2, 0, 0, 1})),
         "RLE delta past the end of a row"},
        {"rle8_delta_above_image", Build(Rle8(V{0, 2, 0, 3, 0, 1})), "RLE delta above the top"},
        {"rle8_delta_truncated", Build(Rle8(V{0, 2, 1})), "ends without an end-of-bitmap code"},
        {"rle8_end_of_line_above_image", Build(Rle8(V{0, 0, 0, 0, 0, 0, 0, 1})),
         "RLE end of line above the top"},
        {"rle8_no_end_code", Build(Rle8(V{4, 1, 0, 0})), "ends without an end-of-bitmap code"},
        {"rle8_empty_stream", Build(Rle8(V{})), "ends without an end-of-bitmap code"},
        {"rle8_odd_stream", Build(Rle8(V{4, 1, 0})), "ends without an end-of-bitmap code"},
        {"rle8_end_code_beyond_size_image",
         Build(With(Rle8(V{4, 1, 0, 1}), [](FileLayout& s) { s.sizeImage = 2; })),
         "ends without an end-of-bitmap code"},
        {"rle8_size_image_past_end",
         Build(With(Rle8(V{4, 1, 0, 1}), [](FileLayout& s) { s.sizeImage = 5; })),
         "truncated pixel data"},
        // RLE4 on a 3 × 1 picture.
        {"rle4_run_past_row", Build(Rle4(V{4, 0x12, 0, 1})), "RLE pixels past the end of a row"},
        {"rle4_literal_past_row", Build(Rle4(V{0, 4, 0x12, 0x34, 0, 1})),
         "RLE pixels past the end of a row"},
        {"rle4_literal_truncated", Build(Rle4(V{0, 3, 0x12})),
         "ends without an end-of-bitmap code"},
        {"rle4_delta_above_image", Build(Rle4(V{0, 2, 0, 2, 0, 1})), "RLE delta above the top"},
        {"rle4_no_end_code", Build(Rle4(V{3, 0x12, 0, 0})), "ends without an end-of-bitmap code"},
        // RLE24 on a 2 × 1 picture.
        {"rle24_run_past_row", Build(Rle24(V{3, 1, 2, 3, 0, 1})),
         "RLE pixels past the end of a row"},
        {"rle24_run_truncated", Build(Rle24(V{2, 1, 2})), "ends without an end-of-bitmap code"},
        {"rle24_literal_past_row", Build(Rle24(V{0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1})),
         "RLE pixels past the end of a row"},
        {"rle24_literal_without_pad", Build(Rle24(V{0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9})),
         "ends without an end-of-bitmap code"},
    };
    return t;
}

class BadFileTest : public testing::TestWithParam<BadFile> {};

// Each bad file must be refused with EInvalidGraphic or a type derived from it. Any other
// exception passes through the handler and GoogleTest reports it as a failure, so a stray
// std::bad_alloc or std::length_error does not count as a refusal.
TEST_P(BadFileTest, IsRefusedForItsReason) {
    const BadFile& b = GetParam();
    try {
        (void)DecodeBmp(b.file, b.limits);
        // Reached when DecodeBmp returns normally. It records the failure and leaves the test, so
        // a file that decodes cannot pass unnoticed.
        FAIL() << "decoded a file that is not valid";
    } catch (const EInvalidGraphic& e) {
        // A picture too large says so, and how large; any other fault is the plain message.
        if (dynamic_cast<const EPictureTooLarge*>(&e))
            EXPECT_EQ(std::string(e.what()), "The picture is too large to read: " + e.Reason);
        else
            EXPECT_STREQ(e.what(), "Bitmap image is not valid");
        // Checks the cause as well as the refusal. Without this, a file stopped by an earlier
        // check than intended would still pass and its own check would go untested.
        EXPECT_NE(e.Reason.find(b.reason), std::string::npos)
            << "reason \"" << e.Reason << "\", expected \"" << b.reason << "\"";
    }
}

// The files claim up to gigabytes; what they make the reader allocate stays small (the biggest
// picture here that passes every check before the RLE stream is 4 × 2 bytes).
TEST_P(BadFileTest, AllocatesLittle) {
    // The input bytes were built along with the parameter, before the probe exists, so they do not
    // count towards the result.
    const BadFile& b = GetParam();
    std::size_t largest = 0;
    {
        // The probe lives just for the decode call. Its result is copied out before the block ends
        // and asserted after it, which keeps GoogleTest's own allocations out of the measurement.
        bmptest::AllocationProbe probe;
        // The refusal is expected and dropped, since IsRefusedForItsReason checks it. What counts
        // here is how much was allocated before the throw, which requires the size checks to come
        // before the pixel buffer.
        try {
            (void)DecodeBmp(b.file, b.limits);
        } catch (const EInvalidGraphic&) {
        }
        largest = probe.largest();
    }
    // The bound leaves room for a full colour table, 256 entries of 4 bytes or 1024 in all, and
    // for the text of the reason, but not for a buffer sized from the claimed dimensions or colour
    // counts.
    EXPECT_LE(largest, 4096u);
}

INSTANTIATE_TEST_SUITE_P(Faults, BadFileTest, testing::ValuesIn(BadFiles()),
                         [](const testing::TestParamInfo<BadFile>& info) {
                             return info.param.name;
                         });

// ---------------------------------------------------------------------------------------------
// Limits.

struct LimitCase {
    std::string name;
    FileLayout layout;
    // Set with designated initialisers, so the caps a case does not name keep their defaults.
    DecodeLimits limits;
    // Cases come in pairs, one exactly at a cap and accepted, one just beyond it and refused.
    // Together they catch a comparison that is off by one in either direction.
    bool accepted;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class LimitTest : public testing::TestWithParam<LimitCase> {};

// Checks just whether the file is accepted. The wording of the refusals is covered by the bad
// files above.
TEST_P(LimitTest, AppliesTheCapExactly) {
    const LimitCase& c = GetParam();
    const V file = Build(c.layout);
    if (c.accepted) {
        EXPECT_NO_THROW((void)DecodeBmp(file, c.limits));
    } else {
        EXPECT_THROW((void)DecodeBmp(file, c.limits), EInvalidGraphic);
    }
}

// A valid file of any claimed size made from a two-byte stream, the lone end code. Height must be
// positive, as top-down RLE is refused. Unlike uncompressed data, the stream's length says nothing
// about the picture's size, so a cap can be tested at its exact value without building a large
// file.
FileLayout Rle8Picture(std::int32_t width, std::int32_t height) {
    FileLayout s = Rle8(V{0, 1});
    s.width = width;
    s.height = height;
    return s;
}

// The two size caps count different things. Good8 has 2 × 2 = 4 pixels, but each row is padded to
// 4 bytes, so it needs 8 bytes: maxPixels turns from accepting to refusing between 4 and 3,
// maxPixelBytes between 8 and 7. At 100 × 100 the rows need no padding and both counts are 10,000.
INSTANTIATE_TEST_SUITE_P(
    Caps, LimitTest,
    testing::Values(
        // Good8 is 2 × 2 at 8 bits: 8 bytes of pixels.
        LimitCase{"width_at_cap", Good8(), {.maxDimension = 2, .maxPixelBytes = 1000}, true},
        LimitCase{"width_over_cap", Good8(), {.maxDimension = 1, .maxPixelBytes = 1000}, false},
        LimitCase{"bytes_at_cap", Good8(), {.maxDimension = 1000, .maxPixelBytes = 8}, true},
        LimitCase{"bytes_over_cap", Good8(), {.maxDimension = 1000, .maxPixelBytes = 7}, false},
        LimitCase{"pixels_at_cap", Good8(), {.maxPixels = 4}, true},
        LimitCase{"pixels_over_cap", Good8(), {.maxPixels = 3}, false},
        // An RLE stream of one end code may claim any picture; only the cap stops it.
        LimitCase{"rle_at_cap",
                  Rle8Picture(100, 100),
                  {.maxDimension = 100, .maxPixelBytes = 10000},
                  true},
        LimitCase{"rle_over_cap",
                  Rle8Picture(100, 100),
                  {.maxDimension = 100, .maxPixelBytes = 9999},
                  false},
        LimitCase{"default_width_at_cap", Rle8Picture(32768, 1), {}, true},
        LimitCase{"default_width_over_cap", Rle8Picture(32769, 1), {}, false}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(DecodeBmp, LeavesPixelsThatTheRleStreamNeverReachesAtIndexZero) {
    // 100 × 100 with only the end code: every pixel index 0, not whatever memory held.
    const BmpImage image = DecodeBmp(Build(Rle8Picture(100, 100)));
    // A width of 100 is already a multiple of 4, so there are no padding bytes and each byte
    // checked below is a pixel.
    ASSERT_EQ(image.pixels.size(), 100u * 100u);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        ASSERT_EQ(image.pixels[i], 0) << "byte " << i;
}

TEST(DecodeBmp, IgnoresWhatFollowsTheEndCode) {
    // The first run fills the bottom row with 9 and 0, 1 ends the bitmap. Reading on would meet a
    // run of four more pixels on the full row, which is an error, and at last a lone 0xFF, so the
    // file decodes just because the reader stops at the end code.
    const BmpImage image = DecodeBmp(Build(Rle8(V{4, 9, 0, 1, 4, 7, 0, 0, 0xFF})));
    // The bottom row comes first in memory. The top row, which the stream did not reach, stays at
    // index 0.
    EXPECT_EQ(image.pixels, (V{9, 9, 9, 9, 0, 0, 0, 0}));
}

// The signature TPicture tells bitmap files by: every file the reader accepts has it, and
// nothing shorter or different does.
TEST(HasBmpSignature, TellsBitmapFilesByTheirFirstTwoBytes) {
    for (const GoodFile& g : GoodFiles())
        EXPECT_TRUE(bmp::HasBmpSignature(Build(g.layout))) << g.name;
    // Two matching bytes are enough, with no header behind them. The empty and one-byte inputs
    // check that the length is tested before the bytes are read; the others check order, case and
    // each letter.
    const struct {
        V firstBytes;
        bool bitmap;
    } cases[] = {
        {{'B', 'M'}, true},  {{'B', 'M', 0, 0}, true},
        {{}, false},         {{'B'}, false},
        {{'M', 'B'}, false}, {{'b', 'm'}, false},
        {{'B', 'A'}, false}, {{0x89, 'P', 'N', 'G'}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bmp::HasBmpSignature(c.firstBytes), c.bitmap) << c.firstBytes.size() << " bytes";
}

// ---------------------------------------------------------------------------------------------
// JPEG and PNG data: the embedded file is given back whole, for a reader of its format.

TEST(DecodeBmp, GivesAnEmbeddedFileBackAsItIs) {
    // Just a signature followed by three arbitrary bytes. The reader accepts it because it looks
    // at how the data starts and does not parse the picture inside.
    const V png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
    // Likewise a JPEG start marker and the beginning of a segment, with no real picture after it.
    const V jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 9, 8};
    const struct {
        const char* name;
        FileLayout layout;
        bmp::Compression compression;
        // The exact bytes expected back. In png_shorter_than_the_rest they are the first 9 of 11,
        // because the stated size leaves the last two outside the embedded file.
        V embedded;
    } cases[] = {
        {"png", Embedded(5, png), bmp::Compression::Png, png},
        {"jpeg", Embedded(4, jpeg), bmp::Compression::Jpeg, jpeg},
        // Without a size the embedded file runs to the end; with one, bytes after it are not its.
        {"png_to_the_end", With(Embedded(5, png), [](FileLayout& s) { s.sizeImage = 0; }),
         bmp::Compression::Png, png},
        {"png_shorter_than_the_rest",
         With(Embedded(5, png), [](FileLayout& s) { s.sizeImage = 9; }), bmp::Compression::Png,
         V(png.begin(), png.begin() + 9)},
        {"jpeg_at_24_bits", With(Embedded(4, jpeg), [](FileLayout& s) { s.bitsPerPixel = 24; }),
         bmp::Compression::Jpeg, jpeg},
    };
    for (const auto& c : cases) {
        const BmpImage image = DecodeBmp(Build(c.layout));
        EXPECT_EQ(image.fileCompression, c.compression) << c.name;
        EXPECT_EQ(image.embedded, c.embedded) << c.name;
        // An embedded picture is not decoded here, so a caller must look at fileCompression before
        // using pixels; for these two kinds the buffer is empty.
        EXPECT_TRUE(image.pixels.empty()) << c.name;
        // Width and height come from the bitmap's own header, since these embedded bytes contain
        // no dimensions that could be read.
        EXPECT_EQ(image.width, 2) << c.name;
        EXPECT_EQ(image.height, 2) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The layout from the first bytes of a file: what a reader needs that puts the pixels into its
// own memory.

TEST(ReadBmpLayout, FromTheBytesBeforeThePixelsGivesWhatDecodeBmpGives) {
    for (const GoodFile& g : GoodFiles()) {
        // Adds the file's name to each failure inside the loop, which otherwise would not tell
        // which format went wrong.
        SCOPED_TRACE(g.name);
        const V file = Build(g.layout);
        // The offset is stored little-endian from byte 10. Two of its four bytes are read, so the
        // good files must keep their pixels below byte 65,536. For a 40-byte header and 256
        // colours the bytes are 0x36 and 0x04, giving 0x436 = 1078.
        const std::uint32_t dataOffset = file[10] | file[11] << 8;
        // Ends exactly where the pixels begin, so ReadBmpLayout has to manage without any pixel
        // data. The full file size is passed separately, which lets it still check that the pixels
        // are there.
        const std::span<const std::uint8_t> head(file.data(), dataOffset);
        const bmp::BmpLayout layout = bmp::ReadBmpLayout(head, file.size());
        // DecodeBmp on the whole file is the reference: the two-step route must give the same
        // layout and, below, the same pixel bytes.
        const BmpImage decoded = DecodeBmp(file);
        EXPECT_EQ(layout.dataOffset, dataOffset);
        EXPECT_EQ(layout.image.colors, decoded.colors);
        EXPECT_EQ(layout.image.stride, decoded.stride);
        EXPECT_EQ(layout.image.redMask, decoded.redMask);
        EXPECT_EQ(layout.image.alphaMask, decoded.alphaMask);
        EXPECT_EQ(layout.image.topDown, decoded.topDown);

        // The caller owns this buffer and must size it for the whole picture, stride times height,
        // because DecodeBmpPixels gets a bare pointer and no length. A byte it left alone, such as
        // row padding or pixels an RLE stream skips, would stay 0xCD and show up in the
        // comparison.
        V pixels(decoded.pixels.size(), 0xCD); // not zeroed: every byte must be written
        // Passes exactly dataSize bytes from the data offset, the part of the file that the layout
        // says holds the pixels.
        bmp::DecodeBmpPixels(layout, std::span(file).subspan(dataOffset, layout.dataSize),
                             pixels.data());
        EXPECT_EQ(pixels, decoded.pixels);
    }
}

TEST(ReadBmpLayout, RefusesToReadPastTheBytesItIsGiven) {
    // A 40-byte header with its 256-entry table; only part of the table is given.
    const V file = Build(Good8());
    // Holds both headers and 25 of the 256 table entries.
    const std::span<const std::uint8_t> head(file.data(), 14 + 40 + 100);
    try {
        (void)bmp::ReadBmpLayout(head, file.size());
        FAIL() << "read a colour table it was not given";
    } catch (const EInvalidGraphic& e) {
        // The file size passed in says that the table is complete in the file, so the fault lies
        // with the bytes handed over, not with the file. The separate reason lets a caller tell
        // that it has to supply more of them.
        EXPECT_EQ(e.Reason, "headers beyond the bytes read");
    }
    // The same bytes as the whole file are a truncated one.
    try {
        (void)bmp::ReadBmpLayout(head, head.size());
        FAIL() << "took a truncated table";
    } catch (const EInvalidGraphic& e) {
        // Here the stated size ends inside the table as well, so the file itself is at fault and
        // the reason is the one DecodeBmp gives for such a cut.
        EXPECT_EQ(e.Reason, "truncated colour table");
    }
}

} // namespace
