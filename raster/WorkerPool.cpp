// A pool of std::jthread kept for RotateBmpParallel. Between jobs each helper sleeps on an atomic
// word of its own (a futex on Linux), so that a job costs a wake-up of each helper it names, not a
// thread's creation, and wakes no other. A helper that wakes after the caller has taken the last
// band does not join: on this virtual machine a sleeping thread took 0.1 to 5 ms to wake, and a
// caller that waited for every helper it had named waited that long for threads with nothing left
// to do.
#include "raster/WorkerPool.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <sched.h>
#endif

namespace ximage3 {

namespace raster::detail {
namespace {

// How long a helper keeps looking for the next job before it sleeps, and the caller for the last
// helper to leave: a thread woken from its futex came 25 to 150 µs later here (and ms when the
// machine was busy), a sizeable part of a 2048² turn (about 1.3 ms on 8 threads). Bounded, so
// that a pool no call uses sleeps.
constexpr std::chrono::microseconds kSpin{50};

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause(); // lets the core's other thread run, and leaves the loop cheaply
#endif
}

// Spins until done() holds or kSpin has passed; true if it held.
template <class Done>
bool SpinFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            Pause();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

constexpr int kHelperBits = 16;
constexpr std::uint64_t kHelperMask = (std::uint64_t{1} << kHelperBits) - 1;
// The entry word: the job's number (its low 32 bits) above, kClosed once the caller has run out of
// calls to take, and below it the helpers inside the job.
constexpr std::uint64_t kClosed = std::uint64_t{1} << 31;
constexpr std::uint64_t kInside = kClosed - 1;

std::uint64_t EntryOf(std::uint64_t state) {
    return (state >> kHelperBits) << 32;
}

// Moves a helper's word on and wakes it if it sleeps there.
void Wake(std::atomic<std::uint32_t>& call) {
    call.fetch_add(1, std::memory_order_release);
    call.notify_one();
}

// The processors this process may run on: under `taskset` or a container's cpuset fewer than the
// machine has, and a thread beyond them only shares one with another of the job's.
int ProcessorsAllowed() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

} // namespace

WorkerPool& WorkerPool::Shared() {
    // Destroyed at the program's end, after main returns: its threads are then asleep, as no
    // call can still be running on them.
    static WorkerPool pool(ProcessorsAllowed() - 1);
    return pool;
}

WorkerPool::WorkerPool(int helpers) {
    helpers = std::clamp(helpers, 0, static_cast<int>(kHelperMask));
    calls_ = std::make_unique<Call[]>(static_cast<std::size_t>(helpers));
    threads_.reserve(static_cast<std::size_t>(helpers));
    for (int i = 0; i < helpers; ++i)
        threads_.emplace_back([this, i](std::stop_token stop) { Serve(stop, i); });
}

WorkerPool::~WorkerPool() {
    for (std::jthread& t : threads_) t.request_stop();
    // Wakes them all: each sees the stop once its word has moved.
    Rouse(Helpers());
    // threads_ joins them as it goes, before the members they use.
}

void WorkerPool::Rouse(int helpers) {
    for (int i = 0; i < std::min(helpers, Helpers()); ++i)
        Wake(calls_[static_cast<std::size_t>(i)].count);
}

void WorkerPool::Take() {
    for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) work_(context_, i);
}

void WorkerPool::Serve(std::stop_token stop, int index) {
    std::atomic<std::uint32_t>& call = calls_[static_cast<std::size_t>(index)].count;
    std::uint32_t seen = 0;
    std::uint64_t joined = ~std::uint64_t{0}; // the last job it got into
    for (;;) {
        // Consecutive calls (the frames of an animation) find it awake.
        if (!SpinFor([&] { return call.load(std::memory_order_relaxed) != seen; }))
            call.wait(seen, std::memory_order_acquire);
        seen = call.load(std::memory_order_acquire);
        if (stop.stop_requested()) return;
        // Called for a job that may be over: the job and the count it asks for come from one
        // word, at least as new as the call.
        const std::uint64_t state = state_.load(std::memory_order_acquire);
        if (static_cast<int>(state & kHelperMask) <= index) continue;
        // In only while the job is this one and still open: once in, the caller waits for it.
        // Once a job: a helper woken for the job before that finds this one still open, takes
        // part in it, and comes back for its second wake-up to the same job.
        const std::uint64_t job = EntryOf(state);
        if (job == joined) continue;
        std::uint64_t entry = entry_.load(std::memory_order_acquire);
        bool in = false;
        while (!in && (entry & ~kInside) == job)
            in = entry_.compare_exchange_weak(entry, entry + 1, std::memory_order_acq_rel,
                                              std::memory_order_acquire);
        if (!in) continue;
        joined = job;
        joined_.fetch_add(1, std::memory_order_relaxed);
        Take();
        // The last one out of a closed job wakes the caller.
        if (entry_.fetch_sub(1, std::memory_order_acq_rel) == (job | kClosed | 1))
            entry_.notify_one();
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
    joined_.store(0, std::memory_order_relaxed);
    // Publishes the job: a helper reads it after an acquire of one of these words, and reads its
    // fields only once it is in.
    const std::uint64_t state = (state_.load(std::memory_order_relaxed) | kHelperMask) + 1;
    entry_.store(EntryOf(state), std::memory_order_release);
    state_.store(state | static_cast<std::uint64_t>(helpers), std::memory_order_release);
    Rouse(helpers);
    Take();
    // No helper gets in from now on; those inside finish their calls.
    std::uint64_t entry = entry_.fetch_or(kClosed, std::memory_order_acq_rel) | kClosed;
    SpinFor([&] { return (entry_.load(std::memory_order_relaxed) & kInside) == 0; });
    entry = entry_.load(std::memory_order_acquire);
    while ((entry & kInside) != 0) {
        entry_.wait(entry, std::memory_order_acquire);
        entry = entry_.load(std::memory_order_acquire);
    }
    return 1 + joined_.load(std::memory_order_relaxed);
}

} // namespace raster::detail

} // namespace ximage3
