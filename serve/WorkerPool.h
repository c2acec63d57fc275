#pragma once
// The threads that do the requests' work. Each thread makes its own Worker (with its own
// database connection) when it starts and destroys it when the pool stops, so a connection is
// only ever used by the thread that opened it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace serve {

class Worker;

class WorkerPool {
  public:
    using MakeWorker = std::function<std::unique_ptr<Worker>(int index)>;
    using Job = std::function<void(Worker&)>;

    // Starts `threads` threads, each with the Worker `make` gives it (on that thread).
    WorkerPool(int threads, MakeWorker make);
    // Stops as stop() does.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues a job for the next free thread; false once the pool is stopping.
    bool submit(Job job);
    // Lets the queued jobs finish, then ends every thread (each destroying its Worker) and
    // waits for them.
    void stop();

  private:
    void run(int index);

    MakeWorker make_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace serve
