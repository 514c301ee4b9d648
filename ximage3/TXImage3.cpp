#include "platform/ComponentRegistration.h"
#include "platform/Exception.h"
#include "ximage3/ximage3.h"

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
    // In unsigned arithmetic so that no sum overflows; negative sizes stay negative and are
    // refused by the bitmap.
    const auto W = static_cast<std::int32_t>((static_cast<std::uint32_t>(width) + 7u) & ~7u);
    const auto H = static_cast<std::int32_t>((static_cast<std::uint32_t>(height) + 1u) & ~1u);
    TBitmap* bitmap = Bmps[index];
    bitmap->SetWidth(width < 0 ? width : W);
    bitmap->SetHeight(height < 0 ? height : H);

    delete[] RowTables[index];
    RowTables[index] = nullptr; // never left pointing at the released table
    const std::int32_t rows = bitmap->Height();
    auto** table = new std::uint8_t*[static_cast<std::size_t>(rows)];
    try {
        for (std::int32_t i = 0; i < rows; ++i)
            table[i] = static_cast<std::uint8_t*>(bitmap->ScanLine(rows - 1 - i));
    } catch (...) {
        delete[] table;
        throw;
    }
    RowTables[index] = table;
}

namespace Ximage3 {

void Register() {
    RegisterComponents("Samples", {ComponentClassOf<TXImage3>("TXImage3")});
}

} // namespace Ximage3
