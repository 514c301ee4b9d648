// Built with `pkg-config --cflags --libs ximage3-raster` alone: a quarter turn of a 4 x 4 picture
// through row tables, then a fill and a clear. Exits with 0 when every pixel is right.
#include "raster/raster.h"

#include <cstdint>
#include <cstdio>

using namespace ximage3;

int main() {
    std::uint8_t src[4][4], dst[4][4];
    std::uint8_t* srcRows[4];
    std::uint8_t* dstRows[4];
    for (int r = 0; r < 4; ++r) {
        srcRows[r] = src[r];
        dstRows[r] = dst[r];
        for (int k = 0; k < 4; ++k) src[r][k] = static_cast<std::uint8_t>(r * 4 + k);
    }
    int wrong = 0;
    // A quarter turn about (2, 2): destination (r, k) takes source (3 - k, r + 1); the source
    // of row 3 lies outside, so that row keeps what FillBmp wrote.
    FillBmp(dstRows, 4, 4, 0xEE);
    RotateBmp(srcRows, dstRows, 4, 4, 1.5707963267948966);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            const int expected = r == 3 ? 0xEE : (3 - k) * 4 + r + 1;
            if (dst[r][k] != expected) {
                std::fprintf(stderr, "pixel (%d, %d) is %d, not %d\n", r, k, dst[r][k], expected);
                ++wrong;
            }
        }
    ClearBmp(dstRows, 4, 0);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) wrong += dst[r][k] != 0;
    std::printf("%s on the %s path\n", wrong ? "wrong" : "right",
                RotateBmpPathName(RotateBmpPathHere()));
    return wrong == 0 ? 0 : 1;
}
