// WebP pictures: still files by libwebp's encoders, lossy and lossless, with and without alpha,
// read back as they were written; an animation's first frame; damaged and oversized files
// refused with the file's name; our writer's options as libwebp reads them.
#include "JpegWebpTestSupport.h"
#include "platform/graphics/TBitmap.h"
#include "platform/imaging/TWebPImage.h"
#include "platform/imaging/WebpCodec.h"

#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

using namespace ximage3;

namespace {

using imaging::DecodedImage;
using imaging::DecodeWebp;
using imaging::EncodeWebp;
using imaging::Layout;
using imagingtest::Bytes;
using imagingtest::ColourAt;
using imagingtest::Gradient;
using imagingtest::Near;
using imagingtest::Psnr;
using imagingtest::Text;
using imagingtest::WriteAnimation;
using imagingtest::WriteWebp;

// One set of default limits serves every decode in these tests, so the canvas cases below are
// measured against the defaults of DecodeLimits.
const imaging::DecodeLimits kLimits;

// An animated file's header claiming a canvas of width x height (the frames are not read
// before the canvas is checked).
Bytes AnimationHeader(int width, int height) {
    // Twelve bytes of RIFF header, then a VP8X chunk of 10 bytes whose flag 0x02 marks an
    // animation. The RIFF size at bytes 4 to 7 stays 0 until the length is known.
    Bytes file{'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W',  'E', 'B', 'P',
               'V', 'P', '8', 'X', 10, 0, 0, 0, 0x02, 0,   0,   0};
    // The sides are stored less one, in three bytes each, lowest first: 40000 becomes 39999 =
    // 0x9C3F, written 3F 9C 00.
    for (const int side : {width - 1, height - 1})
        file.insert(file.end(),
                    {std::uint8_t(side), std::uint8_t(side >> 8), std::uint8_t(side >> 16)});
    file.insert(file.end(), {'A', 'N', 'I', 'M', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The RIFF size leaves out the tag and the size field themselves: 12 + 18 + 14 = 44 bytes in
    // all, so 36 is written.
    const std::uint32_t riff = std::uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i) file[std::size_t(4 + i)] = std::uint8_t(riff >> (8 * i));
    return file;
}

TEST(WebpSignature, IsRiffWithTheWebpForm) {
    // The size bytes 1, 2, 3, 4 do not fit a 12-byte file, yet it must be recognized: the
    // signature is the two tags alone. One byte less cuts the second tag, and WAVE is another RIFF
    // form.
    const Bytes good{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'};
    EXPECT_TRUE(imaging::HasWebpSignature(good));
    EXPECT_TRUE(TWebPImage::Recognizes(good));
    EXPECT_FALSE(imaging::HasWebpSignature(Bytes(good.begin(), good.end() - 1)));
    EXPECT_FALSE(
        imaging::HasWebpSignature(Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'}));
}

struct StillCase {
    const char* name;
    Layout layout;
    bool lossless;
};

class WebpStill : public testing::TestWithParam<StillCase> {};

TEST_P(WebpStill, ReadsAsWrittenWithAlphaOnlyWhenItHasIt) {
    // Both sides are odd. Lossy WebP stores colour at half resolution, so the last column and row
    // have no partner to share it with.
    const DecodedImage source = Gradient(41, 23, GetParam().layout);
    const DecodedImage image = DecodeWebp(WriteWebp(source, GetParam().lossless), kLimits);
    EXPECT_EQ(image.layout, GetParam().layout);
    EXPECT_EQ(image.width, 41);
    EXPECT_EQ(image.height, 23);
    // Lossless must return the very bytes. Lossy can only be held to a likeness, here more than 30
    // dB.
    if (GetParam().lossless)
        EXPECT_EQ(image.pixels, source.pixels);
    else
        EXPECT_GT(Psnr(source, image), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Files, WebpStill,
                         testing::Values(StillCase{"lossy", Layout::Rgb24, false},
                                         StillCase{"lossyAlpha", Layout::Rgba32, false},
                                         StillCase{"lossless", Layout::Rgb24, true},
                                         StillCase{"losslessAlpha", Layout::Rgba32, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebpRead, AnAnimationGivesItsFirstFrame) {
    // The first frame is red. A later frame, or a blend of frames, would miss the tolerance of 0
    // at the centre.
    const DecodedImage image = DecodeWebp(WriteAnimation(), kLimits);
    EXPECT_EQ(image.layout, Layout::Rgba32);
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 16);
    EXPECT_TRUE(Near(ColourAt(image, 8, 8), {255, 0, 0}, 0)) << Text(ColourAt(image, 8, 8));
    // The alpha byte of pixel (8, 8): four bytes a pixel, so byte 35 of row 8.
    EXPECT_EQ(image.Row(8)[8 * 4 + 3], 255);
}

using CanvasCase = imagingtest::OversizedCase;

class WebpLimits : public testing::TestWithParam<CanvasCase> {};

TEST_P(WebpLimits, AnOversizedCanvasIsRefusedBeforeItsPixelsAreAllocated) {
    // The file is 44 bytes long whatever canvas it claims, so the refusal can rest on the claimed
    // size alone. Each case trips a different check: 100000 x 100000 is 10^10 pixels, above 2^32;
    // 40000 x 40000 is below that but too long in its sides; 100 x 40000 is small in area with one
    // side too long; 20000 x 20000 has allowed sides but 4 * 10^8 pixels.
    const Bytes file = AnimationHeader(GetParam().width, GetParam().height);
    imagingtest::ExpectRefusedUnallocated([&] { (void)DecodeWebp(file, kLimits); },
                                          GetParam().reason);
}

// libwebp itself refuses canvases of 2^32 pixels or more.
INSTANTIATE_TEST_SUITE_P(Canvases, WebpLimits,
                         testing::Values(CanvasCase{100000, 100000, "Corrupt WebP data"},
                                         CanvasCase{40000, 40000, "larger than 32768 pixels"},
                                         CanvasCase{100, 40000, "larger than 32768 pixels"},
                                         CanvasCase{20000, 20000, "more than the limit"}));

// One way of spoiling a good file. The maker is a plain function pointer, so a lambda given for it
// must capture nothing.
struct RefusedCase {
    const char* name;
    bool lossless;
    Bytes (*make)(const Bytes& good);
    const char* reason;
};

class WebpRefused : public imagingtest::PictureFileTest,
                    public testing::WithParamInterface<RefusedCase> {};

TEST_P(WebpRefused, RaisesEInvalidGraphicNamingTheFile) {
    // Each case starts from a fresh valid file, so the damage done by the maker is the one reason
    // for a refusal. The case's name becomes the file's name on disk.
    const Bytes good = WriteWebp(Gradient(64, 48, Layout::Rgb24), GetParam().lossless);
    ExpectRefused(Write(std::string(GetParam().name) + ".webp", GetParam().make(good)),
                  GetParam().reason);
}

// The sizes in the headers are left as they were and so promise about twice the bytes that remain.
Bytes Half(const Bytes& f) {
    return Bytes(f.begin(), f.begin() + long(f.size() / 2));
}

// Bytes put into the picture's chunk (VP8 or VP8L, the one after the file header) near its end,
// the RIFF's size grown to match: the chunk's own size ends it early, and its tail is left as a
// junk chunk that the decoder alone would never look at.
Bytes BytesInThePictureChunk(const Bytes& f) {
    Bytes b = f;
    // The chunk's size stands at bytes 16 to 19, lowest first. The three lower bytes are enough
    // for a payload below 16 MiB, far above what these small pictures need.
    const std::size_t size =
        std::size_t(b[16]) | std::size_t(b[17]) << 8 | std::size_t(b[18]) << 16;
    // The payload starts at byte 20, after 12 bytes of file header and 8 of chunk header. With a
    // size of 100 the insertion is at byte 118: 1 and 2 become the payload's last bytes, while 3,
    // 4, 5 and the two displaced bytes fall behind its end.
    b.insert(b.begin() + std::ptrdiff_t(20 + size - 2), {1, 2, 3, 4, 5});
    const std::uint32_t riff = std::uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[std::size_t(4 + i)] = std::uint8_t(riff >> (8 * i));
    return b;
}

// The picture's chunk and the RIFF both said to end four bytes early: those bytes are past the
// container, where the decoder alone would read on into them.
Bytes ChunkCutShort(const Bytes& f) {
    Bytes b = f;
    // Byte 4 holds the RIFF's size and byte 16 the chunk's. Both shrink by the same four bytes, so
    // the two still agree with each other; only the file's real length is now greater.
    for (const std::size_t at : {std::size_t(4), std::size_t(16)}) {
        std::uint32_t size = 0;
        // Read from the highest byte down and written back from the lowest up: F4 01 00 00 is 500,
        // and 496 goes back as F0 01 00 00.
        for (int i = 3; i >= 0; --i) size = size << 8 | b[at + std::size_t(i)];
        size -= 4;
        for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(size >> (8 * i));
    }
    return b;
}

// Truncation, bad picture data and a bad container must be told apart by their reasons. The 16
// bytes of headerOnly end right after the chunk's tag, before its size.
INSTANTIATE_TEST_SUITE_P(
    Files, WebpRefused,
    testing::Values(RefusedCase{"lossyHalf", false, Half, "ends early"},
                    RefusedCase{"losslessHalf", true, Half, "ends early"},
                    RefusedCase{"headerOnly", false,
                                [](const Bytes& f) { return Bytes(f.begin(), f.begin() + 16); },
                                "ends early"},
                    RefusedCase{"losslessGarbled", true,
                                [](const Bytes& f) {
                                    Bytes b = f;
                                    // Byte 20, the lossless payload's signature, is kept, and so
                                    // are the file's length and sizes. The fault is then in the
                                    // picture data itself and not in a missing or unknown chunk.
                                    for (std::size_t i = 21; i < b.size(); ++i) b[i] = 0xFF;
                                    return b;
                                },
                                "Corrupt WebP data"},
                    RefusedCase{"lossyJunkChunk", false, BytesInThePictureChunk, "container"},
                    RefusedCase{"losslessJunkChunk", true, BytesInThePictureChunk, "container"},
                    RefusedCase{"lossyChunkCutShort", false, ChunkCutShort, "WebP"},
                    RefusedCase{"losslessChunkCutShort", true, ChunkCutShort, "WebP"},
                    RefusedCase{"notVp8", false,
                                [](const Bytes& f) {
                                    Bytes b = f;
                                    // Only the chunk's tag changes, so the file still passes as
                                    // WebP by its signature but holds no picture chunk.
                                    b[12] = 'X', b[13] = 'Y', b[14] = 'Z', b[15] = 'W';
                                    return b;
                                },
                                "WebP"}),
    [](const auto& info) { return std::string(info.param.name); });

// Asks libwebp itself about a file, so the writer is not judged by our own reader. The format is 1
// for lossy and 2 for lossless.
WebPBitstreamFeatures FeaturesOf(const Bytes& file) {
    WebPBitstreamFeatures features;
    EXPECT_EQ(WebPGetFeatures(file.data(), file.size(), &features), VP8_STATUS_OK);
    return features;
}

TEST(WebpWrite, LossyAtTheQualityAskedLosslessExactlyWhenAsked) {
    const DecodedImage source = Gradient(48, 32, Layout::Rgb24);
    const Bytes lossy = EncodeWebp(source, {.quality = 90});
    EXPECT_EQ(FeaturesOf(lossy).format, 1); // lossy
    EXPECT_GT(Psnr(source, DecodeWebp(lossy, kLimits)), 30.0);
    // The same picture at quality 10 must come out smaller than at 90, which shows that the number
    // reaches the encoder.
    EXPECT_LT(EncodeWebp(source, {.quality = 10}).size(), lossy.size());

    const Bytes lossless = EncodeWebp(source, {.lossless = true});
    EXPECT_EQ(FeaturesOf(lossless).format, 2);
    EXPECT_EQ(DecodeWebp(lossless, kLimits).pixels, source.pixels);

    // Lossless keeps even the colours under clear pixels.
    DecodedImage clear = Gradient(48, 32, Layout::Rgba32);
    // Every fourth byte from 3 on is an alpha; a step of 8 clears every second pixel: bytes 3, 11,
    // 19 belong to pixels 0, 2, 4. Unless told to be exact, libwebp may change the colours under
    // such pixels to save space, and the comparison of all bytes would then fail.
    for (std::size_t i = 3; i < clear.pixels.size(); i += 8) clear.pixels[i] = 0;
    EXPECT_EQ(DecodeWebp(EncodeWebp(clear, {.lossless = true}), kLimits).pixels, clear.pixels);
}

TEST(WebpWrite, PalettePicturesAreLosslessAndReadBackAsTheirColours) {
    DecodedImage indexed;
    indexed.width = 7;
    indexed.height = 5;
    indexed.layout = Layout::Indexed8;
    indexed.palette = {{200, 30, 40, 255}, {20, 180, 60, 255}, {10, 20, 220, 255}};
    // 7 * 5 = 35 indices, one byte each with no padding between rows. As 7 mod 3 is 1, they run 0,
    // 1, 2, 0, 1, 2, so each entry is used.
    for (int i = 0; i < 35; ++i) indexed.pixels.push_back(std::uint8_t(i * 7 % 3));
    // First no transparent entry, then entry 1.
    for (const int transparent : {-1, 1}) {
        indexed.transparentIndex = transparent;
        // A quality of 5 would visibly spoil the colours if the palette picture were written
        // lossy; here it must not matter.
        const Bytes file = EncodeWebp(indexed, {.quality = 5});
        EXPECT_EQ(FeaturesOf(file).format, 2);
        const DecodedImage back = DecodeWebp(file, kLimits);
        // A fatal check, because the loop below steps through the pixels by this layout's size:
        // pixel 10 is at byte 30 in Rgb24 and at byte 40 in Rgba32.
        ASSERT_EQ(back.layout, transparent < 0 ? Layout::Rgb24 : Layout::Rgba32);
        for (int i = 0; i < 35; ++i) {
            const auto& e = indexed.palette[indexed.pixels[std::size_t(i)]];
            const std::uint8_t* p = back.pixels.data() + i * BytesPerPixel(back.layout);
            // The colour is compared for clear pixels too: entry 1 must come back as 20, 180, 60
            // even with alpha 0.
            EXPECT_EQ((imagingtest::Rgb{p[0], p[1], p[2]}),
                      (imagingtest::Rgb{e.red, e.green, e.blue}))
                << "pixel " << i;
            if (transparent >= 0) {
                EXPECT_EQ(p[3], indexed.pixels[std::size_t(i)] == 1 ? 0 : 255) << "pixel " << i;
            }
        }
    }
}

TEST(WebpWrite, RefusesWhatWebpCannotHold) {
    EXPECT_THROW((void)EncodeWebp(DecodedImage{}, {}), EInvalidGraphicOperation);
    // WebP's longest side is 16383 pixels, so 16384 is the first width refused.
    EXPECT_THROW((void)EncodeWebp(Gradient(16384, 1, Layout::Rgb24), {}), EInvalidGraphicOperation);
    EXPECT_THROW((void)EncodeWebp(Gradient(4, 4, Layout::Rgb24), {.quality = 101}),
                 EInvalidGraphicOperation);
    TWebPImage webp;
    EXPECT_EQ(webp.CompressionQuality(), 90);
    EXPECT_FALSE(webp.Lossless());
    EXPECT_THROW(webp.SetCompressionQuality(-1), EInvalidGraphicOperation);
    // A refused quality leaves the earlier one in place.
    EXPECT_EQ(webp.CompressionQuality(), 90);
}

TEST(WebpWrite, ProgressIsReportedAndMayStopTheWriting) {
    const DecodedImage source = Gradient(256, 256, Layout::Rgb24);
    std::vector<int> seen;
    (void)EncodeWebp(source, {}, [&](int percent) { seen.push_back(percent); });
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.back(), 90);
    EXPECT_LE(seen.back(), 100);
    struct Stop {};
    // Stop is unrelated to the library's exceptions: what the callback throws must end the writing
    // and reach the caller as it is, not turned into another error.
    EXPECT_THROW((void)EncodeWebp(source, {}, [](int) { throw Stop{}; }), Stop);
}

class WebpPictureFiles : public imagingtest::PictureFileTest {};

TEST_F(WebpPictureFiles, SavedLossyOrLosslessAndReadThroughTPictureIntoABitmap) {
    TWebPImage webp;
    webp.SetImage(Gradient(30, 20, Layout::Rgba32));
    const std::string lossy = (dir / "lossy.webp").string();
    webp.SaveToFile(lossy);
    // The first file was saved with the default, lossy. Switching the option changes only how the
    // next save is encoded; the image held by webp remains the reference for both files.
    webp.SetLossless(true);
    const std::string lossless = (dir / "lossless.webp").string();
    webp.SaveToFile(lossless);

    TPicture picture;
    picture.LoadFromFile(lossless);
    // The cast tests that TPicture chose the WebP class for the file. A null result must stop the
    // test, since read is used next.
    auto* read = dynamic_cast<TWebPImage*>(picture.Graphic());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Image().pixels, webp.Image().pixels);
    picture.LoadFromFile(lossy);
    // Fetched anew after the second load, as the picture may hold another object by then.
    read = dynamic_cast<TWebPImage*>(picture.Graphic());
    ASSERT_NE(read, nullptr);
    EXPECT_GT(Psnr(webp.Image(), read->Image()), 30.0);
    TBitmap bitmap;
    bitmap.Assign(read);
    // The source has alpha, so the bitmap needs 32 bits a pixel.
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
    EXPECT_EQ(bitmap.Width(), 30);
    EXPECT_NE(GraphicFilter().find("WebP images (*.webp)|*.webp"), std::string::npos);
}

} // namespace
