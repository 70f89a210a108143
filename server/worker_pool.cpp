// Worker threads, the job queue and the hand-over of completions under one mutex.
#include "server/worker_pool.hpp"

#include <utility>

namespace pelmora::server {

WorkerPool::WorkerPool(std::int32_t threadCount) {
    for (std::int32_t i = 0; i < threadCount; ++i) threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    workReady.notify_all();
    for (std::thread& thread : threads) thread.join();
    // With no thread left (a pool of none), queued jobs are dropped with their completions.
    completions.clear();
    queue.clear();
}

void WorkerPool::submit(std::function<void()> work, std::function<void()> completion) {
    {
        std::lock_guard lock(mutex);
        queue.push_back(Job{std::move(work), std::move(completion)});
    }
    workReady.notify_one();
}

std::size_t WorkerPool::pending() {
    std::lock_guard lock(mutex);
    return queue.size() + completions.size() + static_cast<std::size_t>(running);
}

void WorkerPool::runCompletions() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex);
        ready.swap(completions);
    }
    for (auto& completion : ready) {
        if (completion) completion();
    }
}

void WorkerPool::waitIdle() {
    std::unique_lock lock(mutex);
    // A pool without threads never drains its queue; only running jobs can be waited for.
    idle.wait(lock, [this] { return (queue.empty() || threads.empty()) && running == 0; });
}

void WorkerPool::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            workReady.wait(lock, [this] { return stop || !queue.empty(); });
            if (queue.empty()) return;
            job = std::move(queue.front());
            queue.pop_front();
            ++running;
        }
        if (job.work) job.work();
        {
            std::lock_guard lock(mutex);
            completions.push_back(std::move(job.completion));
            --running;
        }
        idle.notify_all();
        // job, with its work function, is released here on the worker thread.
    }
}

}  // namespace pelmora::server
