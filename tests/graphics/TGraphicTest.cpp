// What every graphic shares: the progress it reports.
#include "TestPattern.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A graphic that reports any percent it is given, as a format's arithmetic might.
class Reporter : public TestPattern {
public:
    using TGraphic::Progress;
};

// The handler's PercentDone is a byte: a percent out of 0 .. 100 reaches it as 0 or 100, never
// wrapped round (300 would arrive as 44) nor above the end of a progress bar.
TEST(GraphicProgress, APercentOutsideTheRangeReachesTheHandlerAtItsNearestEnd) {
    const struct {
        int Given;
        int Told;
    } cases[] = {{INT_MIN, 0}, {-1, 0},    {0, 0},     {1, 1},     {37, 37},      {99, 99},
                 {100, 100},   {101, 100}, {255, 100}, {300, 100}, {INT_MAX, 100}};
    Reporter graphic;
    std::vector<int> told;
    graphic.OnProgress = [&](TObject* sender, TProgressStage, std::uint8_t percent, bool,
                             const TRect&, const std::string&) {
        EXPECT_EQ(sender, &graphic);
        told.push_back(percent);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        told.clear();
        graphic.Progress(psRunning, c.Given, "Working");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], c.Told);
    }
}

TEST(GraphicProgress, WithoutAHandlerNothingIsCalled) {
    Reporter graphic;
    graphic.Progress(psRunning, 50, "Working"); // no handler: no call, no error
    bool called = false;
    graphic.OnProgress = [&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&,
                             const std::string&) { called = true; };
    graphic.Progress(psEnding, 100, "Working");
    EXPECT_TRUE(called);
}

} // namespace
