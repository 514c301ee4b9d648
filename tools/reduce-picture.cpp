// reduce-picture IN OUT.bmp|OUT.png [--dither on|off] [--bits 8|4|1]: reads a picture of any
// format the class library reads, reduces it to a palette the way TBitmap::SetPixelFormat does,
// and writes it as a Windows bitmap, or as a PNG when OUT ends in .png.
// tools/compare-with-pillow.py and tools/quantizer-compare.py measure its pictures against
// other quantisers'.
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"
#include "platform/imaging/TPngImage.h"

#include <cstdio>
#include <exception>
#include <string>

using namespace ximage3;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: reduce-picture IN OUT.bmp|OUT.png [--dither on|off] [--bits 8|4|1]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    TDitherMode dither = dmFloydSteinberg;
    TPixelFormat format = pf8bit;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--dither" && (value == "on" || value == "off"))
            dither = value == "on" ? dmFloydSteinberg : dmNearest;
        else if (option == "--bits" && (value == "8" || value == "4" || value == "1"))
            format = value == "8" ? pf8bit : value == "4" ? pf4bit : pf1bit;
        else
            return Usage();
        ++i;
    }
    try {
        RegisterPictureFormats();
        TPicture picture;
        picture.LoadFromFile(argv[1]);
        TBitmap bitmap;
        bitmap.Assign(picture.Graphic());
        // From 24 bits, so that a palette picture of more colours than the target is reduced too.
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetDitherMode(dither);
        bitmap.SetPixelFormat(format);
        const std::string out = argv[2];
        if (out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0) {
            TPngImage png;
            png.Assign(&bitmap);
            png.SaveToFile(out);
        } else {
            bitmap.SaveToFile(out);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reduce-picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
