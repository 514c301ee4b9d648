// Palette indexes to 32-bit pixels through a 256-entry table: the inner loop of drawing an 8-bit
// bitmap onto a true-colour one, and of the paint of a draw a display bitmap kept as indexes,
// which the demo does once a frame. Private to the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ximage3::platform::detail {

// out[i] = table[in[i]] for i < count, on the fastest path this processor has. Every entry's
// top byte must be 0xFF (the library's 32-bit pixels keep it so); the wide path relies on it.
void ExpandIndexes(const std::uint8_t* in, std::uint32_t* out, std::size_t count,
                   const std::uint32_t (&table)[256]);

// The paths on their own, for the tests and benchmarks: the plain one (portable C++), the AVX-512
// (BW, VBMI) one, which may only be called when Avx512ExpandAvailable() says so, and the AVX2 one
// (gathers, not dispatched: slower than the plain loop where measured), likewise with
// Avx2ExpandAvailable(). Both ask the processor once for the whole program, with RotateBmp.
void ExpandIndexesPlain(const std::uint8_t* in, std::uint32_t* out, std::size_t count,
                        const std::uint32_t (&table)[256]);
void ExpandIndexesAvx512(const std::uint8_t* in, std::uint32_t* out, std::size_t count,
                         const std::uint32_t (&table)[256]);
void ExpandIndexesAvx2(const std::uint8_t* in, std::uint32_t* out, std::size_t count,
                       const std::uint32_t (&table)[256]);
bool Avx512ExpandAvailable();
bool Avx2ExpandAvailable();

} // namespace ximage3::platform::detail
