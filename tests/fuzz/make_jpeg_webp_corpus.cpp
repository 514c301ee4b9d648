// Writes the seed corpora of the JPEG, WebP, HEIF and JPEG XL fuzz targets: small files of each
// kind the readers take (baseline and progressive, the subsamplings, grey, CMYK, an EXIF
// orientation, restart markers, arithmetic coding; WebP lossy and lossless, with alpha, an
// animation; HEIC and AVIF lossy and lossless, with alpha, 10 bits, a declared turn, an EXIF
// orientation; JPEG XL lossy and lossless, grey, 16 bits, turned, an animation), by the libraries'
// own writers and by ours.
//   make_jpeg_webp_corpus DIR          writes DIR/jpeg/, DIR/webp/, DIR/heif/ and DIR/jxl/
//   make_jpeg_webp_corpus --check DIR  fails unless those folders hold exactly these
//                                      files, each one our readers take (the bytes may differ
//                                      with the libraries' versions)
#include "platform/core/Exception.h"
#include "platform/imaging/HeifCodec.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/JxlCodec.h"
#include "platform/imaging/WebpCodec.h"
#include "tests/imaging/HeifWriter.h"
#include "tests/imaging/JxlWriter.h"
#include "tests/imaging/TestPictures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

using namespace ximage3;

namespace {

using imagingtest::Bytes;
using imagingtest::Gradient;
using imagingtest::Layout;
using imagingtest::WriteJpeg;
using Corpus = std::map<std::string, Bytes>;

imaging::DecodedImage Grey(int width, int height) {
    imaging::DecodedImage image = Gradient(width, height, Layout::Rgb24);
    imaging::DecodedImage grey;
    grey.width = width;
    grey.height = height;
    grey.layout = Layout::Indexed8;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) grey.pixels.push_back(image.pixels[i]);
    for (int i = 0; i < 256; ++i) {
        const auto v = std::uint8_t(i);
        grey.palette.push_back({v, v, v, 255});
    }
    return grey;
}

