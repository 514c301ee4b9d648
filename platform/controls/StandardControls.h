// The class library's controls, for the form reader.
#pragma once

#include "platform/core/Api.h"

namespace ximage3 {

// Registers TButton, TCheckBox, TImage, TLabel, TProgressBar and TTrackBar under their names
// (RegisterClass), so that form resources can name them. Any number of calls; a form calls it
// before it reads its resource. A new control of the library adds its line here.
XIMAGE3_API void RegisterStandardControls();

} // namespace ximage3
