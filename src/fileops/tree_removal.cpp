// The Delete command's walk, and on slow file systems its removals spread
// over several folders at once.
//
// The kernel lets one change into a folder at a time, and on a network
// file system each removal is two round trips (the name looked up again,
// then the removal), so removals overlap only across folders. There the
// file step queues its removal in the lane of its folder and the walk goes
// on. Each folder the walk enters is a lane of its own (entered once, so its
// lane holds exactly the removals of its entries), running one job at a
// time: the first gives a read-only folder its write bit back, the others
// remove its entries in walk order. A folder left by the walk waits here, on
// the walk's thread, until its lane is empty and none of its subfolders still
// waits; its removal is then a job in its parent's lane. Nothing ever waits
// on a worker for another job.
//
// What the jobs did is taken back here: a failed file stops the walk (what
// has not started never starts, what runs finishes and counts); Escape does
// the same. A folder whose removals were dropped stays with what is left.
#include "fileops/tree_removal.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "dos/dir.h"
#include "dos/in_flight.h"
#include "fileops/common.h"
#include "fileops/walk.h"

namespace {

// One removal at a time in a folder's lane: the kernel would queue a second
// anyway, and the folder's write bit comes back before its first removal.
constexpr int LANE_RUNNING = 1;
// Removals running in all lanes together (the pool's share for the lanes).
constexpr int LANES_RUNNING = DOS_IN_FLIGHT;
// Removals queued and not yet taken back; the walk waits while there are
// more. Enough to keep LANES_RUNNING folders of a hundred files busy while
// the walk reads on, little enough for a tree of any size.
constexpr size_t MAX_QUEUED = 2048;
// Folders left and not yet removed: each keeps its parent open.
constexpr size_t MAX_FOLDERS = 64;

using Lane = InFlightLanes::Lane;

struct Removal {
    enum class Kind { writable, file, folder } kind;
    // -1 until it ran (for ever when dropped), then its DOS result.
    std::atomic<int> result{-1};
    explicit Removal(Kind k) : kind(k) {}
};

// A folder the walk has left, to be removed once its lane is empty.
struct LeftFolder {
    Lane lane, parent_lane;
    std::shared_ptr<const DosDir> parent;
    std::string name;
};

class Removals {
public:
    explicit Removals(TreeRemoval& run) : run_(run), lanes_(dos_in_flight_pool(), LANE_RUNNING, LANES_RUNNING) {}
    ~Removals() { stop(); }
    Removals(const Removals&) = delete;
    Removals& operator=(const Removals&) = delete;

    // The walk entered a folder (dir): its lane, which first gives it its
    // write bit back. The folder that holds the start has a lane too.
    void entered(const std::shared_ptr<const DosDir>& dir)
    {
        if (path_.empty())
            path_.push_back(next_lane());
        path_.push_back(next_lane());
        queue(path_.back(), Removal::Kind::writable, [dir] {
            if (dos_dir_make_writable(*dir) != 0) {
                // What cannot go then says so at its removal.
            }
            return 0;
        });
    }
    // Queues the removal of the file name of dir; false when an earlier
    // one failed (nothing more is queued then).
    bool file(const std::shared_ptr<const DosDir>& dir, const std::string& name)
    {
        if (make_room())
            return false;
        queue(path_.back(), Removal::Kind::file, [dir, name] { return dos_unlink_at(*dir, name); });
        return true;
    }
    // The walk left the folder name of parent.
    void left(const std::shared_ptr<const DosDir>& parent, const std::string& name)
    {
        const Lane own = path_.back();
        path_.pop_back();
        if (make_room()) {
            // Nothing more goes: the walk stops at its next entry.
        }
        left_.push_back(LeftFolder{own, path_.back(), parent, name});
        take_back();
    }
    // Takes back what finished and queues the removals of the folders that
    // became ready; true when a file could not go.
    bool take_back()
    {
        while (!queued_.empty() && count(*queued_.front()))
            queued_.pop_front();
        queue_ready_folders();
        return failed_.load(std::memory_order_acquire);
    }
    // The walk is done: everything left goes, unless escape or a failure
    // ends it first. False when it was ended.
    bool finish(const std::function<bool()>& escape)
    {
        for (;;) {
            if (take_back())
                return false;
            if (left_.empty() && queued_.empty())
                return true;
            if (escape()) {
                run_.aborted = true;
                return false;
            }
            wait_for_one();
        }
    }
    // What has not started never starts; what runs finishes and is counted.
    void stop()
    {
        lanes_.stop();
        for (const auto& r : queued_)
            if (!count(*r)) {
                // Dropped: it never ran.
            }
        queued_.clear();
        left_.clear();
    }

private:
    Lane next_lane() { return Lane{0, ++lanes_made_}; }

    template <class Work>
    void queue(const Lane& lane, Removal::Kind kind, Work work)
    {
        auto r = std::make_shared<Removal>(kind);
        lanes_.queue(lane, [r, work, failed = &failed_] {
            const int result = work();
            if (r->kind == Removal::Kind::file && result != 0)
                failed->store(true, std::memory_order_release);
            r->result.store(result, std::memory_order_release);
        });
        queued_.push_back(std::move(r));
    }

