/*
 * Checks how a font object and its GDI handle stay in step: the handle is built from the
 * properties when first asked for, shared between fonts with equal properties, or handed in
 * ready-made through SetHandle. The tests read a handle's LOGFONT back and use a non-zero
 * escapement as a marker, since no font property holds an angle: a turned record means the given
 * handle is still in use, a level one means the font built its own. Several tests also take
 * LiveCounts before an inner scope and compare after it, so the destructors have run and a leaked
 * handle shows.
 */
#include "GraphicsTestSupport.h"
#include "platform/graphics/TFont.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace ximage3;

namespace {

LOGFONT RecordOf(HFONT handle) {
    LOGFONT lf{};
    GetObject(handle, sizeof lf, &lf);
    return lf;
}

// Calling Handle() makes the font build its own handle first if it has none. The result is a
// separate GDI object that the caller owns until SetHandle takes it over. Angles are in tenths of
// a degree, so 450 is 45 degrees.
HFONT Turned(TFont& font, int angle) {
    LOGFONT lf = RecordOf(font.Handle());
    lf.lfEscapement = lf.lfOrientation = angle;
    return CreateFontIndirect(&lf);
}

TEST(Font, HandleIsMadeFromThePropertiesOnFirstUse) {
    TFont f;
    f.SetName("DejaVu Sans");
    f.SetHeight(-17);
    f.SetStyle(fsBold | fsItalic);
    // Must come before the first Handle() call, which is what allocates.
    EXPECT_FALSE(f.HandleAllocated());
    LOGFONT lf = RecordOf(f.Handle());
    EXPECT_TRUE(f.HandleAllocated());
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(lf.lfHeight, -17);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(lf.lfOutPrecision, OUT_DEFAULT_PRECIS);
}

TEST(Font, EqualPropertiesShareOneHandleUntilTheLastLetsGo) {
    const LiveCounts start;
    {
        TFont a, b;
        b.SetColor(clRed); // not part of the handle
        HFONT shared = a.Handle();
        EXPECT_EQ(b.Handle(), shared);
        // Two fonts add only one live object, so the handle is counted per distinct set of
        // properties, not per font.
        EXPECT_EQ(GdiLiveObjects(GdiKind::Font), start.fonts + 1);
        {
            TFont c;
            c.SetHeight(-30);
            EXPECT_NE(c.Handle(), shared);
            EXPECT_EQ(GdiLiveObjects(GdiKind::Font), start.fonts + 2);
        }
        EXPECT_EQ(GdiLiveObjects(GdiKind::Font), start.fonts + 1);
    }
    EXPECT_EQ(LiveCounts{}, start);
}

TEST(Font, SetHandleTakesItOverAndReadsThePropertiesBack) {
    const LiveCounts start;
    {
        TFont f;
        LOGFONT lf{};
        lf.lfHeight = -21;
        lf.lfWeight = FW_BOLD;
        lf.lfUnderline = 1;
        lf.lfCharSet = 0;
        lf.lfPitchAndFamily = FIXED_PITCH;
        lf.lfEscapement = 450;
        std::strcpy(lf.lfFaceName, "DejaVu Sans Mono");
        HFONT h = CreateFontIndirect(&lf);
        int changes = 0;
        f.OnChange = [&] { ++changes; };
        f.SetHandle(h);
        EXPECT_EQ(f.Handle(), h);
        EXPECT_EQ(f.Name(), "DejaVu Sans Mono");
        EXPECT_EQ(f.Height(), -21);
        EXPECT_EQ(f.Style(), fsBold | fsUnderline);
        EXPECT_EQ(f.Charset(), 0);
        EXPECT_EQ(f.Pitch(), fpFixed);
        // Several properties change at once, yet listeners are told once.
        EXPECT_EQ(changes, 1);
    }
    EXPECT_EQ(LiveCounts{}, start); // the font deleted the handle it was given
}

// A font given the handle it already holds must not let go of it first: it is the only user,
// so the handle would be deleted and the font left holding a dead one.
TEST(Font, SetHandleWithTheHandleItHoldsKeepsIt) {
    const LiveCounts start;
    {
        TFont f;
        f.SetName("DejaVu Sans");
        f.SetHeight(-19);
        HFONT turned = Turned(f, 450);
        f.SetHandle(turned);
        int changes = 0;
        // Installed after the first SetHandle, so only the repeated call is counted.
        f.OnChange = [&] { ++changes; };
        f.SetHandle(turned);
        EXPECT_EQ(f.Handle(), turned);
        EXPECT_EQ(GdiLiveObjects(GdiKind::Font), start.fonts + 1);
        const LOGFONT lf = RecordOf(f.Handle());
        EXPECT_EQ(lf.lfEscapement, 450);
        EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
        EXPECT_EQ(f.Name(), "DejaVu Sans");
        EXPECT_EQ(f.Height(), -19);
        EXPECT_EQ(changes, 0) << "nothing changed";
    }
    EXPECT_EQ(LiveCounts{}, start); // deleted once, when the font went
}

TEST(Font, SettingAPropertyEvenToItsValueLevelsTheFont) {
    using Setter = void (*)(TFont&);
    // Each setter writes back the value just read, so a setter that returned early on an equal
    // value would leave the font turned and fail here.
    const Setter setters[] = {
        [](TFont& f) { f.SetSize(f.Size()); },       [](TFont& f) { f.SetHeight(f.Height()); },
        [](TFont& f) { f.SetName(f.Name()); },       [](TFont& f) { f.SetStyle(f.Style()); },
        [](TFont& f) { f.SetCharset(f.Charset()); }, [](TFont& f) { f.SetPitch(f.Pitch()); },
    };
    const LiveCounts start;
    for (Setter set : setters) {
        TFont f;
        HFONT turned = Turned(f, 900);
        f.SetHandle(turned);
        set(f);
        // The test looks at the new handle's record and leaves the old one alone, because the font
        // owned it and may have deleted it by now.
        HFONT after = f.Handle();
        EXPECT_EQ(RecordOf(after).lfEscapement, 0);
        EXPECT_EQ(RecordOf(after).lfOutPrecision, OUT_DEFAULT_PRECIS);
    }
    EXPECT_EQ(LiveCounts{}, start);
}

TEST(Font, ColourKeepsTheHandle) {
    TFont f;
    HFONT turned = Turned(f, 900);
    f.SetHandle(turned);
    f.SetColor(clBlue);
    EXPECT_EQ(f.Handle(), turned);
    EXPECT_EQ(f.Color(), clBlue);
}

TEST(Font, OnlyTheFontGivenTheHandleTurns) {
    TFont a, b;
    HFONT shared = a.Handle();
    ASSERT_EQ(b.Handle(), shared);
    // The argument copies the shared record before SetHandle gives up a's share. That release must
    // not delete the handle, as b still uses it.
    a.SetHandle(Turned(a, 900));
    EXPECT_EQ(b.Handle(), shared);
    EXPECT_EQ(RecordOf(b.Handle()).lfEscapement, 0);
    EXPECT_EQ(RecordOf(a.Handle()).lfEscapement, 900);
    EXPECT_EQ(RecordOf(shared).lfHeight, TFont::DefaultHeight); // still alive for b
}

TEST(Font, NullHandleMeansTheDefaultFont) {
    const LiveCounts start;
    {
        TFont f;
        f.SetName("DejaVu Serif");
        f.SetHeight(-40);
        f.SetStyle(fsItalic);
        f.SetColor(clRed);
        // Resets name, height and style but not the colour, which lies outside the handle.
        f.SetHandle(nullptr);
        EXPECT_EQ(f.Name(), TFont::DefaultName);
        EXPECT_EQ(f.Height(), TFont::DefaultHeight);
        EXPECT_EQ(f.Style(), 0);
        EXPECT_EQ(f.Color(), clRed);
        ASSERT_NE(f.Handle(), nullptr);
        EXPECT_EQ(RecordOf(f.Handle()).lfHeight, TFont::DefaultHeight);
    }
    EXPECT_EQ(LiveCounts{}, start);
}

TEST(Font, AssignCopiesPropertiesAndBuildsALevelFont) {
    TFont a, b;
    a.SetName("DejaVu Sans");
    a.SetHeight(-15);
    a.SetColor(clLime);
    // The turned handle is what makes this telling: Assign carries over properties only, so b
    // builds a level handle of its own.
    a.SetHandle(Turned(a, 450));
    b.Assign(&a);
    EXPECT_EQ(b.Name(), "DejaVu Sans");
    EXPECT_EQ(b.Height(), -15);
    EXPECT_EQ(b.Color(), clLime);
    EXPECT_EQ(RecordOf(b.Handle()).lfEscapement, 0);
}

TEST(Font, SizeAndHeightDescribeTheSameThing) {
    TFont f;
    f.SetSize(12);
    // Four pixels to three points: 12 * 4 / 3 = 16, negative as LOGFONT marks character height.
    // Going back, 11 * 3 / 4 = 8.25 reads as size 8.
    EXPECT_EQ(f.Height(), -16);
    EXPECT_EQ(f.Size(), 12);
    f.SetHeight(-11);
    EXPECT_EQ(f.Size(), 8);
}

} // namespace
