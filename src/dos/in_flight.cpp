/*
 * Decides whether directory requests should be kept in flight together, and supplies the threads
 * that carry them. dos_fd_in_flight follows the mode set by dos_set_in_flight and, in automatic
 * mode, the descriptor's file-system type. InFlightPool queues jobs for workers it starts only as
 * needed. Under one mutex a job goes from queued to running to done, or to dropped, and a caller
 * that waits on a job no worker has taken runs it itself. InFlightLanes submits each of its jobs
 * as a pool job that runs the work and then starts the next waiting job, so the lanes keep moving
 * without the caller's thread.
 */
#include "dos/in_flight.h"

#include <atomic>

#include <sys/statfs.h>

#include "dos/dir.h"
#include "dos/dos_internal.h"

namespace {

std::atomic<DosInFlight> mode{DosInFlight::automatic};

// A file system where every request is a round trip to a server.
bool remote(int fd)
{
    struct statfs fs;
    // A bad descriptor or a failed query counts as local, so its requests are not put in flight.
    if (fd < 0 || fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546UL:   // FUSE (sshfs, rclone, ...)
    case 0x6969UL:       // NFS
    case 0xFF534D42UL:   // CIFS
    case 0xFE534D42UL:   // SMB2
    case 0x517BUL:       // SMB
    case 0x01021997UL:   // 9P
    case 0x00C36400UL:   // Ceph
    case 0x5346414FUL:   // AFS
    case 0x73757245UL:   // Coda
    case 0x564CUL:       // NCP
        return true;
    default:
        return false;
    }
}

}  // namespace

void dos_set_in_flight(DosInFlight m)
{
    mode = m;
}

bool dos_fd_in_flight(int fd)
{
    const DosInFlight m = mode;
    if (m != DosInFlight::automatic)
        return m == DosInFlight::always;
    // In automatic mode, injected faults keep requests from going in flight even on a remote file
    // system.
    return !dosi::faults_set() && remote(fd);
}

InFlightPool& dos_in_flight_pool()
{
    // The walks' requests and the lanes' each keep up to DOS_IN_FLIGHT.
    static InFlightPool pool(2 * DOS_IN_FLIGHT);
    return pool;
}

bool dos_dir_in_flight(const DosDir& dir)
{
    return dir.is_open() && dos_fd_in_flight(dir.fd());
}

InFlightPool::InFlightPool(int threads) : max_threads_(threads) {}

InFlightPool::~InFlightPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Queued jobs end dropped. Workers finish what they are running, then find the queue empty
        // with stopping_ set and return, so every join below ends.
        stopping_ = true;
        for (auto& job : queue_)
            job->state = Job::State::dropped;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void InFlightPool::submit(const std::shared_ptr<Job>& job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    job->state = Job::State::queued;
    queue_.push_back(job);
    // A thread starts only when none is idle and fewer than max_threads_ exist; otherwise an idle
    // worker is woken. The first submit, for example, finds idle_ 0 and no threads, and starts
    // one.
    if (idle_ == 0 && int(threads_.size()) < max_threads_)
        threads_.emplace_back([this] { work(); });
    else
        wake_.notify_one();
}

void InFlightPool::run(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Job>& job)
{
    job->state = Job::State::running;
    // The lock is let go while the work runs so others can submit, wait and take jobs. The work is
    // cleared before the job is marked done, so what it captured is released first.
    lock.unlock();
    job->work();
    job->work = nullptr;
    lock.lock();
    job->state = Job::State::done;
}

void InFlightPool::wait(const std::shared_ptr<Job>& job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (job->state == Job::State::queued) {
        // Not taken yet: run it here rather than wait behind the others.
        run(lock, job);
        // Still in the queue: a worker passes over what is not queued.
        return;
    }
    // A done or dropped job returns at once; a running one is waited for until a worker marks it
    // done and notifies finished_.
    finished_.wait(lock, [&] { return job->state != Job::State::running; });
}

void InFlightPool::drop(const std::shared_ptr<Job>& job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (job->state == Job::State::queued) {
        // The job stays in the queue; a worker discards it when it reaches the front.
        job->state = Job::State::dropped;
        return;
    }
    finished_.wait(lock, [&] { return job->state != Job::State::running; });
}

void InFlightPool::leave(const std::shared_ptr<Job>& job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (job->state == Job::State::queued)
        job->state = Job::State::dropped;
}

