/*
 * Turns PNM bytes into a DecodedImage and back without an outside library. Decoding checks the
 * signature, reads the header through one Cursor, tests the sizes against the limits and the bytes
 * left, and then allocates the pixels and fills them row by row from the same cursor. The order
 * matters: the byte formats read their rows without end checks of their own and count on the
 * length test made before. Encoding checks the picture, composes alpha onto white and appends raw
 * rows to a text header.
 */
#include "platform/imaging/PnmCodec.h"

#include "platform/core/Exception.h"
#include "platform/imaging/detail/RowProgress.h"

#include <algorithm>
#include <string>

namespace ximage3 {

namespace imaging {

namespace {

using detail::RowProgress;

[[noreturn]] void Fail(const std::string& reason) {
    throw EInvalidGraphic(reason);
}

bool IsSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// The file read from the front: the header's numbers, then the pixels.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> file) : file_(file) {}

    std::size_t Left() const { return file_.size() - at_; }
    const std::uint8_t* Here() const { return file_.data() + at_; }
    // Does not check the end: a caller first makes sure that n bytes are left, as Left() is
    // unsigned and would wrap once at_ passed the size.
    void Skip(std::size_t n) { at_ += n; }

    // Spaces and comments ("#" to the end of the line) before a number.
    void SkipSpace() {
        while (at_ < file_.size()) {
            if (file_[at_] == '#') {
                while (at_ < file_.size() && file_[at_] != '\n' && file_[at_] != '\r') ++at_;
            } else if (IsSpace(file_[at_])) {
                ++at_;
            } else {
                return;
            }
        }
    }

    // A decimal number of at most `highest`; `what` names it in the reason.
    std::uint32_t Number(const char* what, std::uint32_t highest) {
        SkipSpace();
        if (at_ >= file_.size()) Fail(std::string("the file ends before the ") + what);
        if (!IsDigit(file_[at_])) Fail(std::string("the ") + what + " is not a number");
        std::uint64_t value = 0;
        while (at_ < file_.size() && IsDigit(file_[at_])) {
            value = value * 10 + (file_[at_++] - '0');
            // Tested after each digit, so a long run of digits fails before it can overflow: value
            // is at most `highest`, below 2^32, when it is multiplied by 10 in 64 bits.
            if (value > highest)
                Fail(std::string("the ") + what + " is more than " + std::to_string(highest));
        }
        return std::uint32_t(value);
    }

