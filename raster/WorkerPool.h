// The threads that RotateBmpParallel shares a turn with: started at the first call, kept asleep
// between calls (after looking for the next job for 50 µs, so that a call that follows at once
// finds them awake), joined when the program ends. One job at a time; the calling thread takes
// its part of every job. Not part of the raster interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ximage3::raster::detail {

class WorkerPool {
public:
    // The program's pool: a thread for each processor the process may run on but the caller's.
    static WorkerPool& Shared();

    explicit WorkerPool(int helpers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads beside the caller.
    int Helpers() const { return static_cast<int>(threads_.size()); }

    // Calls work(context, i) once for every i in 0 .. count - 1, on the calling thread and up to
    // `helpers` of the pool's threads, each taking the next i as it comes free; returns when all
    // calls have returned. A helper that wakes after the caller has taken the last i stays out.
    // Returns the number of threads that took part (the caller included), 0 for a count of 0.
    // Callers on several threads take turns.
    int Run(int helpers, int count, void (*work)(void*, int), void* context);

    // Wakes the first `helpers` threads, as Run does for its job. Called ahead of a job, their
    // wake-up overlaps the caller's work before Run; they find no new job and look for one for
    // 50 µs, as after a job, so Run's own wake-ups find them awake. Free of the turn: a woken
    // helper takes no job.
    void Rouse(int helpers);

private:
    void Serve(std::stop_token stop, int index);
    void Take();

    std::mutex turn_; // one job at a time
    // The job: written by the caller before `state_` moves on, read by the helpers it names once
    // they are in (entry_), left alone until none is inside.
    void (*work_)(void*, int) = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    // The job's number times 2^16 plus the helpers it asks for: one atomic word, so that a helper
    // that wakes late cannot read a count that belongs to another job.
    std::atomic<std::uint64_t> state_{0};
    // The job's number, whether the caller has closed it, and the helpers inside it: a helper
    // gets in only while the job it woke for is open, so that the caller waits for no thread that
    // woke too late to help.
    std::atomic<std::uint64_t> entry_{0};
    std::atomic<int> joined_{0}; // helpers that got in, for the count Run returns
    // The word each helper sleeps on, moved on for a job that names it: a helper a job does not
    // name is not woken, and does not take a processor from one that is while it looks at the
    // job and goes back to sleep.
    struct alignas(64) Call {
        std::atomic<std::uint32_t> count{0};
    };
    std::unique_ptr<Call[]> calls_;
    std::vector<std::jthread> threads_; // last: joined before the rest goes
};

} // namespace ximage3::raster::detail
