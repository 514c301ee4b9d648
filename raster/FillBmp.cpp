#include "raster/raster.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ximage3 {

// The pattern word holds the value in all four bytes, so writing floor(bytes / 4) pattern words
// is writing the value into the first 4 * floor(bytes / 4) bytes: one memset of that block. The
// product is taken in size_t: two 32-bit factors cannot overflow it, where a 32-bit product of a
// block of 4 GiB or more would wrap and write only a part of it.
void FillBmp(std::uint8_t** rows, std::uint32_t first, std::uint32_t second, std::uint8_t value) {
    const std::size_t bytes = std::size_t{first} * std::size_t{second};
    const std::size_t words = bytes / 4u;
    if (words != 0) std::memset(rows[0], value, words * 4u);
}

} // namespace ximage3
