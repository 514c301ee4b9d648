// The pool under RotateBmpParallel: every index of a job runs once, on no more threads than
// asked for, whoever calls and however many at once; a pool goes away with its threads asleep or
// just started.
#include "raster/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using namespace ximage3;

namespace {

using raster::detail::WorkerPool;

// A job that counts how often each index ran and on how many threads.
struct Tally {
    explicit Tally(int count) : runs(static_cast<std::size_t>(count)) {}
    std::vector<std::atomic<int>> runs;
    std::mutex mutex;
    std::vector<std::thread::id> threads;

    static void Work(void* context, int i) {
        auto& t = *static_cast<Tally*>(context);
        t.runs[static_cast<std::size_t>(i)].fetch_add(1);
        const std::lock_guard<std::mutex> lock(t.mutex);
        bool seen = false;
        for (const auto id : t.threads) seen = seen || id == std::this_thread::get_id();
        if (!seen) t.threads.push_back(std::this_thread::get_id());
    }
    // The first index that did not run exactly once, -1 when none.
    int Wrong() const {
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (runs[i].load() != 1) return static_cast<int>(i);
        return -1;
    }
};

TEST(WorkerPool, RunsEveryIndexOnceOnNoMoreThreadsThanAskedFor) {
    WorkerPool pool(5);
    EXPECT_EQ(pool.Helpers(), 5);
    const struct {
        int helpers, count, most; // most: the threads that may take part
    } cases[] = {{0, 7, 1}, {1, 7, 2}, {3, 100, 4}, {5, 1000, 6}, {9, 1000, 6},
                 {5, 3, 3}, {5, 1, 1}, {-2, 7, 1},  {5, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.helpers) + " helpers, " + std::to_string(c.count));
        // Several jobs in a row: helpers named by one and not the next must not run in it.
        for (int round = 0; round < 20; ++round) {
            Tally tally(c.count);
            const int used = pool.Run(c.helpers, c.count, Tally::Work, &tally);
            ASSERT_EQ(tally.Wrong(), -1);
            ASSERT_LE(static_cast<int>(tally.threads.size()), used);
            ASSERT_LE(used, c.most);
            if (c.count > 0) {
                ASSERT_GE(used, 1);
            }
        }
    }
}

// Helpers that wake while calls are left join in, and the count says so; one that woke after the
// last call was taken stays out, and the caller does not wait for it.
TEST(WorkerPool, HelpersJoinAJobThatLasts) {
    WorkerPool pool(3);
    Tally tally(60);
    const int used = pool.Run(
        3, 60,
        [](void* context, int i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Tally::Work(context, i);
        },
        &tally);
    EXPECT_EQ(tally.Wrong(), -1);
    EXPECT_EQ(used, 4);
    EXPECT_EQ(static_cast<int>(tally.threads.size()), 4);
}

TEST(WorkerPool, CallersOnSeveralThreadsTakeTurns) {
    WorkerPool pool(3);
    constexpr int kCallers = 4, kJobs = 50;
    std::vector<int> wrong(kCallers, -1);
    {
        std::vector<std::jthread> callers;
        for (int t = 0; t < kCallers; ++t)
            callers.emplace_back([&, t] {
                for (int j = 0; j < kJobs && wrong[t] < 0; ++j) {
                    Tally tally(64 + t);
                    pool.Run(1 + t % 3, 64 + t, Tally::Work, &tally);
                    wrong[t] = tally.Wrong();
                }
            });
    }
    for (int t = 0; t < kCallers; ++t) EXPECT_EQ(wrong[t], -1) << "caller " << t;
}

// Helpers roused ahead of a job (or with none to follow, by another thread, during a job) take no
// job they were not named for and run no index twice; a pool goes away just after a rouse. The
// rouser stops when its jthread goes, on every way out of the test: a failed ASSERT returns at
// once, and a rouser that waited for a flag set only at the end would hang the test.
TEST(WorkerPool, RousedHelpersRunOnlyTheirJobs) {
    WorkerPool pool(3);
    std::jthread rouser([&](std::stop_token stop) {
        for (int n = 0; !stop.stop_requested(); ++n) pool.Rouse(n % 5 - 1); // -1 .. 3 helpers
    });
    for (int j = 0; j < 200; ++j) {
        const int helpers = j % 4, count = 1 + j % 70;
        pool.Rouse(helpers);
        Tally tally(count);
        const int used = pool.Run(helpers, count, Tally::Work, &tally);
        ASSERT_EQ(tally.Wrong(), -1) << "job " << j;
        ASSERT_LE(used, std::min(helpers + 1, count)) << "job " << j;
        ASSERT_LE(static_cast<int>(tally.threads.size()), used) << "job " << j;
    }
    rouser.request_stop();
    rouser.join();
    for (int i = 0; i < 20; ++i) {
        WorkerPool roused(2);
        roused.Rouse(i % 3);
    }
}

// Destroyed while its threads are starting, asleep, or just back from a job: it returns (each
// thread joined), and the shared pool has a thread for each processor but the caller's.
TEST(WorkerPool, GoesAwayWithItsThreads) {
    for (int i = 0; i < 20; ++i) {
        WorkerPool fresh(4);
    }
    for (int i = 0; i < 20; ++i) {
        WorkerPool used(4);
        Tally tally(40);
        used.Run(4, 40, Tally::Work, &tally);
        EXPECT_EQ(tally.Wrong(), -1);
    }
    // A helper for each processor the process may run on (taskset's set, not the machine's).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int processors = CPU_COUNT(&allowed);
    EXPECT_EQ(WorkerPool::Shared().Helpers(), processors > 1 ? processors - 1 : 0);
}

} // namespace
