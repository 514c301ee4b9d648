/*
 * Implements palettes and fonts as heap objects registered in one map per kind. Creation copies
 * the caller's record and registers it, queries look the handle up and copy data out, and
 * DeleteObject frees and unregisters it. The functions share a single Objects instance and hold
 * its lock for their whole run, so a lookup and the use of what it found cannot be split by a
 * delete on another thread.
 */
#include "platform/graphics/Gdi.h"

#include "platform/graphics/detail/GdiAccounting.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ximage3 {

namespace {

struct PaletteObject {
    std::vector<PALETTEENTRY> entries;
};

struct FontObject {
    LOGFONT font;
};

// Every live object, by handle. The handle is the address of the object, but it is only
// ever dereferenced after it has been found here, so a stale handle is refused safely.
struct Objects {
    std::mutex lock;
    std::unordered_map<const void*, PaletteObject*> palettes;
    std::unordered_map<const void*, FontObject*> fonts;
    int invalidDeletes = 0;
    bool failNextPalette = false;
    bool failNextFont = false;
};

Objects& objects() {
    // Constructed at first use, so handles can be made even during static initialisation
    // elsewhere.
    static Objects o;
    return o;
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    Objects& o = objects();
    std::lock_guard guard(o.lock);
    // Reads and clears the request in one step: it fails one creation, even one whose record is
    // bad.
    if (std::exchange(o.failNextPalette, false)) return nullptr;
    // palPalEntry has 256 elements; a larger count would read past its end.
    if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 256) return nullptr;
    auto* p = new PaletteObject{{lp->palPalEntry, lp->palPalEntry + lp->palNumEntries}};
    o.palettes.emplace(p, p);
    return reinterpret_cast<HPALETTE>(p);
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    Objects& o = objects();
    std::lock_guard guard(o.lock);
    if (std::exchange(o.failNextFont, false)) return nullptr;
    if (!lf) return nullptr;
    auto* f = new FontObject{*lf};
    f->font.lfFaceName[LF_FACESIZE - 1] = '\0'; // a face name is always terminated
    o.fonts.emplace(f, f);
    return reinterpret_cast<HFONT>(f);
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
    Objects& o = objects();
    std::lock_guard guard(o.lock);
    if (auto it = o.fonts.find(object); it != o.fonts.end()) {
        // A size of -1 copies nothing, 20 the first 20 bytes, and 100 the full 60. With a null
        // buffer the size is ignored and 60 returned.
        int n = std::clamp(size, 0, static_cast<int>(sizeof(LOGFONT)));
        if (buffer) std::memcpy(buffer, &it->second->font, static_cast<std::size_t>(n));
        return buffer ? n : static_cast<int>(sizeof(LOGFONT));
    }
    if (auto it = o.palettes.find(object); it != o.palettes.end()) {
        // Unlike a font, a palette gives 0 for a null buffer.
        if (!buffer || size < 2) return 0;
        auto count = static_cast<std::uint16_t>(it->second->entries.size());
        std::memcpy(buffer, &count, sizeof count);
        return 2;
    }
    return 0;
}

unsigned GetPaletteEntries(HPALETTE palette, unsigned start, unsigned count,
                           PALETTEENTRY* entries) {
    Objects& o = objects();
    std::lock_guard guard(o.lock);
    auto it = o.palettes.find(palette);
    if (it == o.palettes.end()) return 0;
    const auto& all = it->second->entries;
    // Must precede the subtraction below, which is unsigned and would wrap for a start past the
    // end.
    if (start >= all.size()) return 0;
    // With 16 entries, start 10 and count 20, n is 6. A null entries pointer still gets this
    // count.
    unsigned n = std::min<unsigned>(count, static_cast<unsigned>(all.size()) - start);
    if (entries) std::copy_n(all.begin() + start, n, entries);
    return n;
}

bool DeleteObject(HGDIOBJ object) {
    Objects& o = objects();
    std::lock_guard guard(o.lock);
    if (auto it = o.palettes.find(object); it != o.palettes.end()) {
        delete it->second;
        o.palettes.erase(it);
        return true;
    }
    if (auto it = o.fonts.find(object); it != o.fonts.end()) {
        delete it->second;
        o.fonts.erase(it);
        return true;
    }
    // A null handle is in neither map, so deleting it counts too.
    ++o.invalidDeletes;
    return false;
}

int GdiLiveObjects(GdiKind kind) {
    Objects& o = objects();
    std::lock_guard guard(o.lock);
    return static_cast<int>(kind == GdiKind::Palette ? o.palettes.size() : o.fonts.size());
}

int GdiInvalidDeletes() {
    Objects& o = objects();
    std::lock_guard guard(o.lock);
    return o.invalidDeletes;
}

// The request waits for the next creation of its kind; asking twice before then still fails just
// one.
void GdiFailNextCreation(GdiKind kind) {
    Objects& o = objects();
    std::lock_guard guard(o.lock);
    (kind == GdiKind::Palette ? o.failNextPalette : o.failNextFont) = true;
}

} // namespace ximage3
