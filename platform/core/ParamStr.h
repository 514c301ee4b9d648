// The program's command line, argument by argument: ParamStr(0) is the program's path,
// ParamStr(1) to ParamStr(ParamCount()) the arguments, each whole (names with spaces stay
// one argument). The toolkit's own options (-platform, -style, ...) are not among them.
#pragma once

#include "platform/core/Api.h"

#include <string>

namespace ximage3 {

// The number of arguments after the program's path.
XIMAGE3_API int ParamCount();
// Empty for an index outside 0..ParamCount().
XIMAGE3_API std::string ParamStr(int index);

} // namespace ximage3
