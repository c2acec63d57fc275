/*
 * Runs queued jobs on a fixed set of threads. submit, stop and the run loops share jobs_ and
 * stopping_ under mutex_, and ready_ wakes waiting threads when either changes.
 */
#include "WorkerPool.h"

#include "Worker.h"

namespace serve {

WorkerPool::WorkerPool(int threads, MakeWorker make) : make_(std::move(make)) {
    threads_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { run(i); });
}

WorkerPool::~WorkerPool() {
    stop();
}

bool WorkerPool::submit(Job job) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return false;
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
}

void WorkerPool::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    // Leaves nothing to join when the destructor calls stop() again.
    threads_.clear();
}

void WorkerPool::run(int index) {
    const std::unique_ptr<Worker> worker = make_(index);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tests the queue, not stopping_, so jobs queued before the stop still run.
            if (jobs_.empty()) return;  // stopping, and nothing left to do
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so other threads can queue and take jobs meanwhile.
        job(*worker);
    }
}

}  // namespace serve
