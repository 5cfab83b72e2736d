// Worker threads that keep several requests in flight on a file system
// where each request is a round trip: the tree walks and the listings hand
// out jobs that touch nothing but the host and their own result (examine an
// entry) and take the results back on their own thread in their own order,
// so the steps, the screen and the settings never see another thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class DosDir;

// Requests kept in flight at most.
constexpr int DOS_IN_FLIGHT = 16;

enum class DosInFlight {
    automatic,   // on network and user-space file systems, no fault injected
    always,      // on every file system (tests)
    never,       // one request at a time everywhere (tests)
};
void dos_set_in_flight(DosInFlight mode);
// Whether requests about the directory's entries go in flight together.
[[nodiscard]] bool dos_dir_in_flight(const DosDir& dir);
// The same for a directory open as fd (the DOS layer's own listings).
[[nodiscard]] bool dos_fd_in_flight(int fd);

// The pool the walks and listings share: its threads start as they are
// needed and wait, idle, for the next walk.
class InFlightPool;
[[nodiscard]] InFlightPool& dos_in_flight_pool();

class InFlightPool {
public:
    struct Job {
        std::function<void()> work;
        enum class State { queued, running, done, dropped } state = State::queued;
    };

    // Up to threads workers, started as the jobs need them.
    explicit InFlightPool(int threads);
    ~InFlightPool();
    InFlightPool(const InFlightPool&) = delete;
    InFlightPool& operator=(const InFlightPool&) = delete;

    void submit(const std::shared_ptr<Job>& job);
    // Until the job is done; one no worker has taken yet runs here.
    void wait(const std::shared_ptr<Job>& job);
    // A job whose result is not wanted: left out when still queued, waited
    // for when running (it may be using what its caller is about to free).
    void drop(const std::shared_ptr<Job>& job);
    // The same without waiting: a running job ends on its own (it must own
    // what it uses).
    void leave(const std::shared_ptr<Job>& job);

private:
    void work();
    // Runs a job taken out of the queue with the lock let go meanwhile.
    static void run(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Job>& job);

    int max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stopping_ = false;
};

// Jobs that change folders (create, remove, rename in them): the kernel
// lets one such request into a folder at a time, so requests in flight help
// only when they spread over several folders. Jobs go into lanes (one per
// folder): at most per_lane of a lane run at once, in the order they were
// queued, and at most total of all lanes; the lanes take turns. A finished
// job starts the next one itself, so the lanes keep going while the caller
// does something else.
class InFlightLanes {
public:
    using Lane = std::pair<uint64_t, uint64_t>;   // the folder's device and inode
    using Job = InFlightPool::Job;

    InFlightLanes(InFlightPool& pool, int per_lane, int total);
    // Drops what has not started and waits for what runs.
    ~InFlightLanes();
    InFlightLanes(const InFlightLanes&) = delete;
    InFlightLanes& operator=(const InFlightLanes&) = delete;

    // Queues work in lane; the job tells when it is done.
    std::shared_ptr<Job> queue(const Lane& lane, std::function<void()> work);
    // Until the job is done or dropped.
    void wait(const std::shared_ptr<Job>& job);
    // Until fewer than count jobs are queued or running.
    void wait_below(size_t count);
    // Jobs queued or running in the lane, and in all lanes.
    [[nodiscard]] size_t in_lane(const Lane& lane);
    [[nodiscard]] size_t pending();
    // Jobs not started never start (they end dropped); returns when none runs.
    void stop();

private:
    struct Queue {
        std::deque<std::shared_ptr<Job>> waiting;
        int running = 0;
    };
    void start_ready(std::unique_lock<std::mutex>& lock);
    void finished(const Lane& lane, const std::shared_ptr<Job>& job);

    InFlightPool& pool_;
    int per_lane_, total_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Lane, Queue> lanes_;
    Lane turn_{};          // the lane served last
    int running_ = 0;
    size_t queued_ = 0;
};
