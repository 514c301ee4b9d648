// The progress of a reader or writer that goes row by row: the callback is told only when the
// percentage moves on, not for every row.
#pragma once

#include "platform/imaging/DecodedImage.h"

#include <algorithm>
#include <cstdint>

namespace ximage3::imaging::detail {

class RowProgress {
public:
    RowProgress(const ProgressFn& progress, std::uint64_t rows)
        : progress_(progress), rows_(rows) {}

    void RowDone() {
        ++done_;
        const int percent = rows_ ? int(std::min(done_, rows_) * 100 / rows_) : 100;
        if (percent != last_ && progress_) progress_(percent);
        last_ = percent;
    }

private:
    const ProgressFn& progress_;
    std::uint64_t rows_;
    std::uint64_t done_ = 0;
    int last_ = -1;
};

} // namespace ximage3::imaging::detail
