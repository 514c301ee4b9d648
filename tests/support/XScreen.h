// Programs driven on a real X server as a person drives them: started as processes of their
// own, their windows found by title, clicked and closed through the server, their pixels read
// from outside. For the tests that ctest runs under xvfb-run.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Xlib last: its macros (None, Bool, Status...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xscreen {

using Clock = std::chrono::steady_clock;

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A program as a child process, started in `folder` on the X server of DISPLAY. Killed when
// it has not ended by the time this object goes.
class ChildProgram {
public:
    ChildProgram(const char* program, const char* folder, const char* leakSuppressions,
                 const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> line{program};
        line.insert(line.end(), arguments.begin(), arguments.end());
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder) != 0) _exit(127);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            // In the sanitizer build: what the system's libraries keep is not the program's leak.
            setenv("LSAN_OPTIONS", (std::string("suppressions=") + leakSuppressions).c_str(), 1);
            std::vector<char*> argv;
            for (std::string& argument : line) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(program, argv.data());
            _exit(127);
        }
    }
    ~ChildProgram() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return pid_ > 0; }

    // The exit status (128 + the signal for one killed), or nothing if the program still runs
    // after the timeout.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

// The mapped top-level window whose title `matches` accepts, or 0 once the timeout has passed.
inline Window FindTopLevelWindow(Display* display,
                                 const std::function<bool(const std::string&)>& matches,
                                 std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        Window root = DefaultRootWindow(display), parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(display, children[i], &name) && name) {
                    if (matches(name) && XGetWindowAttributes(display, children[i], &a) &&
                        a.map_state == IsViewable)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// A rectangle of the window as the server holds it now, top row first, each pixel 0x00RRGGBB;
// empty if it cannot be read.
inline std::vector<std::uint32_t> ReadPixels(Display* display, Window window, int left, int top,
                                             int width, int height) {
    XImage* image = XGetImage(display, window, left, top, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const char* row = image->data + std::size_t(y) * std::size_t(image->bytes_per_line);
        for (int x = 0; x < width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, row + x * 4, 4);
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = v & 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    return pixels;
}

// A click of the left button at (x, y) of the window.
inline void Click(Display* display, Window window, int x, int y) {
    Window child;
    int rx, ry;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

// Closes the window as a window manager does for the user: WM_DELETE_WINDOW.
inline void Close(Display* display, Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XFlush(display);
}

} // namespace xscreen
