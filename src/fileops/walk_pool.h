// Worker threads that keep several of a walk's requests in flight on a file
// system where each request is a round trip. The walk hands out jobs that
// touch nothing but the host (examine an entry, open a folder ahead) and
// takes their results back on its own thread in its own order, so the steps,
// the screen and the settings never see another thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WalkPool {
public:
    struct Job {
        std::function<void()> work;
        enum class State { queued, running, done, dropped } state = State::queued;
    };

    // Up to threads workers, started as the jobs need them.
    explicit WalkPool(int threads);
    ~WalkPool();
    WalkPool(const WalkPool&) = delete;
    WalkPool& operator=(const WalkPool&) = delete;

    void submit(const std::shared_ptr<Job>& job);
    // Until the job is done; one no worker has taken yet runs here.
    void wait(const std::shared_ptr<Job>& job);
    // A job whose result is not wanted: left out when still queued, waited
    // for when running (it may be using what its caller is about to free).
    void drop(const std::shared_ptr<Job>& job);

private:
    void work();

    int max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stopping_ = false;
};
