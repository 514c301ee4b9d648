// The demo turning its picture many times in a row, and the demo form giving back all it
// took when it goes.
#include "DemoFixture.h"
#include "SoakCounts.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

int AnimationsToRun() {
    const char* text = std::getenv("SOAK_ANIMATIONS");
    const int n = text ? std::atoi(text) : 50;
    return n > 0 ? n : 50;
}

TEST_F(DemoTest, ManyAnimationsKeepMemoryAndHandlesFlat) {
    CopyDemoPicture();
    CreateForm();
    ASSERT_TRUE(errors.empty()) << errors[0];
    Application->SetPacedPresentation(false); // as fast as it goes
    int frameCount = 0;
    RecordFrames(); // also proves that every click draws its frames
    onFrame = [&](int) {
        ++frameCount;
        frames.clear(); // keep no copies: the soak measures the demo, not the recorder
    };

    // Warm-up: the toolkit's caches, the backing store and the first paint settle here.
    const int warmUp = 5;
    for (int i = 0; i < warmUp; ++i) Form1->Button1->Click();
    ASSERT_EQ(frameCount, 25 * warmUp);

    const HeldObjects held;
    const long startKiB = ResidentKiB();
    ASSERT_GT(startKiB, 0);
    const int animations = AnimationsToRun();
    const int every = animations >= 10 ? animations / 10 : 1;
    long peakKiB = startKiB;
    std::cout << "animations " << animations << ", after warm-up: " << held << ", resident "
              << startKiB << " KiB\n";
    for (int i = 1; i <= animations; ++i) {
        Form1->Button1->Click();
        ASSERT_EQ(HeldObjects{}, held) << "after animation " << i;
        const long now = ResidentKiB();
        peakKiB = std::max(peakKiB, now);
        if (i % every == 0 || i == animations)
            std::cout << "  animation " << i << ": resident " << now << " KiB ("
                      << (now - startKiB >= 0 ? "+" : "") << now - startKiB << ")\n";
    }
    EXPECT_EQ(frameCount, 25 * (warmUp + animations));
    RecordProperty("ResidentStartKiB", static_cast<int>(startKiB));
    RecordProperty("ResidentPeakKiB", static_cast<int>(peakKiB));
    // A leak of one 400 x 400 frame per animation would pass 2 MiB within 13 animations.
    const long marginKiB = 2048;
    if (MemoryGrowsByDesign())
        std::cout << "  (AddressSanitizer or valgrind: resident memory reported, not checked)\n";
    else
        EXPECT_LE(peakKiB - startKiB, marginKiB) << "resident memory grew";
}

// The demo form, as it goes, gives back every picture, palette, font and font resource that
// its creation, its set-up and its animations took: with the picture, and after a set-up
// that failed on each kind of bad file.
TEST_F(DemoTest, TheFormGivesBackEverythingItTookWhenItGoes) {
    struct Case {
        const char* what;
        void (*make)();
        bool works;
    } cases[] = {
        {"the demo picture", [] { CopyDemoPicture(); }, true},
        {"no picture", [] {}, false},
        {"not a bitmap", [] { std::ofstream(DemoPictureName) << "BM, but no more"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(DemoPictureName);
        c.make();
        const HeldObjects before;
        errors.clear();
        CreateForm();
        EXPECT_EQ(errors.empty(), c.works);
        Form1->Button1->Click();
        Form1->Button1->Click();
        EXPECT_NE(HeldObjects{}, before) << "the form holds its bitmaps' pictures and palettes";
        delete Form1;
        Form1 = nullptr;
        EXPECT_EQ(HeldObjects{}, before);
    }
}

} // namespace
