/*
 * Replaces the global operator new and delete with malloc and free; while probing is on, the
 * largest size requested on any thread is kept in atomics that all probes share.
 */
#include "tests/bmp/AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> probing{false};
std::atomic<std::size_t> largestSeen{0};

void* Allocate(std::size_t size) {
    // Recorded before malloc runs, so a request that fails counts too.
    if (probing.load(std::memory_order_relaxed)) {
        std::size_t seen = largestSeen.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, ending the loop once another thread has stored as much.
        while (size > seen && !largestSeen.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, which would throw here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace bmptest {

AllocationProbe::AllocationProbe() {
    // Cleared before probing starts, so no size recorded by this probe is wiped.
    largestSeen = 0;
    probing = true;
}

AllocationProbe::~AllocationProbe() {
    probing = false;
}

std::size_t AllocationProbe::largest() const {
    return largestSeen.load();
}

} // namespace bmptest
