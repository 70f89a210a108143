// Worker threads, the job queue and the hand-over of completions under one mutex.
#include "server/worker_pool.hpp"

#include <utility>

namespace pelmora::server {

WorkerPool::WorkerPool(std::int32_t threadCount) {
    for (std::int32_t i = 0; i < threadCount; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workReady_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    // With no thread left (a pool of none), queued jobs are dropped with their completions.
    completions_.clear();
    queue_.clear();
}

void WorkerPool::submit(std::function<void()> work, std::function<void()> completion) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{std::move(work), std::move(completion)});
    }
    workReady_.notify_one();
}

std::size_t WorkerPool::pending() {
    std::lock_guard lock(mutex_);
    return queue_.size() + completions_.size() + static_cast<std::size_t>(running_);
}

void WorkerPool::runCompletions() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(completions_);
    }
    for (auto& completion : ready) {
        if (completion) completion();
    }
}

void WorkerPool::waitIdle() {
    std::unique_lock lock(mutex_);
    // A pool without threads never drains its queue; only running jobs can be waited for.
    idle_.wait(lock, [this] { return (queue_.empty() || threads_.empty()) && running_ == 0; });
}

void WorkerPool::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            workReady_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
        }
        if (job.work) job.work();
        {
            std::lock_guard lock(mutex_);
            completions_.push_back(std::move(job.completion));
            --running_;
        }
        idle_.notify_all();
        // job, with its work function, is released here on the worker thread.
    }
}

}  // namespace pelmora::server
