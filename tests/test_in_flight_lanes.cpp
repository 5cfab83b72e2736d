// The lanes that spread jobs changing folders over several folders: limits
// per lane and in all, order within a lane, and a stop that leaves nothing
// running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "dos/in_flight.h"

namespace {

using namespace std::chrono_literals;

// Counts the running jobs per lane and in all, together with the highest counts seen and the order
// in which each lane's jobs began. Every update happens under the mutex, so begin and end can be
// called from pool threads.
struct Counters {
    std::mutex mutex;
    std::vector<int> running, most;   // per lane
    int all = 0, most_all = 0;
    std::vector<std::vector<int>> started;   // per lane, in start order
    explicit Counters(int lanes) : running(lanes), most(lanes), started(lanes) {}
    void begin(int lane, int index)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The increment happens before the comparison, so the highest count includes the job that
        // is just beginning.
        most[lane] = std::max(most[lane], ++running[lane]);
        most_all = std::max(most_all, ++all);
        started[lane].push_back(index);
    }
    void end(int lane)
    {
        std::lock_guard<std::mutex> lock(mutex);
        running[lane]--;
        all--;
    }
};

TEST(InFlightLanes, KeepTheirLimitsAndTheirOrder)
{
    struct Case {
        int per_lane, total, lanes;
    };
    // The second case allows only 5 jobs in all across 6 lanes of 2, so the total limit binds
    // before the per-lane one.
    for (const Case c : {Case{1, 16, 6}, Case{2, 5, 6}, Case{3, 16, 2}}) {
        SCOPED_TRACE("per lane " + std::to_string(c.per_lane) + ", total " + std::to_string(c.total));
        InFlightPool pool(32);
        Counters n(c.lanes);
        {
            InFlightLanes lanes(pool, c.per_lane, c.total);
            std::vector<std::shared_ptr<InFlightLanes::Job>> jobs;
            // Queues 12 jobs per lane, interleaving the lanes. A lane is keyed by {7, lane}.
            for (int i = 0; i < 12; i++)
                for (int lane = 0; lane < c.lanes; lane++)
                    jobs.push_back(lanes.queue({7, uint64_t(lane)}, [&n, lane, i] {
                        n.begin(lane, i);
                        std::this_thread::sleep_for(1ms);
                        n.end(lane);
                    }));
            // Waits for every job; each must end in the done state.
            for (const auto& job : jobs) {
                lanes.wait(job);
                EXPECT_EQ(job->state, InFlightLanes::Job::State::done);
            }
            EXPECT_EQ(lanes.pending(), 0u);
        }
        // The counters are checked only after the lanes object has gone out of scope.
        EXPECT_LE(n.most_all, c.total);
        // A highest total above 1 shows that jobs really ran side by side.
        EXPECT_GT(n.most_all, 1) << "nothing ran side by side";
        for (int lane = 0; lane < c.lanes; lane++) {
            EXPECT_LE(n.most[lane], c.per_lane);
            // Handed out in order; with one at a time they also begin in order.
            std::vector<int> order = n.started[lane];
            // With more than one job at a time, only the set of indices 0..11 is checked, not the
            // order they began in.
            if (c.per_lane > 1)
                std::sort(order.begin(), order.end());
            ASSERT_EQ(order.size(), 12u);
            for (int i = 0; i < 12; i++)
                EXPECT_EQ(order[i], i) << "lane " << lane;
        }
    }
}

TEST(InFlightLanes, StopLeavesWhatHasNotStartedAndWaitsForWhatRuns)
{
    InFlightPool pool(8);
    InFlightLanes lanes(pool, 2, 8);
    std::atomic<int> begun{0}, ended{0};
    std::vector<std::shared_ptr<InFlightLanes::Job>> jobs;
    // 40 jobs of 20 ms each in one lane, of which at most 2 may run at once.
    for (int i = 0; i < 40; i++)
        jobs.push_back(lanes.queue({1, 1}, [&] {
            begun++;
            std::this_thread::sleep_for(20ms);
            ended++;
        }));
    EXPECT_EQ(lanes.in_lane({1, 1}), 40u);
    // Gives the first jobs time to begin before the stop.
    std::this_thread::sleep_for(5ms);
    lanes.stop();
    const int ran = ended;
    // The stop returns only after the jobs that began have ended.
    EXPECT_EQ(begun.load(), ran) << "a job still runs after the stop";
    EXPECT_LE(ran, 2);
    EXPECT_EQ(lanes.pending(), 0u);
    int dropped = 0;
    for (const auto& job : jobs)
        dropped += job->state == InFlightLanes::Job::State::dropped;
    // Every job that did not run ends up dropped.
    EXPECT_EQ(dropped, 40 - ran);
    std::this_thread::sleep_for(30ms);
    // After the stop, no dropped job starts later.
    EXPECT_EQ(begun.load(), ran);
}

TEST(InFlightLanes, WaitBelowHoldsTheCallerBack)
{
    InFlightPool pool(4);
    InFlightLanes lanes(pool, 1, 4);
    std::atomic<int> ended{0};
    // Ten 2 ms jobs alternating over two lanes, one at a time per lane.
    for (int i = 0; i < 10; i++)
        (void)lanes.queue({0, uint64_t(i % 2)}, [&] {
            std::this_thread::sleep_for(2ms);
            ended++;
        });
    lanes.wait_below(3);
    EXPECT_LT(lanes.pending(), 3u);
    // Fewer than 3 pending leaves at most 2 unfinished, so at least 8 of the 10 have ended.
    EXPECT_GE(ended.load(), 8);
    // Waiting below 1 means nothing is pending, so all 10 have ended.
    lanes.wait_below(1);
    EXPECT_EQ(ended.load(), 10);
}

}  // namespace
