// The installed showcase on a real X server with a window manager, driven as a person drives it:
// the keyboard and the window's frame, its dialogs typed into; what it shows read from the
// server and what it writes read back from the files.
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TPicture.h"
#include "platform/imaging/PictureFormats.h"

#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

// Xlib last: its macros would clash with the headers above.
#include "tests/support/XScreen.h"

using namespace ximage3;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The window of that title anywhere under the root: a window manager puts the program's window
// inside a frame of its own.
Window FindWindowNamed(Display* display, Window under, const std::string& title) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name && XGetWindowAttributes(display, children[i], &a) &&
                a.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        if (!found) found = FindWindowNamed(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

Window WaitForWindow(Display* display, const std::string& title, std::chrono::milliseconds wait) {
    const auto end = xscreen::Clock::now() + wait;
    for (; xscreen::Clock::now() < end; std::this_thread::sleep_for(50ms))
        if (Window w = FindWindowNamed(display, DefaultRootWindow(display), title)) return w;
    return 0;
}

// A key with modifiers, pressed and let go as on a keyboard ("Control_L", "s").
void Key(Display* display, const std::string& key, const std::vector<std::string>& held = {}) {
    for (const std::string& m : held)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(m.c_str())), True, 0);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(m->c_str())), False,
                          0);
    XFlush(display);
    std::this_thread::sleep_for(150ms);
}

// A file's name typed into the dialog's name field, over what it proposed, and confirmed.
void TypeName(Display* display, const std::string& text) {
    std::this_thread::sleep_for(800ms); // the dialog up
    Key(display, "a", {"Control_L"});
    for (char c : text) {
        const bool upper = std::isupper(static_cast<unsigned char>(c));
        std::string name(1, char(std::tolower(static_cast<unsigned char>(c))));
        if (c == '/') name = "slash";
        if (c == '.') name = "period";
        if (c == '-') name = "minus";
        if (c == '_') name = "underscore";
        Key(display, name,
            upper || c == '_' ? std::vector<std::string>{"Shift_L"} : std::vector<std::string>{});
    }
    Key(display, "Return");
}

bool WaitForFile(const fs::path& file, std::chrono::milliseconds wait) {
    const auto end = xscreen::Clock::now() + wait;
    for (; xscreen::Clock::now() < end; std::this_thread::sleep_for(50ms))
        if (fs::exists(file) && fs::file_size(file) > 0) {
            std::this_thread::sleep_for(300ms); // renamed into place whole
            return true;
        }
    return false;
}

struct Read {
    std::vector<std::uint8_t> Indexes; // top row first
    std::array<TColor, 256> Colours;
    int Width = 0, Height = 0, Transparent = -1;
};
Read ReadBack(const fs::path& file) {
    TPicture picture;
    picture.LoadFromFile(file);
    TBitmap bitmap;
    bitmap.Assign(picture.Graphic());
    Read read;
    read.Width = bitmap.Width(), read.Height = bitmap.Height();
    read.Transparent = bitmap.TransparentIndex();
    read.Colours = bitmap.PaletteColors();
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit) << file;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
        read.Indexes.insert(read.Indexes.end(), row, row + bitmap.Width());
    }
    return read;
}

constexpr std::uint32_t Backdrop = 0x303030;

