#include "raster/raster.h"

#include <cstdint>
#include <cstring>

namespace ximage3 {

// One unbroken run of whole 4-byte words from entry 0; a remainder of 1 to 3 bytes is left as it
// is. memset of the word block is the processor's fastest store loop and writes the same bytes.
void ClearBmp(std::uint8_t** rows, std::uint32_t rowCount, std::int32_t /*unused*/) {
    const auto stride = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(rows[1]) -
                                                   reinterpret_cast<std::uintptr_t>(rows[0]));
    const std::uint32_t bytes = stride * rowCount;
    const std::size_t words = bytes / 4u;
    if (words != 0) std::memset(rows[0], 0, words * 4u);
}

} // namespace ximage3
