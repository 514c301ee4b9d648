// Built with `pkg-config --cflags --libs ximage3` alone: the library's main() starts the
// toolkit and calls this WinMain, which makes the control in code (no form resource), sizes a
// bitmap of its set and turns it through the row tables. Exits with 0 when every check holds.
#include "platform/core/Exception.h"
#include "platform/forms/WinMain.h"
#include "raster/raster.h"
#include "ximage3/ximage3.h"

#include <cstdio>

using namespace ximage3;

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int failures = 0;
    TXImage3 image(nullptr, 2);
    image.ResizeBmp(0, 13, 7);
    image.ResizeBmp(1, 13, 7);
    if (image.Bmps[0]->Width() != 16 || image.Bmps[0]->Height() != 8) {
        std::fprintf(stderr, "ResizeBmp(0, 13, 7) gives %d x %d, not 16 x 8\n",
                     image.Bmps[0]->Width(), image.Bmps[0]->Height());
        ++failures;
    }
    FillBmp(image.RowTables[1], 16, 8, 7);
    ClearBmp(image.RowTables[0], 8, 16);
    // No turn: destination (r, k) takes source (r + 1, k + 1), so the top row and the right
    // column, whose sources lie outside, keep their 0.
    RotateBmp(image.RowTables[1], image.RowTables[0], 8, 16, 0.0);
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 16; ++k)
            failures += image.RowTables[0][r][k] != (r == 7 || k == 15 ? 0 : 7);
    // An error of the library is caught here by its type: the class crosses the library's edge.
    try {
        image.ResizeBmp(5, 8, 8);
        std::fprintf(stderr, "ResizeBmp(5, ...) on a set of two raised nothing\n");
        ++failures;
    } catch (const Exception&) {
    }
    std::printf("%s\n", failures ? "wrong" : "right");
    return failures == 0 ? 0 : 1;
}
