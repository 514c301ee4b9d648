#include "raster/raster.h"

#include <cstdint>
#include <cstring>

namespace ximage3 {

// The pattern word holds the value in all four bytes, so writing floor(bytes / 4) pattern words
// is writing the value into the first 4 * floor(bytes / 4) bytes: one memset of that block.
void FillBmp(std::uint8_t** rows, std::uint32_t first, std::uint32_t second, std::uint8_t value) {
    const std::uint32_t bytes = first * second;
    const std::size_t words = bytes / 4u;
    if (words != 0) std::memset(rows[0], value, words * 4u);
}

} // namespace ximage3
