// Private: the Qt widget set's side of paced presentation (platform/FramePacing.h has the
// rule): presents changed pictures of image controls at the pace of the display.
//
// A machine that computes a frame in a fraction of a millisecond would otherwise replace it
// long before the display's next refresh, and the person at the screen would never see it.
// So a window whose picture changed is repainted no sooner than one refresh interval after
// its previous paced repaint; until then the change waits here, and the message processing
// waits for it while dispatching whatever else arrives.
#pragma once

#include "platform/forms/detail/FramePacing.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <vector>

namespace ximage3 {

class FramePacer : public QObject {
public:
    using Clock = PacingClock;

    FramePacer();

    // Off: a changed picture is repainted with the next messages, as any other update.
    bool Paced() const { return paced_; }
    void SetPaced(bool paced);

    // The rate the pace follows, in Hz; 0 takes the screen's (60 when it reports none usable).
    double RefreshRate() const { return rate_; }
    void SetRefreshRate(double hz);

    // One refresh of the screen that shows this widget.
    Clock::duration Interval(const QWidget* widget) const;

    // The widget's picture changed: repaint it when its window's next refresh is due. A
    // widget that cannot be seen (its window hidden, minimized, not exposed) is only marked
    // for an ordinary update: nothing waits for it.
    void PictureChanged(QWidget* widget);

    // Repaints what is due, then tells whether a visible change is still waiting for its
    // refresh (it is due within one interval).
    bool Waiting();

private:
    struct Window {
        QPointer<QWidget> window;
        Clock::time_point presented;
    };

    static bool CanBeSeen(const QWidget* widget);
    Clock::time_point Due(const QWidget* window) const;
    void PresentDue();
    void Arm();

    bool paced_ = true;
    double rate_ = 0.0;
    std::vector<QPointer<QWidget>> pending_;
    std::vector<Window> windows_; // the last paced repaint of each window
    QTimer timer_;
};

} // namespace ximage3