    // Counts a removal that ran; false while it has not.
    bool count(const Removal& r)
    {
        const int result = r.result.load(std::memory_order_acquire);
        if (result < 0)
            return false;
        if (r.kind == Removal::Kind::file && result == 0)
            run_.files++;
        if (r.kind == Removal::Kind::folder)
            run_.dirs++;   // as the command counts it, also when it stays
        return true;
    }

    // A left folder goes when its lane is empty and none of its subfolders
    // still waits (they were left before it, so they come first here).
    void queue_ready_folders()
    {
        waiting_parents_.clear();
        for (auto it = left_.begin(); it != left_.end();) {
            const bool ready = std::find(waiting_parents_.begin(), waiting_parents_.end(), it->lane) ==
                                   waiting_parents_.end() &&
                               lanes_.in_lane(it->lane) == 0;
            // A file that could not go ends the command: no folder goes after
            // it (its lane's end shows what that folder's jobs did).
            if (failed_.load(std::memory_order_acquire))
                return;
            if (!ready) {
                waiting_parents_.push_back(it->parent_lane);
                ++it;
                continue;
            }
            queue(it->parent_lane, Removal::Kind::folder,
                  [parent = it->parent, name = it->name] { return dos_rmdir_at(*parent, name); });
            it = left_.erase(it);
        }
    }

    // Until a removal finishes (at once when none is under way).
    void wait_for_one()
    {
        if (const size_t n = lanes_.pending(); n > 0)
            lanes_.wait_below(n);
    }

    // The walk waits while too much is queued or too many folders wait;
    // true when a file could not go.
    bool make_room()
    {
        for (;;) {
            if (take_back())
                return true;
            if ((queued_.size() < MAX_QUEUED && left_.size() < MAX_FOLDERS) || lanes_.pending() == 0)
                return false;
            wait_for_one();
        }
    }

    TreeRemoval& run_;
    InFlightLanes lanes_;
    std::atomic<bool> failed_{false};
    uint64_t lanes_made_ = 0;
    std::vector<Lane> path_;                       // lanes of the folders the walk is in
    std::deque<std::shared_ptr<Removal>> queued_;  // in walk order
    std::deque<LeftFolder> left_;                  // in the order they were left
    std::vector<Lane> waiting_parents_;
};

}  // namespace

void remove_tree(const std::string& path, TreeRemoval& run, const std::function<bool()>& escape)
{
    PacedStatus status;
    // Decided at the first folder: removals in flight where they are round trips.
    std::optional<Removals> removals;
    bool decided = false;
    WalkSteps steps;
    // A file goes whatever its attributes: the walk need not look at it.
    steps.detail = WalkDetail::names;
    steps.entering = [&](const WalkDir&) {
        if (escape()) {
            run.aborted = true;
            return WalkStep::stop;
        }
        return WalkStep::go_on;
    };
    steps.opened = [&](const WalkDir& d) {
        if (!decided) {
            decided = true;
            if (dos_dir_in_flight(*d.dir)) {
                removals.emplace(run);
                // The walk looks at its steps as it goes: from here on it
                // does not look at a folder again.
                steps.look_again = false;
            }
        }
        if (removals && !d.reopened) {
            removals->entered(d.dir_owner);
        } else if (!d.reopened && dos_dir_make_writable(*d.dir) != 0) {
            // As on DOS a read-only folder is emptied: its write bit comes
            // back. What cannot go then says so at its removal.
        }
        status.at(23, "Deleting file:                  ");
        return WalkStep::go_on;
    };
    steps.before_entry = [&](const WalkDir& d) {
        status.draw_when_due();
        if (removals && removals->take_back())
            return WalkStep::stop;
        return steps.entering(d);
    };
    steps.file = [&](const WalkDir& d, const WalkEntry& f) {
        status.at(143, f.name + "           ");
        if (removals)
            return removals->file(d.dir_owner, f.long_name) ? WalkStep::go_on : WalkStep::stop;
        if (dos_unlink_at(*d.dir, f.long_name) != 0) {
            run.failed = true;
            return WalkStep::stop;
        }
        run.files++;
        return WalkStep::go_on;
    };
    steps.leaving = [&](const WalkDir& d) {
        status.at(23, "Deleting directory...           ");
        if (removals && d.parent != nullptr) {
            removals->left(d.parent_owner, d.name);
            return WalkStep::go_on;
        }
        if (d.parent == nullptr || dos_rmdir_at(*d.parent, d.name) != 0) {
            // A directory that still holds something stays; the count
            // stays as the command always kept it.
        }
        run.dirs++;
        return WalkStep::go_on;
    };
    const WalkResult r = walk_tree(path, WalkKind::consuming, steps);
    if (removals) {
        if (r == WalkResult::stopped || !removals->finish(escape))
            removals->stop();
        if (removals->take_back())
            run.failed = true;
    }
    status.flush();
    if (r == WalkResult::open_failed || r == WalkResult::too_deep || r == WalkResult::path_too_long ||
        r == WalkResult::entry_failed)
        run.listing_failed = true;
}
