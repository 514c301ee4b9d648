// The filters of the file dialogs: "Palette files (*.pal)|*.PAL|All files|*".
#pragma once

#include "platform/core/Api.h"

#include <string>
#include <vector>

namespace ximage3 {

// One entry of a filter: the description shown and the patterns that select files.
struct XIMAGE3_API TFilterEntry {
    std::string Description;           // "Palette files (*.pal)"
    std::vector<std::string> Patterns; // the entry's patterns split at ";": "*.bmp", "*.dib"
};
// Splits "desc|pattern|desc|pattern"; a description without a pattern gets "*".
XIMAGE3_API std::vector<TFilterEntry> ParseDialogFilter(const std::string& filter);

} // namespace ximage3