void InFlightPool::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Entries that are no longer queued were dropped or were already run by a waiting caller.
        while (!queue_.empty() && queue_.front()->state != Job::State::queued) {
            // Dropped: what it holds goes now.
            if (queue_.front()->state == Job::State::dropped)
                queue_.front()->work = nullptr;
            queue_.pop_front();
        }
        if (queue_.empty()) {
            if (stopping_)
                return;
            // idle_ tells submit to wake this worker rather than start another one, and the loop
            // checks the queue again after any wake.
            ++idle_;
            wake_.wait(lock);
            --idle_;
            continue;
        }
        std::shared_ptr<Job> job = std::move(queue_.front());
        queue_.pop_front();
        run(lock, job);
        // Every waiter shares finished_, each for its own job, so all of them are woken.
        finished_.notify_all();
    }
}

InFlightLanes::InFlightLanes(InFlightPool& pool, int per_lane, int total)
    : pool_(pool), per_lane_(per_lane), total_(total) {}

InFlightLanes::~InFlightLanes()
{
    stop();
}

std::shared_ptr<InFlightLanes::Job> InFlightLanes::queue(const Lane& lane, std::function<void()> work)
{
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    std::unique_lock<std::mutex> lock(mutex_);
    // The job keeps its default queued state until start_ready takes it, and it may already be
    // running on a worker before this returns.
    lanes_[lane].waiting.push_back(job);
    queued_++;
    start_ready(lock);
    return job;
}

// Starts queued jobs while there is room, the lanes after the last served
// first. Called with the lock held.
void InFlightLanes::start_ready(std::unique_lock<std::mutex>& lock)
{
    (void)lock;
    while (running_ < total_ && queued_ > 0) {
        // The search begins at the first lane after turn_ and wraps once round the map: with lanes
        // L1, L2, L3 and turn_ L2, the order is L3, L1, L2.
        auto it = lanes_.upper_bound(turn_);
        bool started = false;
        for (size_t seen = 0; seen < lanes_.size() && !started; seen++, ++it) {
            if (it == lanes_.end())
                it = lanes_.begin();
            Queue& q = it->second;
            if (q.waiting.empty() || q.running >= per_lane_)
                continue;
            std::shared_ptr<Job> job = std::move(q.waiting.front());
            q.waiting.pop_front();
            queued_--;
            q.running++;
            running_++;
            turn_ = it->first;
            job->state = Job::State::running;
            auto run = std::make_shared<InFlightPool::Job>();
            // The pool job captures this; stop waits for running_ to reach 0, so the object
            // outlives every such job.
            run->work = [this, lane = it->first, job] { finished(lane, job); };
            pool_.submit(run);
            started = true;
        }
        if (!started)
            return;   // every lane with work is full
    }
}

// Runs on a worker: the job's work, then the lane's next.
void InFlightLanes::finished(const Lane& lane, const std::shared_ptr<Job>& job)
{
    job->work();
    job->work = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    job->state = Job::State::done;
    running_--;
    auto it = lanes_.find(lane);
    // The lane key is a copy held by the pool job, so erasing the entry leaves the argument valid.
    // Only lanes that still have work stay in the map.
    if (--it->second.running == 0 && it->second.waiting.empty())
        lanes_.erase(it);
    start_ready(lock);
    changed_.notify_all();
}

void InFlightLanes::wait(const std::shared_ptr<Job>& job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] {
        return job->state == Job::State::done || job->state == Job::State::dropped;
    });
}

void InFlightLanes::wait_below(size_t count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // With count 16, this returns once 15 or fewer jobs are queued or running.
    changed_.wait(lock, [&] { return queued_ + size_t(running_) < count; });
}

size_t InFlightLanes::in_lane(const Lane& lane)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = lanes_.find(lane);
    return it == lanes_.end() ? 0 : it->second.waiting.size() + size_t(it->second.running);
}

size_t InFlightLanes::pending()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_ + size_t(running_);
}

void InFlightLanes::stop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto it = lanes_.begin(); it != lanes_.end();) {
        for (const auto& job : it->second.waiting) {
            job->state = Job::State::dropped;
            job->work = nullptr;
        }
        queued_ -= it->second.waiting.size();
        it->second.waiting.clear();
        // A lane with jobs still running stays, because finished looks it up to count them down;
        // with queued_ at 0, those jobs start nothing more.
        it = it->second.running == 0 ? lanes_.erase(it) : std::next(it);
    }
    changed_.notify_all();
    changed_.wait(lock, [&] { return running_ == 0; });
}
