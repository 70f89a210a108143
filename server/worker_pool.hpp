// A fixed set of worker threads for slow work (password hashing). Each job's work runs on a
// worker; its completion runs later on the thread that calls runCompletions (the event loop).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelmora::server {

class WorkerPool {
public:
    struct Job {
        std::function<void()> work;        // worker thread; must not touch server state
        std::function<void()> completion;  // caller's thread, after work has returned
    };

    explicit WorkerPool(std::int32_t threadCount);
    // Finishes every queued job, then joins the workers; completions not yet run are dropped.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> work, std::function<void()> completion);
    // Jobs queued, running, or finished with their completion not yet run.
    std::size_t pending();
    void runCompletions();
    // Blocks until nothing is queued or running; waiting completions stay.
    void waitIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable idle_;
    std::deque<Job> queue_;
    std::vector<std::function<void()>> completions_;
    std::int64_t running_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace pelmora::server
