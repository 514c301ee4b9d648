/*
 * Reads, writes and converts binary graymaps held as one byte array, top row first. Loading passes
 * the file's bytes through a small header parser that moves a single offset forward, so its calls
 * must follow the order of the fields: width, height, maximum value, then the start of the pixels.
 * Loading and copying from another graymap both end in SetPixels, which keeps the size and the
 * array in step. Saving and the bitmap conversion only read that state.
 */
#include "TPgmImage.h"

#include "platform/core/Exception.h"
#include "platform/core/FileIO.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace ximage3;

namespace {

// A graymap larger than this is refused before anything is allocated for it.
constexpr std::uint64_t MaxFileBytes = 64u << 20;

bool IsSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The header's fields: numbers between white space and comments ("# ..." to the line's end).
class HeaderReader {
public:
    // Keeps a view of the bytes and a reference to the name, so both must outlive the reader.
    HeaderReader(std::span<const std::uint8_t> bytes, const std::string& fileName)
        : bytes_(bytes), fileName_(fileName) {}

    // The next decimal number of the header; raises for anything else.
    int Number(const char* what) {
        SkipSpaceAndComments();
        std::uint64_t value = 0;
        const std::size_t start = at_;
        while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
            value = value * 10 + (bytes_[at_++] - '0');
            // Tested after each digit, so a long run of digits cannot wrap the 64-bit value, and
            // the result fits an int: 1000000 passes, 1000001 is refused at its last digit.
            if (value > 1'000'000) Fail(std::string(what) + " is too large");
        }
        if (at_ == start) Fail(std::string("no ") + what + " in the header");
        return static_cast<int>(value);
    }

    // The single white-space byte after the maximum value, then the pixels' offset.
    std::size_t PixelsStart() {
        // Skips exactly one byte, because the first pixel may itself have the value of a
        // white-space character. In "P5\n64 32\n255\n" the offset stands at 12 after 255, so the
        // pixels start at 13.
        if (at_ >= bytes_.size() || !IsSpace(bytes_[at_])) Fail("no white space before the pixels");
        return at_ + 1;
    }

    [[noreturn]] void Fail(const std::string& reason) const {
        throw EInvalidGraphic("Invalid graymap " + fileName_, reason, fileName_);
    }

private:
    void SkipSpaceAndComments() {
        while (at_ < bytes_.size()) {
            if (IsSpace(bytes_[at_])) {
                ++at_;
            } else if (bytes_[at_] == '#') {
                while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
            } else {
                break;
            }
        }
    }

    std::span<const std::uint8_t> bytes_;
    const std::string& fileName_;
    std::size_t at_ = 2; // after "P5"
};

} // namespace

bool TPgmImage::Recognizes(std::span<const std::uint8_t> firstBytes) {
    return firstBytes.size() >= 3 && firstBytes[0] == 'P' && firstBytes[1] == '5' &&
           IsSpace(firstBytes[2]);
}

void TPgmImage::LoadFromFile(const std::string& fileName) {
    LoadFromBytes(ReadFileBytes(fileName, MaxFileBytes), fileName);
}

void TPgmImage::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName) {
    HeaderReader header(bytes, fileName);
    // The span is cut to at most three bytes, fewer for a short file, since first() must not ask
    // for more than there is.
    if (!Recognizes(bytes.first(std::min<std::size_t>(bytes.size(), 3))))
        header.Fail("not a binary graymap (P5)");
    const int width = header.Number("width");
    const int height = header.Number("height");
    const int maxValue = header.Number("maximum value");
    if (width == 0 || height == 0) header.Fail("an empty picture");
    if (maxValue != 255) header.Fail("only 8-bit graymaps (maximum value 255) are read");
    const std::size_t start = header.PixelsStart();
    const std::size_t size = std::size_t(width) * std::size_t(height);
    // PixelsStart returns at most the size of the file, so the subtraction cannot wrap. A 64 x 32
    // picture needs 2048 bytes here; bytes beyond them are ignored.
    if (bytes.size() - start < size) header.Fail("the pixels end early");
    // Everything checked: only now does the picture change.
    SetPixels(width, height, {bytes.begin() + start, bytes.begin() + start + size});
}

void TPgmImage::SaveToFile(const std::string& fileName) const {
    const std::string header =
        "P5\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), grey_.begin(), grey_.end());
    WriteFileReplacing(fileName, file);
}

void TPgmImage::Assign(const TPersistent* Source) {
    if (!Source) {
        SetPixels(0, 0, {});
    } else if (auto* graymap = dynamic_cast<const TPgmImage*>(Source)) {
        if (graymap != this) SetPixels(graymap->width_, graymap->height_, graymap->grey_);
    } else {
        TGraphic::Assign(Source); // raises: no other class converts to a graymap here
    }
}

void TPgmImage::SetPixels(int width, int height, std::vector<std::uint8_t> grey) {
    // Negative sizes are ruled out before the conversion to an unsigned type, which would turn
    // them into huge values.
    if (width < 0 || height < 0 || grey.size() != std::size_t(width) * std::size_t(height))
        throw EInvalidGraphicOperation("A graymap's pixels do not fit its size");
    // Without pixels both sides become 0, so 0 x 5 is stored as 0 x 0 and agrees with Empty().
    width_ = grey.empty() ? 0 : width;
    height_ = grey.empty() ? 0 : height;
    grey_ = std::move(grey);
}

void TPgmImage::CopyToBitmap(TBitmap& bitmap) const {
    if (Empty()) {
        bitmap.Assign(nullptr);
        return;
    }
    LOGPALETTE greys{};
    greys.palVersion = 0x300;
    greys.palNumEntries = 256;
    for (int level = 0; level < 256; ++level) {
        const auto g = static_cast<std::uint8_t>(level);
        greys.palPalEntry[level] = {g, g, g, 0};
    }
    std::uint8_t* top = NewPictureFor(bitmap, width_, height_, pf8bit, CreatePalette(&greys));
    // Row r from the top lies Stride() * r bytes below the top row.
    const std::size_t stride = std::size_t(bitmap.Stride());
    // Copied row by row, because the bitmap's rows run towards lower addresses while those of
    // grey_ run upwards.
    for (int row = 0; row < height_; ++row)
        std::memcpy(top - stride * std::size_t(row), &grey_[std::size_t(row) * width_],
                    std::size_t(width_));
}
