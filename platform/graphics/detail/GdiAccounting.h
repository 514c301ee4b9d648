// What the tests count and break in the GDI objects and the fonts' shared handles: live
// objects, deletes of handles that were not live, and a creation made to fail. Private to the
// class library: its own tests include it, and nothing of it is exported.
#pragma once

namespace ximage3 {

// The kinds of object that GdiLiveObjects counts.
enum class GdiKind {
    Palette, // HPALETTE objects
    Font     // HFONT objects
};

// How many objects of a kind exist now, and how many deletes named no living object.
int GdiLiveObjects(GdiKind kind);
int GdiInvalidDeletes();

// Fault injection: the next creation of that kind fails (returns null).
void GdiFailNextCreation(GdiKind kind);

// Live shared font resources (TFont.cpp), for tests of the sharing rules.
int FontResourceCount();

} // namespace ximage3
