#include "platform/imaging/detail/GifLzwCheck.h"

#include <algorithm>
#include <array>

namespace ximage3::imaging::detail {

namespace {

constexpr int kMaxBits = 12;
constexpr int kMaxCode = (1 << kMaxBits) - 1;

// The codes of the sub-blocks, least significant bit first, as giflib reads them.
class CodeReader {
public:
    explicit CodeReader(std::span<const std::uint8_t> data) : data_(data) {}

    // False once the sub-blocks end (a zero-length block or the end of the file).
    bool Next(int bits, int& code) {
        while (held_ < bits) {
            if (blockLeft_ == 0) {
                if (at_ >= data_.size() || data_[at_] == 0) return false;
                blockLeft_ = data_[at_++];
            }
            if (at_ >= data_.size()) return false;
            acc_ |= std::uint32_t(data_[at_++]) << held_;
            held_ += 8;
            --blockLeft_;
        }
        code = int(acc_ & ((1u << bits) - 1));
        acc_ >>= bits;
        held_ -= bits;
        return true;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
    int blockLeft_ = 0;
    std::uint32_t acc_ = 0;
    int held_ = 0;
};

} // namespace

GifLzwCheck CheckGifLzw(std::span<const std::uint8_t> data, int minCodeSize, std::uint64_t pixels) {
    GifLzwCheck result;
    if (minCodeSize < 0 || minCodeSize >= kMaxBits) return result; // giflib refuses these
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    // The string length of each code; the table's size and the code width follow giflib's
    // counting (`running` is two past the entry that the current code defines).
    std::array<std::uint16_t, kMaxCode + 1> length{};
    for (int i = 0; i < clear; ++i) length[std::size_t(i)] = 1;
    int running = end + 1, bits = minCodeSize + 1, limit = 1 << bits;
    int last = -1;
    CodeReader reader(data);
    int code = 0;
    while (result.soundPixels < pixels && reader.Next(bits, code)) {
        if (running < kMaxCode + 2 && ++running > limit && bits < kMaxBits) {
            limit <<= 1;
            ++bits;
        }
        if (code == clear) {
            running = end + 1, bits = minCodeSize + 1, limit = 1 << bits;
            last = -1;
            std::fill(length.begin() + clear, length.end(), std::uint16_t(0));
            continue;
        }
        if (code == end) break; // the decoder reports an early end itself
        const int entry = running - 2;
        if (code > end && (last < 0 || code > entry)) {
            result.fault = last < 0 ? "the LZW data is corrupt (a first code that is no colour)"
                                    : "the LZW data is corrupt (a code not yet defined)";
            return result;
        }
        if (last >= 0 && entry <= kMaxCode && length[std::size_t(entry)] == 0)
            length[std::size_t(entry)] = std::uint16_t(length[std::size_t(last)] + 1);
        result.soundPixels += length[std::size_t(code)];
        last = code;
    }
    if (result.soundPixels > pixels) result.soundPixels = pixels;
    return result;
}

} // namespace ximage3::imaging::detail
