// What the process holds: pictures, palette and font handles, font resources, and memory.
#pragma once

#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TFont.h"
#include "platform/graphics/detail/BitmapImage.h"
#include "platform/graphics/detail/GdiAccounting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <unistd.h>

using namespace ximage3;

struct HeldObjects {
    int images = BitmapImageCount();
    int palettes = GdiLiveObjects(GdiKind::Palette);
    int fonts = GdiLiveObjects(GdiKind::Font);
    int fontResources = FontResourceCount();
    int invalidDeletes = GdiInvalidDeletes();
    bool operator==(const HeldObjects&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const HeldObjects& h) {
    return out << "{pictures " << h.images << ", palettes " << h.palettes << ", fonts " << h.fonts
               << ", font resources " << h.fontResources << ", invalid deletes " << h.invalidDeletes
               << "}";
}

// Resident memory in KiB, from /proc/self/statm.
inline long ResidentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// AddressSanitizer keeps freed memory in quarantine, and valgrind's own memory (its code
// cache) counts as the process's: resident memory then grows by design.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool BuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool BuiltWithAddressSanitizer = true;
#else
inline constexpr bool BuiltWithAddressSanitizer = false;
#endif
#else
inline constexpr bool BuiltWithAddressSanitizer = false;
#endif

inline bool MemoryGrowsByDesign() {
    const char* preload = std::getenv("LD_PRELOAD");
    const bool underValgrind = preload && std::strstr(preload, "vgpreload");
    return BuiltWithAddressSanitizer || underValgrind;
}
