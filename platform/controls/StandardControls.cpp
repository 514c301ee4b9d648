/*
 * Ties the names that form resources use to the C++ control classes. On each line the string and
 * the template argument must name the same class, as nothing here compares them.
 */
#include "platform/controls/StandardControls.h"

#include "platform/controls/TButton.h"
#include "platform/controls/TCheckBox.h"
#include "platform/controls/TImage.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TProgressBar.h"
#include "platform/controls/TTrackBar.h"

namespace ximage3 {

void RegisterStandardControls() {
    RegisterClass<TButton>("TButton");
    RegisterClass<TCheckBox>("TCheckBox");
    RegisterClass<TImage>("TImage");
    RegisterClass<TLabel>("TLabel");
    RegisterClass<TProgressBar>("TProgressBar");
    RegisterClass<TTrackBar>("TTrackBar");
}

} // namespace ximage3