    // One digit of a plain bitmap, which needs no space between its digits.
    int Bit() {
        // Takes a single digit where Number() would take the whole run: "0110" is four pixels
        // here, not the number 110.
        SkipSpace();
        if (at_ >= file_.size()) Fail("the pixels end early");
        const std::uint8_t c = file_[at_++];
        if (c != '0' && c != '1') Fail("a pixel of a plain bitmap is not 0 or 1");
        return c - '0';
    }

private:
    std::span<const std::uint8_t> file_;
    std::size_t at_ = 0;
};

// A sample of 0..maxValue as 0..255, rounded.
std::uint8_t Scaled(std::uint32_t sample, std::uint32_t maxValue) {
    // maxValue must not be 0; DecodePnm refuses that in the header. Adding half the divisor
    // rounds: 1 of 2 gives (255 + 1) / 2 = 128. The largest product, 65535 * 255, fits 32 bits.
    return std::uint8_t((sample * 255u + maxValue / 2) / maxValue);
}

} // namespace

bool HasPnmSignature(std::span<const std::uint8_t> firstBytes) {
    return firstBytes.size() >= 3 && firstBytes[0] == 'P' && firstBytes[1] >= '1' &&
           firstBytes[1] <= '6' && (IsSpace(firstBytes[2]) || firstBytes[2] == '#');
}

DecodedImage DecodePnm(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                       const ProgressFn& progress) {
    if (!HasPnmSignature(file)) Fail("no PNM signature (P1 to P6)");
    if (file.size() > limits.maxFileBytes) Fail("the file is larger than the limit");
    const int kind = file[1] - '0';
    // Kinds 1 to 3 are text and 4 to 6 the same three in bytes: kind 5 gives text false, bitmap
    // false and one channel, a grey picture in bytes.
    const bool text = kind <= 3;
    const bool bitmap = kind == 1 || kind == 4;
    const int channels = kind == 3 || kind == 6 ? 3 : 1;
    Cursor in(file);
    in.Skip(2);
    const std::uint32_t width = in.Number("width", 1u << 30);
    const std::uint32_t height = in.Number("height", 1u << 30);
    if (width == 0 || height == 0) Fail("a picture of no pixels");
    const std::uint32_t maxValue = bitmap ? 1 : in.Number("maximum sample", 65535);
    if (maxValue == 0) Fail("the maximum sample is 0");
    // One space ends the header of a file of bytes; the pixels follow at once.
    if (!text) {
        // Exactly one byte is taken and SkipSpace() is not called, since a first pixel of value 10
        // or 35 would look like a line end or a comment.
        if (in.Left() == 0 || !IsSpace(*in.Here())) Fail("no space after the header");
        in.Skip(1);
    }
    if (width > std::uint32_t(limits.maxDimension) || height > std::uint32_t(limits.maxDimension))
        Fail("the picture is larger than the limit: " + std::to_string(width) + " x " +
             std::to_string(height));
    const std::uint64_t samples = std::uint64_t(width) * height * channels;
    CheckPictureSize(width, height, samples, limits.maxPixels, limits.maxPixelBytes);
    // The least the pixels take in the file, so that a short file claiming many pixels is
    // refused before they are allocated: packed bits, one or two bytes a sample, or a digit a
    // sample and (besides a bitmap's) a space between.
    const std::uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
    // For width 10 and height 2, P4 needs 2 * 2 = 4 bytes, P1 20, P2 20 * 2 - 1 = 39, and P5 20,
    // or 40 with a maximum above 255.
    const std::uint64_t least = kind == 4 ? std::uint64_t((width + 7) / 8) * height
                                : text    ? (bitmap ? samples : samples * 2 - 1)
                                          : samples * sampleBytes;
    // For text this is a lower bound only, so Number() and Bit() still watch for the end; for
    // bytes it covers the rows exactly.
    if (in.Left() < least) Fail("the pixels end early");

    DecodedImage image;
    image.width = int(width);
    image.height = int(height);
    image.layout = channels == 3 ? Layout::Rgb24 : Layout::Indexed8;
    if (channels == 1) image.palette = Greys();
    image.pixels.resize(image.Stride() * height);
    RowProgress rows(progress, height);
    const std::size_t rowSamples = std::size_t(width) * std::size_t(channels);
    for (std::uint32_t top = 0; top < height; ++top) {
        std::uint8_t* out = image.Row(int(top));
        if (kind == 4) {
            const std::uint8_t* bits = in.Here();
            // Bits run from the high end of each byte: x = 10 is in byte 1, shifted down by 7 - 2
            // = 5.
            for (std::uint32_t x = 0; x < width; ++x)
                out[x] = (bits[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
            // Rows start on a whole byte: width 10 takes 2 bytes, and the 6 spare bits are passed
            // over.
            in.Skip((width + 7) / 8);
        } else if (kind == 1) {
            for (std::uint32_t x = 0; x < width; ++x) out[x] = in.Bit() ? 0 : 255;
        } else if (text) {
            for (std::size_t i = 0; i < rowSamples; ++i) {
                const std::uint32_t sample = in.Number("sample", 65535);
                if (sample > maxValue) Fail("a sample is above the maximum");
                out[i] = Scaled(sample, maxValue);
            }
        } else {
            const std::uint8_t* from = in.Here();
            for (std::size_t i = 0; i < rowSamples; ++i) {
                const std::uint32_t sample =
                    sampleBytes == 2 ? std::uint32_t(from[2 * i] << 8 | from[2 * i + 1]) : from[i];
                // Without this test Scaled() could exceed 255 and be cut to 8 bits: sample 2 of
                // maximum 1 gives 510, stored as 254.
                if (sample > maxValue) Fail("a sample is above the maximum");
                out[i] = Scaled(sample, maxValue);
            }
            in.Skip(rowSamples * sampleBytes);
        }
        rows.RowDone();
    }
    return image;
}

std::vector<std::uint8_t> EncodePnm(const DecodedImage& image, const ProgressFn& progress) {
    CheckDecodedImage(image);
    // CheckDecodedImage lets an empty picture through, so it is refused here.
    if (image.Empty()) throw EInvalidGraphicOperation("Cannot save an empty picture");
    // Each palette entry's colour on white; a palette of greys only is written as greys.
    std::vector<PaletteEntry> colours = image.palette;
    for (PaletteEntry& e : colours)
        e = {ComposeOver(e.red, e.alpha, 255), ComposeOver(e.green, e.alpha, 255),
             ComposeOver(e.blue, e.alpha, 255), 255};
    // Decided after composing, as a fully transparent red entry has by then become white. Every
    // entry counts, even one no pixel uses, and an Rgb24 picture of greys still goes out as P6.
    const bool grey = image.layout == Layout::Indexed8 &&
                      std::all_of(colours.begin(), colours.end(), [](const PaletteEntry& e) {
                          return e.red == e.green && e.green == e.blue;
                      });
    const int channels = grey ? 1 : 3;
    const std::string header = std::string(grey ? "P5\n" : "P6\n") + std::to_string(image.width) +
                               " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() +
                std::size_t(image.width) * std::size_t(image.height) * std::size_t(channels));
    RowProgress rows(progress, std::uint64_t(image.height));
    for (int top = 0; top < image.height; ++top) {
        const std::uint8_t* from = image.Row(top);
        for (int x = 0; x < image.width; ++x) {
            if (image.layout == Layout::Indexed8) {
                const PaletteEntry& e = colours[from[x]];
                if (grey)
                    out.push_back(e.red);
                else
                    out.insert(out.end(), {e.red, e.green, e.blue});
            } else if (image.layout == Layout::Rgb24) {
                out.insert(out.end(), from + 3 * x, from + 3 * x + 3);
            } else {
                const std::uint8_t* p = from + 4 * x;
                out.insert(out.end(), {ComposeOver(p[0], p[3], 255), ComposeOver(p[1], p[3], 255),
                                       ComposeOver(p[2], p[3], 255)});
            }
        }
        rows.RowDone();
    }
    return out;
}

} // namespace imaging

} // namespace ximage3
