// Finds where drawn text left its ink, to judge its direction.
#pragma once

#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"

#include <algorithm>
#include <climits>
#include <string>

using namespace ximage3;

// Where the ink of a text lies, relative to the point it was drawn at.
struct Ink {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    double cx = 0, cy = 0; // centre of mass
    int count = 0;
};

// A 240 x 240 black 24-bit bitmap whose canvas draws white DejaVu Sans of 24 pixels
// with a clear brush.
inline void PrepareInkCanvas(TBitmap& b) {
    b.SetPixelFormat(pf24bit);
    b.SetSize(240, 240);
    TCanvas* c = b.Canvas();
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetName("DejaVu Sans");
    c->Font()->SetHeight(-24);
    c->Font()->SetColor(clWhite);
}

// Where the white pixels of the bitmap lie.
inline Ink InkOf(TBitmap& b) {
    TCanvas* c = b.Canvas();
    Ink ink;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            if (GetRValue(c->Pixel(x, y)) > 128) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
                ink.cx += x, ink.cy += y, ++ink.count;
            }
    if (ink.count) ink.cx /= ink.count, ink.cy /= ink.count;
    return ink;
}

// The ink of `text` drawn at (px, py) with the font turned to `escapement` by hand.
inline Ink TextInk(int escapement, const std::string& text, int px, int py) {
    TBitmap b;
    PrepareInkCanvas(b);
    TCanvas* c = b.Canvas();
    LOGFONT lf{};
    GetObject(c->Font()->Handle(), sizeof lf, &lf);
    lf.lfEscapement = lf.lfOrientation = escapement;
    c->Font()->SetHandle(CreateFontIndirect(&lf));
    c->TextOut(px, py, text);
    return InkOf(b);
}
