// The command line, argument by argument.
#include "platform/core/ParamStr.h"

#include "platform/core/detail/ProgramArguments.h"

#include <gtest/gtest.h>

using namespace ximage3;

namespace {

// ParamCount leaves out the program name at index 0, so three arguments give 2, and an empty list
// gives 0 rather than -1. Indexes outside the list yield an empty string, not an error.
TEST(ParamStr, GivesEachArgumentWholeAndNothingOutsideTheRange) {
    SetProgramArguments({"/usr/bin/showcase", "my picture.bmp", "-x"});
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), "/usr/bin/showcase");
    EXPECT_EQ(ParamStr(1), "my picture.bmp");
    EXPECT_EQ(ParamStr(2), "-x");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");

    SetProgramArguments({});
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(0), "");
}

} // namespace
