// Tests of the worker pool: pending counts, completion hand-over, ordering, waiting and shutdown.
// Also run under ThreadSanitizer.
#include "server/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/password.hpp"

namespace pelmora::server {
namespace {

using namespace std::chrono_literals;

// Runs completions until `done` holds or a generous deadline passes.
template <typename Done>
bool drainUntil(WorkerPool& pool, Done done) {
    // Turns a pool that never gets there into a failed test instead of a hang. `done` is tested
    // before each round, so a condition that already holds returns true without running a
    // completion. It may read plain variables that completions write, because both run on this
    // thread.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pool.runCompletions();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The gate keeps the single worker inside the job, which lets the test look at fixed moments: the
// count is 1 while the work waits, still 1 after it has returned, and 0 once the completion has
// run.
TEST(WorkerPool, PendingCountsAJobUntilItsCompletionRan) {
    WorkerPool pool(1);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // Atomic because a worker writes it; `completed` can be a plain bool, since its completion
    // runs on the test's own thread.
    std::atomic<bool> workDone{false};
    bool completed = false;
    pool.submit([gate, &workDone] { gate.wait(); workDone = true; }, [&completed] { completed = true; });
    EXPECT_EQ(pool.pending(), 1u);
    pool.runCompletions();  // nothing finished yet
    EXPECT_FALSE(completed);
    // Must come before waitIdle, which would otherwise block forever on the gated job.
    release.set_value();
    pool.waitIdle();
    EXPECT_TRUE(workDone);
    EXPECT_EQ(pool.pending(), 1u);  // finished, completion not yet run
    EXPECT_FALSE(completed);
    pool.runCompletions();
    EXPECT_TRUE(completed);
    EXPECT_EQ(pool.pending(), 0u);
}

TEST(WorkerPool, WorkOnWorkersCompletionsOnTheCaller) {
    WorkerPool pool(2);
    const std::thread::id caller = std::this_thread::get_id();
    struct Slot {
        std::thread::id workThread;
        std::thread::id completionThread;
    };
    std::vector<std::shared_ptr<Slot>> slots;
    int completions = 0;
    for (int i = 0; i < 8; ++i) {
        // One slot per job, shared by both lambdas and the vector, so no two workers write to the
        // same object. The checks at the end read workThread without a lock and rely on the pool's
        // hand-over to make the worker's write visible.
        auto slot = std::make_shared<Slot>();
        slots.push_back(slot);
        pool.submit([slot] { slot->workThread = std::this_thread::get_id(); },
                    [slot, &completions] {
                        slot->completionThread = std::this_thread::get_id();
                        ++completions;
                    });
    }
    // An ASSERT, because after a timeout the loop below would read slots that workers may still be
    // writing.
    ASSERT_TRUE(drainUntil(pool, [&] { return completions == 8; }));
    for (const auto& slot : slots) {
        EXPECT_NE(slot->workThread, caller);
        EXPECT_EQ(slot->completionThread, caller);
    }
}

TEST(WorkerPool, OneWorkerCompletesInSubmissionOrder) {
    WorkerPool pool(1);
    std::vector<int> order;
    // Completion i appends i, so the 20 jobs must give 0, 1, up to 19. This order can be expected
    // with one worker; with two, a later job may finish first.
    for (int i = 0; i < 20; ++i) pool.submit([] {}, [i, &order] { order.push_back(i); });
    ASSERT_TRUE(drainUntil(pool, [&] { return order.size() == 20; }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

TEST(WorkerPool, ShortJobCanOvertakeALongOneWithTwoWorkers) {
    WorkerPool pool(2);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::vector<std::string> order;
    pool.submit([gate] { gate.wait(); }, [&order] { order.push_back("long"); });
    pool.submit([] {}, [&order] { order.push_back("short"); });
    // One worker is held at the gate while the other is free, so the first entry can only come
    // from the short job. Opening the gate after this wait, not before, makes the order certain.
    ASSERT_TRUE(drainUntil(pool, [&] { return order.size() == 1; }));
    release.set_value();
    ASSERT_TRUE(drainUntil(pool, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"short", "long"}));
}

TEST(WorkerPool, CompletionMaySubmitMoreWork) {
    WorkerPool pool(1);
    int completions = 0;
    // Calls back into the pool that is running this completion, which would deadlock if
    // runCompletions kept the non-recursive mutex_ locked during the call. The count reaches 2
    // once the inner job's completion has run too.
    pool.submit([] {}, [&] {
        ++completions;
        EXPECT_GE(pool.pending(), 0u);
        pool.submit([] {}, [&] { ++completions; });
    });
    ASSERT_TRUE(drainUntil(pool, [&] { return completions == 2; }));
}

TEST(WorkerPool, WaitIdleReturnsAtOnceWhenIdleAndLeavesCompletions) {
    WorkerPool pool(2);
    // No job will ever finish to wake this call, so it has to return on the pool's state alone.
    pool.waitIdle();
    std::atomic<int> worked{0};
    int completed = 0;
    for (int i = 0; i < 10; ++i) pool.submit([&worked] { ++worked; }, [&completed] { ++completed; });
    pool.waitIdle();
    EXPECT_EQ(worked.load(), 10);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(pool.pending(), 10u);
    pool.runCompletions();
    EXPECT_EQ(completed, 10);
}

TEST(WorkerPool, DestructionFinishesQueuedWorkAndRunsNoCompletion) {
    std::atomic<int> worked{0};
    int completed = 0;
    // Copied into five completions below; the count falls back to 1 only when all those copies are
    // gone.
    auto survivor = std::make_shared<int>(0);
    {
        WorkerPool pool(1);
        std::promise<void> release;
        std::shared_future<void> gate = release.get_future().share();
        pool.submit([gate] { gate.wait(); }, [&completed] { ++completed; });
        // These queue behind the gated job on the only worker, so none of them can have run before
        // the gate opens.
        for (int i = 0; i < 5; ++i) {
            pool.submit([&worked] { ++worked; }, [&completed, survivor] { ++completed; });
        }
        release.set_value();
    }
    EXPECT_EQ(worked.load(), 5);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(survivor.use_count(), 1);  // dropped completions were destroyed
}

TEST(WorkerPool, NoThreadsRunsNothing) {
    bool worked = false;
    {
        WorkerPool pool(0);
        pool.submit([&worked] { worked = true; }, [] {});
        EXPECT_EQ(pool.pending(), 1u);
        // No worker will ever take the queued job, so waiting for an empty queue would hang here;
        // the pool has to return although the job is still pending.
        pool.waitIdle();
        pool.runCompletions();
    }
    EXPECT_FALSE(worked);
}

TEST(WorkerPool, HashesPasswordsOnItsThreads) {
    // Runs before any job is submitted, so the workers find the crypto set up when they hash.
    ASSERT_TRUE(initCrypto());
    WorkerPool pool(3);
    struct Result {
        std::string password;
        std::string hash;
        bool verified = false;
        bool wrongRefused = false;
    };
    std::vector<std::shared_ptr<Result>> results;
    int completed = 0;
    for (int i = 0; i < 6; ++i) {
        auto result = std::make_shared<Result>();
        result->password = "password-" + std::to_string(i);
        results.push_back(result);
        pool.submit(
            [result] {
                result->hash = hashPassword(result->password, PasswordMin);
                result->verified = verifyPassword(result->hash, result->password);
                result->wrongRefused = !verifyPassword(result->hash, result->password + "x");
            },
            [&completed] { ++completed; });
    }
    ASSERT_TRUE(drainUntil(pool, [&] { return completed == 6; }));
    for (const auto& result : results) {
        // rfind with start position 0 can match only at the beginning, so this checks the prefix
        // of the hash.
        EXPECT_EQ(result->hash.rfind("$argon2id$", 0), 0u);
        EXPECT_TRUE(result->verified);
        EXPECT_TRUE(result->wrongRefused);
    }
}

}  // namespace
}  // namespace pelmora::server
