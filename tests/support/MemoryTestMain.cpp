// The main of the toolkit-neutral tests: the memory widget set installed, no toolkit.
#include "MemoryWidgetSet.h"
#include "PictureFormatsRestored.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PictureFormatsRestored);
    SetWidgetSet(&MemoryWidgetSet::Installed());
    int result = RUN_ALL_TESTS();
    SetWidgetSet(nullptr);
    return result;
}
