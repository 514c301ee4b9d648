#include "platform/graphics/TGraphic.h"

#include "platform/core/Exception.h"

namespace ximage3 {

void TGraphic::LoadFromBytes(std::span<const std::uint8_t>, const std::string& fileName) {
    throw EInvalidGraphic("Cannot read " + fileName + " from memory",
                          "this format reads files only", fileName);
}

void TGraphic::Progress(TProgressStage stage, int percentDone, const std::string& message,
                        const TRect& ready, bool redrawNow) const {
    if (!OnProgress) return;
    const int percent = percentDone < 0 ? 0 : percentDone > 100 ? 100 : percentDone;
    // The event takes the graphic as its sender, as every event does, though the work reporting
    // may be a const one (a save).
    OnProgress(const_cast<TGraphic*>(this), stage, static_cast<std::uint8_t>(percent), redrawNow,
               ready, message);
}

} // namespace ximage3
