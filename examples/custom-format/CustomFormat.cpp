// A picture format registered from outside the class library: portable graymaps (TPgmImage.h)
// join the registry, and from then on TPicture::LoadFromFile reads them by their first bytes,
// whatever the file is called, GraphicFilter() offers them to an open dialog, and TBitmap::Assign
// converts them for a canvas or a Windows bitmap file.
//
//   custom-format [FOLDER]     writes ramp.pgm, ramp.bmp and not-a-bitmap.bmp into FOLDER (by
//                              default the current one); exit status 0 when every step held
//
// A program without windows: it links the class library (XImage3::platform) and no main().
#include "TPgmImage.h"
#include "platform/core/Exception.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace ximage3;

namespace {

// 64 x 32: grey rising from left to right, a black row across the middle.
void DrawRamp(TPgmImage& ramp) {
    constexpr int width = 64;
    constexpr int height = 32;
    std::vector<std::uint8_t> grey(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[std::size_t(y) * width + x] = y == height / 2 ? 0 : std::uint8_t(x * 4);
    ramp.SetPixels(width, height, std::move(grey));
}

bool Report(bool holds, const std::string& what) {
    std::printf("%s: %s\n", holds ? "ok" : "WRONG", what.c_str());
    return holds;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : std::string();
    try {
        // Once, at start-up, before any file is opened.
        TPicture::RegisterFileFormat<TPgmImage>("pgm", "Portable graymaps");
        bool right =
            Report(GraphicFilter().find("Portable graymaps (*.pgm)|*.pgm") != std::string::npos,
                   "the open dialog's filter offers *.pgm: " + GraphicFilter());

        TPgmImage ramp;
        DrawRamp(ramp);
        ramp.SaveToFile(folder + "ramp.pgm");

        // Told by its first bytes: a TPgmImage, the same pixels.
        TPicture picture;
        picture.LoadFromFile(folder + "ramp.pgm");
        const auto* read = dynamic_cast<const TPgmImage*>(picture.Graphic());
        right &= Report(read && read->Width() == 64 && read->Height() == 32 &&
                            read->Pixel(63, 0) == 252 && read->Pixel(10, 16) == 0,
                        "TPicture read ramp.pgm as a 64 x 32 graymap");

        // The name does not decide: a graymap called .bmp is still a graymap.
        ramp.SaveToFile(folder + "not-a-bitmap.bmp");
        picture.LoadFromFile(folder + "not-a-bitmap.bmp");
        right &= Report(dynamic_cast<const TPgmImage*>(picture.Graphic()) != nullptr,
                        "not-a-bitmap.bmp was read as the graymap it is");

        // Converted for drawing: 8 bits a pixel over 256 greys, index = grey level.
        TBitmap bitmap;
        bitmap.Assign(picture.Graphic());
        const auto* top = static_cast<const std::uint8_t*>(bitmap.ScanLine(0));
        right &= Report(bitmap.PixelFormat() == pf8bit && top[63] == 252 &&
                            bitmap.PaletteColors()[252] == RGB(252, 252, 252),
                        "TBitmap::Assign made an 8-bit grey bitmap of it");
        bitmap.SaveToFile(folder + "ramp.bmp");

        // A file of no registered format is refused with the registry's message.
        std::ofstream(folder + "unknown.pgm", std::ios::binary) << "P6\n1 1\n255\nxyz";
        try {
            picture.LoadFromFile(folder + "unknown.pgm");
            right &= Report(false, "unknown.pgm (a colour pixmap) was refused");
        } catch (const EInvalidGraphic& e) {
            right &= Report(true, "unknown.pgm was refused: " + e.Message);
        }
        return right ? 0 : 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "custom-format: %s\n", e.Message.c_str());
        return 1;
    }
}
