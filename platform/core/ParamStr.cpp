/*
 * Keeps one process-wide list of strings, program path first, which SetProgramArguments replaces
 * whole and the two readers index. Until it is set, both readers see an empty list.
 */
#include "platform/core/ParamStr.h"

#include "platform/core/detail/ProgramArguments.h"

#include <string>
#include <utility>
#include <vector>

namespace ximage3 {

namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

} // namespace

int ParamCount() {
    const auto& a = Arguments();
    // The path is not counted: three strings give 2, and an unset list gives 0, not -1.
    return a.empty() ? 0 : static_cast<int>(a.size()) - 1;
}

std::string ParamStr(int index) {
    const auto& a = Arguments();
    if (index < 0 || static_cast<std::size_t>(index) >= a.size()) return {};
    return a[static_cast<std::size_t>(index)];
}

void SetProgramArguments(std::vector<std::string> arguments) {
    Arguments() = std::move(arguments);
}

} // namespace ximage3
