#include "platform/qt/FramePacer.h"

#include "platform/forms/detail/FramePacing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace ximage3 {

FramePacer::FramePacer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        PresentDue();
        Arm();
    });
}

void FramePacer::SetPaced(bool paced) {
    if (paced == paced_) return;
    paced_ = paced;
    if (paced_) return;
    // What waits is handed to the ordinary updates.
    for (const QPointer<QWidget>& w : pending_)
        if (w) w->update();
    pending_.clear();
    timer_.stop();
}

void FramePacer::SetRefreshRate(double hz) {
    rate_ = UsableRefreshRate(hz) ? hz : 0.0;
}

FramePacer::Clock::duration FramePacer::Interval(const QWidget* widget) const {
    const QScreen* screen = widget ? widget->screen() : nullptr;
    return RefreshInterval(rate_, screen ? screen->refreshRate() : 0.0);
}

bool FramePacer::CanBeSeen(const QWidget* widget) {
    if (!widget || !widget->isVisible()) return false;
    const QWidget* window = widget->window();
    if (window->isMinimized()) return false;
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed();
}

FramePacer::Clock::time_point FramePacer::Due(const QWidget* window) const {
    for (const Window& w : windows_)
        if (w.window == window) return w.presented + Interval(window);
    return Clock::time_point::min();
}

void FramePacer::PictureChanged(QWidget* widget) {
    if (!widget) return;
    if (!paced_ || !CanBeSeen(widget)) {
        widget->update();
        return;
    }
    if (std::find(pending_.begin(), pending_.end(), widget) == pending_.end())
        pending_.emplace_back(widget);
    Arm();
}

void FramePacer::PresentDue() {
    const Clock::time_point now = Clock::now();
    std::vector<QPointer<QWidget>> due;
    std::vector<QPointer<QWidget>> later;
    for (const QPointer<QWidget>& w : pending_) {
        if (!w) continue;
        if (!CanBeSeen(w)) {
            w->update(); // shown whenever its window is shown again
        } else if (Due(w->window()) <= now) {
            due.push_back(w);
        } else {
            later.push_back(w);
        }
    }
    pending_ = std::move(later);
    if (due.empty()) return;

    // A repaint paints and hands the window's pixels to the display at once; the round trip
    // to the window system after it returns once the display has taken them, so that the
    // next frame's interval counts from when this one is shown, however busy the display is.
    for (const QPointer<QWidget>& w : due)
        if (w) w->repaint();
    QGuiApplication::sync();
    const Clock::time_point presented = Clock::now();
    std::erase_if(windows_, [](const Window& w) { return w.window.isNull(); });
    for (const QPointer<QWidget>& w : due) {
        if (!w) continue;
        QWidget* window = w->window();
        auto it = std::find_if(windows_.begin(), windows_.end(),
                               [&](const Window& entry) { return entry.window == window; });
        if (it == windows_.end())
            windows_.push_back({window, presented});
        else
            it->presented = presented;
    }
}

void FramePacer::Arm() {
    std::erase_if(pending_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (pending_.empty()) {
        timer_.stop();
        return;
    }
    Clock::time_point next = Clock::time_point::max();
    for (const QPointer<QWidget>& w : pending_) next = std::min(next, Due(w->window()));
    const Clock::time_point now = Clock::now();
    // Timers count whole milliseconds: rounded down, so that a refresh is not missed by most
    // of one; the last fraction is waited out by timers of 0 ms (PresentDue checks the time).
    if (next <= now) {
        timer_.start(0);
        return;
    }
    timer_.start(int(std::chrono::floor<std::chrono::milliseconds>(next - now).count()));
}

bool FramePacer::Waiting() {
    PresentDue();
    Arm();
    return !pending_.empty();
}

} // namespace ximage3
