// picture-memory FILE: reads a picture of any format the class library reads, assigns it to a
// bitmap and reduces that to 8 bits, as a program showing it does, and prints what the memory
// came to: the decoded picture's bytes, the 8-bit result's, the process's peak resident memory
// above what it had before the read, and that peak over the bound 2 x decoded + 8-bit result.
// bench/README's memory table is made with it.
#include "platform/core/Exception.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"
#include "platform/imaging/TImageGraphic.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <sys/resource.h>

using namespace ximage3;

namespace {

// Resident memory now, from /proc (bytes).
std::uint64_t ResidentNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// The highest resident memory so far (bytes).
std::uint64_t ResidentPeak() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::uint64_t(usage.ru_maxrss) * 1024;
}

double MiB(std::uint64_t bytes) {
    return double(bytes) / double(1 << 20);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture-memory FILE\n");
        return 2;
    }
    try {
        RegisterPictureFormats();
        const std::uint64_t before = ResidentNow();
        TPicture picture;
        picture.LoadFromFile(argv[1]);
        std::uint64_t decoded = 0;
        if (auto* image = dynamic_cast<const TImageGraphic*>(picture.Graphic()))
            decoded = image->Image().pixels.size();
        else if (auto* bitmap = dynamic_cast<const TBitmap*>(picture.Graphic()))
            decoded = std::uint64_t(bitmap->Stride()) * std::uint64_t(bitmap->Height());
        const std::uint64_t afterRead = ResidentPeak() - before;
        TBitmap bitmap;
        bitmap.Assign(picture.Graphic());
        bitmap.SetPixelFormat(pf8bit);
        const std::uint64_t eightBit =
            std::uint64_t(bitmap.Stride()) * std::uint64_t(bitmap.Height());
        const std::uint64_t peak = ResidentPeak() - before;
        const double bound = 2.0 * double(decoded) + double(eightBit);
        std::printf("%s %d x %d: decoded %.0f MiB, 8-bit %.0f MiB, peak after reading %.0f MiB, "
                    "peak %.0f MiB, %.2f of the bound\n",
                    argv[1], bitmap.Width(), bitmap.Height(), MiB(decoded), MiB(eightBit),
                    MiB(afterRead), MiB(peak), double(peak) / bound);
    } catch (const Exception& e) {
        std::fprintf(stderr, "picture-memory: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picture-memory: %s\n", e.what());
        return 1;
    }
    return 0;
}
