/*
 * Runs jobs on worker threads that are started as they are needed, up to max_threads_, all sharing
 * one mutex-guarded deque. Every change of a job's state happens under that mutex: queued to
 * running to done, or queued to dropped. A job that wait runs on the caller's thread stays in the
 * deque, and workers discard entries that are no longer queued. After each job it runs, a worker
 * broadcasts finished_, which lets wait and drop block until a running job ends.
 */
#include "fileops/walk_pool.h"

WalkPool::WalkPool(int threads) : max_threads_(threads) {}

WalkPool::~WalkPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (auto& job : queue_)
            job->state = Job::State::dropped;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void WalkPool::submit(const std::shared_ptr<Job>& job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    job->state = Job::State::queued;
    queue_.push_back(job);
    // A thread starts only when no worker sleeps and the cap allows. With max 4 and three busy
    // workers, a fourth starts; after that, new jobs only wake a sleeper.
    if (idle_ == 0 && int(threads_.size()) < max_threads_)
        threads_.emplace_back([this] { work(); });
    else
        wake_.notify_one();
}

void WalkPool::wait(const std::shared_ptr<Job>& job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (job->state == Job::State::queued) {
        // Not taken yet: run it here rather than wait behind the others.
        job->state = Job::State::running;
        lock.unlock();
        job->work();
        lock.lock();
        job->state = Job::State::done;
        // Still in the queue: a worker passes over what is not queued.
        return;
    }
    // A job that is already done or dropped returns at once.
    finished_.wait(lock, [&] { return job->state != Job::State::running; });
}

void WalkPool::drop(const std::shared_ptr<Job>& job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (job->state == Job::State::queued) {
        job->state = Job::State::dropped;
        return;
    }
    finished_.wait(lock, [&] { return job->state != Job::State::running; });
}

void WalkPool::work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // These entries were taken by wait or dropped by drop or the destructor.
        while (!queue_.empty() && queue_.front()->state != Job::State::queued)
            queue_.pop_front();
        if (queue_.empty()) {
            // Stopping is checked only once the queue is empty, so workers leave only after every
            // job still marked queued has run.
            if (stopping_)
                return;
            ++idle_;
            wake_.wait(lock);
            --idle_;
            continue;
        }
        std::shared_ptr<Job> job = std::move(queue_.front());
        queue_.pop_front();
        job->state = Job::State::running;
        lock.unlock();
        job->work();
        lock.lock();
        job->state = Job::State::done;
        finished_.notify_all();
    }
}