Corpus JpegSeeds() {
    const imaging::DecodedImage colour = Gradient(24, 16, Layout::Rgb24);
    Bytes cmyk(24 * 16 * 4);
    for (std::size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = std::uint8_t(i * 37);
    Corpus files;
    files["baseline444.jpg"] = WriteJpeg(colour, {.quality = 75});
    files["baseline422.jpg"] = WriteJpeg(colour, {.quality = 75, .lumaH = 2});
    files["baseline420.jpg"] = WriteJpeg(colour, {.quality = 75, .lumaH = 2, .lumaV = 2});
    files["progressive420.jpg"] =
        WriteJpeg(colour, {.quality = 75, .progressive = true, .lumaH = 2, .lumaV = 2});
    files["grey.jpg"] = WriteJpeg(Grey(24, 16), {.quality = 75});
    files["adobe_cmyk.jpg"] = WriteJpeg(cmyk.data(), 24, 16, {.quality = 75, .input = JCS_CMYK});
    files["adobe_ycck.jpg"] =
        WriteJpeg(cmyk.data(), 24, 16, {.quality = 75, .input = JCS_CMYK, .stored = JCS_YCCK});
    files["restarts.jpg"] = WriteJpeg(colour, {.quality = 75, .restartInterval = 1});
    files["arithmetic.jpg"] = WriteJpeg(colour, {.quality = 75, .arithmetic = true});
    files["exif_orientation6.jpg"] =
        imagingtest::WithExif(WriteJpeg(colour, {.quality = 75}), 6, true);
    files["ours.jpg"] = imaging::EncodeJpeg(colour, 75);
    return files;
}

Corpus WebpSeeds() {
    const imaging::DecodedImage colour = Gradient(24, 16, Layout::Rgb24);
    const imaging::DecodedImage alpha = Gradient(24, 16, Layout::Rgba32);
    Corpus files;
    files["lossy.webp"] = imagingtest::WriteWebp(colour, false);
    files["lossy_alpha.webp"] = imagingtest::WriteWebp(alpha, false);
    files["lossless.webp"] = imagingtest::WriteWebp(colour, true);
    files["lossless_alpha.webp"] = imagingtest::WriteWebp(alpha, true);
    files["animation.webp"] = imagingtest::WriteAnimation();
    files["ours_palette.webp"] = imaging::EncodeWebp(Grey(24, 16), {});
    return files;
}

Corpus HeifSeeds() {
    using imagingtest::WriteHeif;
    const imaging::DecodedImage colour = Gradient(24, 16, Layout::Rgb24);
    const imaging::DecodedImage alpha = Gradient(24, 16, Layout::Rgba32);
    const heif_compression_format hevc = heif_compression_HEVC;
    Corpus files;
    files["lossless.avif"] = WriteHeif(colour, {});
    files["lossy_alpha.avif"] = WriteHeif(alpha, {.lossless = false});
    files["turned_exif.avif"] = WriteHeif(colour, {.orientation = 6, .exif = 6});
    files["exif_only.avif"] = WriteHeif(colour, {.exif = 8});
    files["lossy.heic"] = WriteHeif(colour, {.codec = hevc, .lossless = false});
    files["alpha.heic"] = WriteHeif(alpha, {.codec = hevc, .lossless = false});
    files["10bit.heic"] = WriteHeif(colour, {.codec = hevc, .bits = 10});
    files["ours.avif"] = imaging::EncodeAvif(Grey(24, 16), {.quality = 50});
    return files;
}

Corpus JxlSeeds() {
    using imagingtest::WriteJxl;
    const imaging::DecodedImage colour = Gradient(24, 16, Layout::Rgb24);
    const imaging::DecodedImage alpha = Gradient(24, 16, Layout::Rgba32);
    Corpus files;
    files["lossless.jxl"] = WriteJxl(colour);
    files["lossy_alpha.jxl"] = WriteJxl(alpha, {.lossless = false});
    files["grey.jxl"] = WriteJxl(Grey(24, 16));
    files["16bit.jxl"] = WriteJxl(colour, {.bits = 16});
    files["turned.jxl"] = WriteJxl(colour, {.orientation = 6});
    files["animation.jxl"] = WriteJxl(colour, {.frames = 2});
    files["ours.jxl"] = imaging::EncodeJxl(colour, {.quality = 50});
    return files;
}

bool Readable(const std::string& folder, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        if (folder == "jpeg")
            (void)imaging::DecodeJpeg(bytes, {});
        else if (folder == "heif")
            (void)imaging::DecodeHeif(bytes, {});
        else if (folder == "jxl")
            (void)imaging::DecodeJxl(bytes, {});
        else
            (void)imaging::DecodeWebp(bytes, {});
        return true;
    } catch (const EInvalidGraphic& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.Reason.c_str());
        return false;
    }
}

bool Check(const std::filesystem::path& root, const std::string& folder, const Corpus& files) {
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(root / folder))
        present.insert(entry.path().filename().string());
    bool ok = true;
    for (const auto& [name, bytes] : files) {
        if (!present.erase(name)) {
            std::fprintf(stderr, "%s/%s is missing\n", folder.c_str(), name.c_str());
            ok = false;
        } else if (!Readable(folder, root / folder / name)) {
            ok = false;
        }
    }
    for (const std::string& extra : present) {
        std::fprintf(stderr, "%s/%s is not a seed of ours\n", folder.c_str(), extra.c_str());
        ok = false;
    }
    return ok;
}

void Write(const std::filesystem::path& root, const std::string& folder, const Corpus& files) {
    std::filesystem::create_directories(root / folder);
    for (const auto& [name, bytes] : files)
        std::ofstream(root / folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[argc - 1];
    const Corpus jpeg = JpegSeeds();
    const Corpus webp = WebpSeeds();
    const Corpus heif = HeifSeeds();
    const Corpus jxl = JxlSeeds();
    if (check)
        return Check(root, "jpeg", jpeg) && Check(root, "webp", webp) &&
                       Check(root, "heif", heif) && Check(root, "jxl", jxl)
                   ? 0
                   : 1;
    Write(root, "jpeg", jpeg);
    Write(root, "webp", webp);
    Write(root, "heif", heif);
    Write(root, "jxl", jxl);
    return 0;
}