TEST(ShowcaseOnScreen, OpensZoomsTurnsSavesAndCancelsAsAPersonWould) {
    RegisterPictureFormats();
    char folderName[] = "/tmp/showcase-screen-XXXXXX";
    ASSERT_NE(mkdtemp(folderName), nullptr);
    const fs::path folder = folderName;
    // The photo, once as 8 bits of its own (which stay exact), and a large one to cancel.
    TPicture photo;
    photo.LoadFromFile(std::string(PHOTO_DIR) + "/astronaut.png");
    fs::copy_file(std::string(PHOTO_DIR) + "/astronaut.png", folder / "astronaut.png");
    TBitmap eight;
    eight.Assign(photo.Graphic());
    eight.SetPixelFormat(pf8bit);
    // One index left free, for the working area around the picture.
    for (int y = 0; y < eight.Height(); ++y) {
        auto* row = static_cast<std::uint8_t*>(eight.ScanLine(y));
        for (int x = 0; x < eight.Width(); ++x) row[x] = std::min<std::uint8_t>(row[x], 254);
    }
    eight.SaveToFile(folder / "astronaut8.bmp");
    {
        TBitmap big;
        big.SetPixelFormat(pf24bit);
        big.SetSize(6000, 4000);
        for (int y = 0; y < 4000; ++y) {
            auto* row = static_cast<std::uint8_t*>(big.ScanLine(y));
            for (int x = 0; x < 3 * 6000; ++x) row[x] = std::uint8_t((x * 7 + y * 13) ^ (x >> 5));
        }
        const auto jpeg = TPicture::FindGraphicClassWithFileExt("jpg")->Create();
        jpeg->Assign(&big);
        jpeg->SaveToFile(folder / "big.jpg");
    }

    const xscreen::DisplayPtr display(XOpenDisplay(nullptr));
    ASSERT_TRUE(display) << "no X server";
    Display* d = display.get();
    xscreen::ChildProgram openbox("/usr/bin/openbox", folderName, LEAK_SUPPRESSIONS);
    std::this_thread::sleep_for(800ms);
    xscreen::ChildProgram showcase(SHOWCASE_PROGRAM, folderName, LEAK_SUPPRESSIONS,
                                   {"astronaut8.bmp"});
    const Window window = WaitForWindow(d, "astronaut8.bmp - TXImage3 Showcase", 15s);
    ASSERT_NE(window, 0u) << "the window of the picture named";
    // Its icon is the one installed with it (Qt's own is none).
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* icon = nullptr;
    XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), 0, 4, False,
                       AnyPropertyType, &type, &format, &items, &after, &icon);
    EXPECT_GE(items, 2u) << "no icon";
    if (icon) XFree(icon);

    // The frame dragged larger: the view follows, the picture fitted in it.
    XResizeWindow(d, window, 900, 640);
    XFlush(d);
    XWindowAttributes a{};
    for (int i = 0; i < 100 && !(a.width == 900 && a.height == 640); ++i) {
        std::this_thread::sleep_for(50ms);
        XGetWindowAttributes(d, window, &a);
    }
    ASSERT_EQ(std::pair(a.width, a.height), std::pair(900, 640));
    std::this_thread::sleep_for(500ms);
    const int viewWidth = 900 - 256, viewHeight = 640 - 40; // beside the column of controls
    auto view = [&] { return xscreen::ReadPixels(d, window, 8, 8, viewWidth, viewHeight); };
    auto at = [&](const std::vector<std::uint32_t>& v, int x, int y) {
        return v[std::size_t(y) * std::size_t(viewWidth) + std::size_t(x)];
    };
    const std::vector<std::uint32_t> fit = view();
    ASSERT_EQ(fit.size(), std::size_t(viewWidth) * viewHeight);
    EXPECT_EQ(at(fit, 2, 2), Backdrop) << "the working area's corner";
    EXPECT_NE(at(fit, viewWidth / 2, viewHeight / 2), Backdrop) << "the picture in the middle";
    // The picture (512 x 512 in a working area of 728) fills 512 / 728 of the view's height.
    int first = -1, last = -1;
    for (int y = 0; y < viewHeight; ++y)
        if (at(fit, viewWidth / 2, y) != Backdrop) (first < 0 ? first : last) = y, last = y;
    EXPECT_NEAR(last - first + 1, 512.0 * viewHeight / 728, 3);

    // 100 %: the view's pixels are the picture's own colours.
    Key(d, "1", {"Control_L"});
    std::this_thread::sleep_for(400ms);
    const std::vector<std::uint32_t> actual = view();
    std::set<std::uint32_t> colours;
    for (TColor c : eight.PaletteColors())
        colours.insert(std::uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
    int foreign = 0;
    for (int y = viewHeight / 2 - 20; y < viewHeight / 2 + 20; ++y)
        for (int x = viewWidth / 2 - 20; x < viewWidth / 2 + 20; ++x)
            foreign += !colours.contains(at(actual, x, y));
    EXPECT_EQ(foreign, 0) << "mean colours at 100 %";
    Key(d, "0", {"Control_L"});

    // A turn, then 30° from the keyboard, saved as PNG through the dialog.
    Key(d, "t", {"Alt_L"});
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(showcase.Wait(0ms)) << "alive after the turn";
    Key(d, "a", {"Alt_L"});
    Key(d, "Prior");
    Key(d, "Prior");
    Key(d, "s", {"Control_L"});
    TypeName(d, (folder / "turned30.png").string());
    ASSERT_TRUE(WaitForFile(folder / "turned30.png", 10s));
    const Read turned = ReadBack(folder / "turned30.png");
    const double box = 512 * (std::cos(M_PI / 6) + std::sin(M_PI / 6)); // 699.4
    EXPECT_NEAR(turned.Width, box, 2.0);
    EXPECT_NEAR(turned.Height, box, 2.0);
    ASSERT_GE(turned.Transparent, 0);
    EXPECT_EQ(turned.Indexes.front(), turned.Transparent) << "a transparent corner";
    EXPECT_EQ(turned.Indexes.back(), turned.Transparent);

    // Back to 0°: the picture itself, bit for bit.
    Key(d, "Next");
    Key(d, "Next");
    Key(d, "s", {"Control_L"});
    TypeName(d, (folder / "plain.png").string());
    ASSERT_TRUE(WaitForFile(folder / "plain.png", 10s));
    const Read plain = ReadBack(folder / "plain.png");
    ASSERT_EQ(std::pair(plain.Width, plain.Height), std::pair(512, 512));
    const auto ours = eight.PaletteColors();
    int differ = 0;
    for (int y = 0; y < 512; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(eight.ScanLine(y));
        for (int x = 0; x < 512; ++x)
            differ +=
                plain.Colours[plain.Indexes[std::size_t(y) * 512 + std::size_t(x)]] != ours[row[x]];
    }
    EXPECT_EQ(differ, 0);

    // The photo from the dialog.
    Key(d, "o", {"Control_L"});
    TypeName(d, (folder / "astronaut.png").string());
    EXPECT_NE(WaitForWindow(d, "astronaut.png - TXImage3 Showcase", 15s), 0u);

    // A long read cancelled with Esc: the photo stays.
    Key(d, "o", {"Control_L"});
    TypeName(d, (folder / "big.jpg").string());
    std::this_thread::sleep_for(300ms);
    Key(d, "Escape");
    // Longer than the whole read takes (below): a read not stopped would have ended by then.
    EXPECT_EQ(WaitForWindow(d, "big.jpg - TXImage3 Showcase", 15s), 0u) << "not cancelled";
    EXPECT_NE(FindWindowNamed(d, DefaultRootWindow(d), "astronaut.png - TXImage3 Showcase"), 0u)
        << "the photo shown before stays";
    EXPECT_EQ(FindWindowNamed(d, DefaultRootWindow(d), "big.jpg - TXImage3 Showcase"), 0u);
    // Not cancelled, the same file opens: the read above was stopped, not merely slow.
    Key(d, "o", {"Control_L"});
    TypeName(d, (folder / "big.jpg").string());
    EXPECT_NE(WaitForWindow(d, "big.jpg - TXImage3 Showcase", 60s), 0u);

    xscreen::Close(d, window);
    EXPECT_EQ(showcase.Wait(3s), std::optional<int>(0));
    fs::remove_all(folder);
}

} // namespace
