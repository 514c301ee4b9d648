// Records the largest single allocation made through operator new while a probe is alive.
// The test executable that links AllocationProbe.cpp replaces the global operator new.
#pragma once

#include <cstddef>

namespace bmptest {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t largest() const;
};

} // namespace bmptest
