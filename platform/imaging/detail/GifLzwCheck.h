// A frame's LZW codes walked before giflib decodes them: giflib takes a code that the table
// does not hold yet for a string of whatever its stale entries say, and so gives wrong pixels
// for broken data instead of an error.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ximage3::imaging::detail {

struct GifLzwCheck {
    // Empty when the codes are sound up to the frame's last pixel (or up to where the data
    // ends, which the decoder reports itself); else what is wrong.
    std::string fault;
    // The pixels that the codes before the fault (or before the end of the data) give.
    std::uint64_t soundPixels = 0;
};

// `data`: the frame's sub-blocks, just after the minimum code size byte; `pixels`: the frame's
// width times its height.
GifLzwCheck CheckGifLzw(std::span<const std::uint8_t> data, int minCodeSize, std::uint64_t pixels);

} // namespace ximage3::imaging::detail
