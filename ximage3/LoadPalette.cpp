#include "platform/dialogs/TOpenDialog.h"
#include "ximage3/PaletteFile.h"
#include "ximage3/ximage3.h"

#include <fstream>

namespace ximage3 {

void TXImage3::LoadPalette() {
    // A new dialog every time, owned by the control: should the platform raise while it is
    // shown, the dialog goes with the control.
    auto* dialog = new TOpenDialog(this);
    dialog->SetTitle("Open Palette File");
    dialog->SetFilter("Palette files (*.pal)|*.PAL");
    dialog->SetFileName(PalFile.empty() ? "color1.pal" : PalFile);
    if (dialog->Execute()) {
        PalFile = dialog->FileName();
        // Raw bytes, whatever the file's length: a short file supplies its own length of
        // PalData, a long one only its first 1024 bytes. Nothing is reported.
        std::ifstream file(PalFile, std::ios::in | std::ios::binary);
        ReadPaletteBytes(file, PalData);
    }
    delete dialog;
}

void TXImage3::AssignPalette(std::int32_t index) {
    LOGPALETTE& record = *LogPals[index];
    for (int i = 0; i < 256; ++i) {
        record.palPalEntry[i].peRed = PalData[4 * i];
        record.palPalEntry[i].peGreen = PalData[4 * i + 1];
        record.palPalEntry[i].peBlue = PalData[4 * i + 2];
        record.palPalEntry[i].peFlags = 0;
    }
    // The bitmap takes the handle over; the control keeps none.
    Bmps[index]->SetPalette(CreatePalette(&record));
}

} // namespace ximage3
