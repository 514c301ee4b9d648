// The progress of a reader or writer that goes row by row: the callback is told when the
// percentage moves on, and, where rows are slow (a PNG writer takes about 80 ms for 1 % of a
// large photo), again once kPause has passed without news, so that a handler that stops the
// work is reached soon; not for every row.
#pragma once

#include "platform/imaging/DecodedImage.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace ximage3::imaging::detail {

class RowProgress {
public:
    // The longest time between two calls of the callback while rows are done.
    static constexpr std::chrono::milliseconds kPause{10};

    RowProgress(const ProgressFn& progress, std::uint64_t rows)
        : progress_(progress), rows_(rows), told_(Clock::now()) {}

    // Tells 0 before the first row (after a long setup).
    void Start() {
        if (!progress_ || last_ >= 0) return;
        last_ = 0;
        told_ = Clock::now();
        progress_(0);
    }

    void RowDone() {
        ++done_;
        if (!progress_) return;
        const int percent = rows_ ? int(std::min(done_, rows_) * 100 / rows_) : 100;
        const auto now = Clock::now();
        if (percent == last_ && now - told_ < kPause) return;
        last_ = percent;
        told_ = now;
        progress_(percent);
    }

private:
    using Clock = std::chrono::steady_clock;

    const ProgressFn& progress_;
    std::uint64_t rows_;
    std::uint64_t done_ = 0;
    int last_ = -1;
    Clock::time_point told_;
};

} // namespace ximage3::imaging::detail
