#include "ximage3/ximage3.h"

namespace ximage3 {

void TXImage3::SetFontAngle(TCanvas* canvas, std::int32_t angle) {
    TFont* font = canvas->Font();
    LOGFONT record{};
    GetObject(font->Handle(), sizeof record, &record);
    record.lfEscapement = angle;
    record.lfOrientation = angle;
    record.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    // The font takes the new handle over (a null one means its default font).
    font->SetHandle(CreateFontIndirect(&record));
}

} // namespace ximage3
