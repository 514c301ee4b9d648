#include "platform/core/ComponentRegistration.h"
#include "platform/core/Exception.h"
#include "ximage3/ximage3.h"

#include <memory>

namespace ximage3 {

TXImage3::TXImage3(TComponent* AOwner) : TXImage3(AOwner, DefaultBmpCount) {}

TXImage3::TXImage3(TComponent* AOwner, std::int32_t count) : TImage(AOwner) {
    BmpCount = count;
    try {
        // Value-initialised: a set that fails part-way holds nulls where nothing was made.
        Bmps = new TBitmap*[static_cast<std::size_t>(count)]();
        LogPals = new LOGPALETTE*[static_cast<std::size_t>(count)]();
        RowTables = new std::uint8_t**[static_cast<std::size_t>(count)]();
        for (std::int32_t i = 0; i < count; ++i) {
            Bmps[i] = new TBitmap;
            Bmps[i]->SetPixelFormat(pf8bit);
            // Not a row table of the bitmap: a stand-in until the first ResizeBmp.
            RowTables[i] = new std::uint8_t*[PlaceholderRows]();
            // The first palette is black; users of the set replace it before showing a bitmap.
            LogPals[i] = new LOGPALETTE{};
            LogPals[i]->palVersion = 0x300;
            LogPals[i]->palNumEntries = 256;
            Bmps[i]->SetPalette(CreatePalette(LogPals[i]));
        }
    } catch (...) {
        ReleaseSet();
        throw;
    }
}

TXImage3::~TXImage3() {
    ReleaseSet();
}

void TXImage3::ReleaseSet() {
    for (std::int32_t i = 0; i < BmpCount; ++i) {
        if (Bmps && Bmps[i]) {
            delete Bmps[i];
            Bmps[i] = nullptr;
        }
        if (RowTables) {
            delete[] RowTables[i];
            RowTables[i] = nullptr;
        }
        if (LogPals) {
            delete LogPals[i];
            LogPals[i] = nullptr;
        }
    }
    delete[] Bmps;
    Bmps = nullptr;
    delete[] LogPals;
    LogPals = nullptr;
    delete[] RowTables;
    RowTables = nullptr;
}

void TXImage3::ResizeBmp(std::int32_t index, std::int32_t width, std::int32_t height) {
    if (index < 0 || index >= BmpCount)
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    // All or nothing: a size that cannot be given is refused before anything changes, and a
    // failure further on puts the old picture back, so that the slot keeps a bitmap and a
    // table that match. In unsigned arithmetic so that no sum overflows; a size that is
    // negative, or whose aligned value leaves 32 bits, is refused.
    const auto W = static_cast<std::int32_t>((static_cast<std::uint32_t>(width) + 7u) & ~7u);
    const auto H = static_cast<std::int32_t>((static_cast<std::uint32_t>(height) + 1u) & ~1u);
    if (width < 0 || height < 0 || W < 0 || H < 0)
        throw EInvalidGraphicOperation("Invalid image size");

    TBitmap* bitmap = Bmps[index];
    std::unique_ptr<std::uint8_t*[]> table;
    {
        TBitmap before; // shares the current picture: putting it back moves no pixel
        before.Assign(bitmap);
        try {
            bitmap->SetWidth(W); // the width first, then the height
            bitmap->SetHeight(H);
            table.reset(new std::uint8_t*[static_cast<std::size_t>(H)]);
        } catch (...) {
            bitmap->Assign(&before);
            throw;
        }
    } // let go before ScanLine, which would otherwise copy a picture shared with `before`
    // Only a picture that is still shared with another bitmap (its size did not change) is
    // copied here; if that copy fails the bitmap is as it was.
    for (std::int32_t i = 0; i < H; ++i)
        table[i] = static_cast<std::uint8_t*>(bitmap->ScanLine(H - 1 - i));
    delete[] RowTables[index];
    RowTables[index] = table.release();
}

namespace Ximage3 {

void Register() {
    RegisterComponents("Samples", {ComponentClassOf<TXImage3>("TXImage3")});
}

} // namespace Ximage3

} // namespace ximage3
