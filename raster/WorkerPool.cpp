// A pool of std::jthread kept for RotateBmpParallel. The helpers sleep on an atomic word between
// jobs (a futex on Linux), so that a job costs a wake-up a helper, not a thread's creation.
#include "raster/WorkerPool.h"

#include <algorithm>

namespace raster::detail {
namespace {

constexpr int kHelperBits = 16;
constexpr std::uint64_t kHelperMask = (std::uint64_t{1} << kHelperBits) - 1;

} // namespace

WorkerPool& WorkerPool::Shared() {
    // Destroyed at the program's end, after main returns: its threads are then asleep, as no
    // call can still be running on them.
    static WorkerPool pool(static_cast<int>(std::thread::hardware_concurrency()) - 1);
    return pool;
}

WorkerPool::WorkerPool(int helpers) {
    helpers = std::clamp(helpers, 0, static_cast<int>(kHelperMask));
    threads_.reserve(static_cast<std::size_t>(helpers));
    for (int i = 0; i < helpers; ++i)
        threads_.emplace_back([this, i](std::stop_token stop) { Serve(stop, i); });
}

WorkerPool::~WorkerPool() {
    for (std::jthread& t : threads_) t.request_stop();
    // Wakes them all: each sees the stop once the word has moved.
    state_.fetch_add(std::uint64_t{1} << kHelperBits, std::memory_order_release);
    state_.notify_all();
    // threads_ joins them as it goes, before the members they use.
}

void WorkerPool::Take() {
    for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) work_(context_, i);
}

void WorkerPool::Serve(std::stop_token stop, int index) {
    std::uint64_t seen = 0;
    for (;;) {
        state_.wait(seen, std::memory_order_acquire);
        seen = state_.load(std::memory_order_acquire);
        if (stop.stop_requested()) return;
        // A helper that slept through a job it was not named for wakes to this one: the job and
        // the count it asks for come from one word.
        if (static_cast<int>(seen & kHelperMask) <= index) continue;
        Take();
        // The caller waits for this before it returns or sets up another job.
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_one();
    }
}

int WorkerPool::Run(int helpers, int count, void (*work)(void*, int), void* context) {
    if (count <= 0) return 0;
    helpers = std::min({helpers, Helpers(), count - 1});
    if (helpers <= 0) {
        for (int i = 0; i < count; ++i) work(context, i);
        return 1;
    }
    const std::lock_guard<std::mutex> lock(turn_);
    work_ = work;
    context_ = context;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_.store(helpers, std::memory_order_relaxed);
    // Publishes the job: the helpers read it after an acquire of this word.
    const std::uint64_t job = (state_.load(std::memory_order_relaxed) | kHelperMask) + 1;
    state_.store(job | static_cast<std::uint64_t>(helpers), std::memory_order_release);
    state_.notify_all();
    Take();
    for (int left; (left = busy_.load(std::memory_order_acquire)) != 0;)
        busy_.wait(left, std::memory_order_acquire);
    return helpers + 1;
}

} // namespace raster::detail
