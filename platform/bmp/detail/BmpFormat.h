// Sizes of the fixed parts of a BMP file, shared by the reader and the writer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ximage3::bmp {

inline constexpr std::size_t kFileHeaderSize = 14;   // "BM", file size, reserved, data offset
inline constexpr std::uint32_t kCoreHeaderSize = 12; // OS/2 BITMAPCOREHEADER
inline constexpr std::uint32_t kInfoHeaderSize = 40; // BITMAPINFOHEADER
inline constexpr std::uint32_t kV2HeaderSize = 52;   // + red, green, blue masks
inline constexpr std::uint32_t kV3HeaderSize = 56;   // + alpha mask
inline constexpr std::uint32_t kV4HeaderSize = 108;  // BITMAPV4HEADER
inline constexpr std::uint32_t kV5HeaderSize = 124;  // BITMAPV5HEADER
// OS/2 2.x: the 40 bytes of an info header and 24 of its own; shorter forms from 16 bytes on
// give only the leading fields.
inline constexpr std::uint32_t kOs2HeaderSize = 64;

// A non-zero mask whose set bits form one run.
inline bool ContiguousMask(std::uint32_t mask) {
    if (mask == 0) return false;
    const std::uint32_t low = mask >> std::countr_zero(mask);
    return (low & (low + 1)) == 0;
}

} // namespace ximage3::bmp
