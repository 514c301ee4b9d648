// read-pictures: the class library's readers over many files, for tools/differential-pillow.py.
// Each line of standard input is "FORMAT PATH" (FORMAT: png, gif, jpeg or webp); for each, the
// standard output gets either
//   ok WIDTH HEIGHT\n and then WIDTH * HEIGHT * 4 bytes, the picture as RGBA rows, top first, or
//   refused REASON\n
// and is flushed, so that one run reads thousands of files.
#include "platform/core/Exception.h"
#include "platform/imaging/GifCodec.h"
#include "platform/imaging/JpegCodec.h"
#include "platform/imaging/PngCodec.h"
#include "platform/imaging/WebpCodec.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

using namespace ximage3;
using imaging::DecodedImage;

namespace {

DecodedImage Decode(const std::string& format, const std::vector<std::uint8_t>& file) {
    const imaging::DecodeLimits limits;
    if (format == "png") return imaging::DecodePng(file, limits, {});
    if (format == "gif") return imaging::DecodeGif(file, limits, {});
    if (format == "jpeg") return imaging::DecodeJpeg(file, limits, {});
    if (format == "webp") return imaging::DecodeWebp(file, limits, {});
    throw std::invalid_argument("unknown format " + format);
}

std::vector<std::uint8_t> Rgba(const DecodedImage& image) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(image.width) * std::size_t(image.height) * 4);
    for (int top = 0; top < image.height; ++top) {
        const std::uint8_t* p = image.Row(top);
        for (int x = 0; x < image.width; ++x) {
            switch (image.layout) {
            case imaging::Layout::Indexed8: {
                imaging::PaletteEntry e = image.palette[p[x]];
                if (p[x] == image.transparentIndex) e.alpha = 0;
                out.insert(out.end(), {e.red, e.green, e.blue, e.alpha});
                break;
            }
            case imaging::Layout::Rgb24:
                out.insert(out.end(), {p[3 * x], p[3 * x + 1], p[3 * x + 2], 255});
                break;
            default:
                out.insert(out.end(), p + 4 * x, p + 4 * x + 4);
                break;
            }
        }
    }
    return out;
}

} // namespace

int main() {
    std::string format, path;
    while (std::cin >> format && std::getline(std::cin >> std::ws, path)) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
        try {
            const DecodedImage image = Decode(format, file);
            const std::vector<std::uint8_t> rgba = Rgba(image);
            std::printf("ok %d %d\n", image.width, image.height);
            std::fwrite(rgba.data(), 1, rgba.size(), stdout);
        } catch (const EInvalidGraphic& e) {
            std::string reason = e.Reason.empty() ? e.what() : e.Reason;
            for (char& c : reason)
                if (c == '\n') c = ' ';
            std::printf("refused %s\n", reason.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
