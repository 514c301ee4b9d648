#include "raster/raster.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ximage3 {

// One unbroken run of whole 4-byte words from entry 0; a remainder of 1 to 3 bytes is left as it
// is. memset of the word block is the processor's fastest store loop and writes the same bytes.
// Stride and product are taken in size_t, as FillBmp's: a block of 4 GiB or more is written
// whole, not the part a 32-bit product would leave of it.
void ClearBmp(std::uint8_t** rows, std::uint32_t rowCount, std::int32_t /*unused*/) {
    const auto stride = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(rows[1]) -
                                                 reinterpret_cast<std::uintptr_t>(rows[0]));
    const std::size_t bytes = stride * std::size_t{rowCount};
    const std::size_t words = bytes / 4u;
    if (words != 0) std::memset(rows[0], 0, words * 4u);
}

} // namespace ximage3
