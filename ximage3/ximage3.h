// TXImage3: an image control with a set of 8-bit off-screen bitmaps.
//
// Besides what TImage shows, the control owns BmpCount bitmaps, each with its own logical
// palette record and a row table: entry i of RowTables[k] is the address of the first byte
// of the i-th row from the bottom of Bmps[k], so that pixel code reaches any row with one
// load and never goes through the bitmap object. ResizeBmp gives a bitmap a width that is a
// multiple of 8 and an even height, and builds its row table; a table stays valid until the
// bitmap's pixel memory is replaced (a new size, format or palette, a load or an assignment).
//
// The control also reads raw 256-colour palette files (LoadPalette) and gives their colours
// to a bitmap of the set (AssignPalette), and turns any canvas font to an angle (SetFontAngle).
#pragma once

#include "platform/controls/TImage.h"
#include "platform/core/Api.h"
#include "platform/core/TComponent.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TCanvas.h"

#include <cstdint>
#include <string>

namespace ximage3 {

class XIMAGE3_API TXImage3 : public TImage {
public:
    // A set of three bitmaps. This is the owner-only constructor that the form reader calls.
    explicit TXImage3(TComponent* AOwner);
    // A set of `count` bitmaps (0 or more).
    TXImage3(TComponent* AOwner, std::int32_t count);
    // Releases every bitmap, logical palette record and row table of the set.
    ~TXImage3() override;

    // Gives Bmps[index] the width raised to a multiple of 8 and the height raised to an even
    // number, then rebuilds RowTables[index] with one entry per row, entry 0 the bottom row.
    // All or nothing: an index outside the set raises Exception, a negative size or one whose
    // aligned value does not fit 32 bits EInvalidGraphicOperation, and a picture too large
    // for memory EOutOfResources; the bitmap and its row table are then as they were.
    void ResizeBmp(std::int32_t index, std::int32_t width, std::int32_t height);

    // Lets the user pick a palette file and reads its first 1024 bytes into PalData.
    void LoadPalette();
    // Gives Bmps[index] a new palette made from the 256 colours held in PalData.
    void AssignPalette(std::int32_t index);

    // Turns the canvas's font to `angle` tenths of a degree, counter-clockwise, in an
    // outline font. Changes nothing of the control.
    void SetFontAngle(TCanvas* canvas, std::int32_t angle);

    std::int32_t BmpCount = 0;           // bitmaps in the set: entries of Bmps, LogPals, RowTables
    std::string PalFile;                 // the palette file last confirmed in the dialog
    TBitmap** Bmps = nullptr;            // owned
    LOGPALETTE** LogPals = nullptr;      // owned, one per bitmap
    std::uint8_t*** RowTables = nullptr; // owned, one per bitmap
    std::uint8_t PalData[1024] = {};     // 256 records of red, green, blue and an unused byte

    static constexpr std::int32_t DefaultBmpCount = 3; // the owner-only constructor's set
    // Entries of a row table before the first ResizeBmp of its bitmap: all null, not rows.
    static constexpr int PlaceholderRows = 8;

private:
    void ReleaseSet();
};

namespace Ximage3 {

// Puts TXImage3 on the form designer's page "Samples".
XIMAGE3_API void Register();

namespace detail {
// Lets the form reader create the control by its class name.
inline const bool classRegistered = (RegisterClass<TXImage3>("TXImage3"), true);
} // namespace detail

} // namespace Ximage3

} // namespace ximage3
