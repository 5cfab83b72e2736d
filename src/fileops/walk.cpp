// The directory-tree walk.
//
// On DOS the walk closes a directory's listing before it enters a
// subdirectory, and afterwards reopens the parent and skips what it handled
// (a counter per level), or, where handled entries vanish, skips only ".".
// Here each level keeps its directory open and its listing: reopening goes
// on where the level stopped, which reads the same entries in the same
// order without reading and sorting a large directory again for each of its
// subdirectories.
//   - Counting walk: when the directory changed meanwhile, its listing is
//     read afresh (through the descriptor the level holds) and the counter's
//     number of entries passed over, exactly as a reopening would.
//   - Consuming walk: handled entries have vanished, so what a reopening
//     reads is the rest of the listing; entries that vanished otherwise are
//     passed over. An entry that stays behind (a failed delete) is not read
//     again, so the walk always ends. When the listing is used up and the
//     directory changed, it is read once more for entries that appeared
//     meanwhile (unless the steps ask not to look again).
// A subdirectory is opened relative to its parent's descriptor without
// following a link: one swapped for a link since the listing was read is a
// directory that cannot be opened.
//
// On a file system where every request is a round trip (dos_dir_in_flight) the
// examinations of the next entries of a level run ahead on a small pool of
// threads, at most DOS_IN_FLIGHT at a time; the walk takes each result in
// listing order when it reaches the entry, so the steps see what they saw
// before, one entry at a time, on the walk's own thread. An examination
// running ahead is left when the walk reads its directory again or goes
// up: a queued one never starts, a running one ends on its own (it holds
// its directory open until then), so a stop never waits for the host.
// There the subfolders of the first levels are opened ahead as well; the
// walk takes such a folder when it enters it only while its name still
// leads to that very folder (dos_dir_open_at_from). A walk that asks for it
// (read_ahead) has small regular files read whole with their examination,
// only as the very file examined; the file step gets the data with the
// entry.
#include "fileops/walk.h"

#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "dos/fs.h"
#include "dos/in_flight.h"

namespace {

// An entry's examination running ahead of the walk: the job holds its
// result and its directory, so one the walk no longer waits for may finish
// after the walk has gone on.
struct Examined {
    int result = 0;
    WalkEntry e;
    DosDirAhead sub;   // a folder, opened ahead
};

// Levels whose subfolders are opened ahead: each holds at most
// DOS_IN_FLIGHT of them open, so the descriptors stay few.
constexpr int OPEN_AHEAD_LEVELS = 8;
struct Ahead {
    size_t index = 0;
    bool opens = false;   // opens a folder (out->sub) rather than examining an entry
    std::shared_ptr<Examined> out;
    std::shared_ptr<InFlightPool::Job> job;
    // A folder's look on entry, made beside its parent's check on reopening.
    std::shared_ptr<DosLook> look;
    std::shared_ptr<InFlightPool::Job> look_job;
};

struct Level {
    // Shared with the examinations running ahead in it.
    std::shared_ptr<DosDir> dir = std::make_shared<DosDir>();
    std::string name;         // its host name in its parent
    DosListing list;
    size_t pos = 0;           // next position in the listing
    int read = 0;             // entries handed out
    std::unordered_set<std::string> seen;   // consuming: names of earlier readings
    InFlightPool* pool = nullptr; // examinations run ahead (nullptr: one at a time)
    bool open_ahead = false;      // and its subfolders opened ahead
    uint64_t read_ahead = 0;      // and its files of at most so many bytes read ahead
    std::shared_ptr<Ahead> reached;   // the folder the walk is at, when opened ahead
    std::deque<std::shared_ptr<Ahead>> ahead;   // in listing order
    size_t issued_to = 0;     // positions below it were considered for running ahead

    Level() = default;
    Level(Level&&) = default;
    Level& operator=(Level&&) = delete;
    ~Level() { drop_ahead(); }
    void leave(const Ahead& a)
    {
        pool->leave(a.job);
        if (a.look_job != nullptr)
            pool->leave(a.look_job);
    }
    void forget_reached()
    {
        if (reached != nullptr)
            leave(*reached);
        reached = nullptr;
    }
    void drop_ahead()
    {
        forget_reached();
        for (const auto& a : ahead)
            leave(*a);
        ahead.clear();
        issued_to = 0;
    }
};

// Reads the level's listing afresh; the counting walk passes over as many
// entries as it handed out before.
int relist(Level& l, bool skip_handled)
{
    l.drop_ahead();
    if (int e = dos_dir_list(*l.dir, l.list); e != 0)
        return e;
    l.pos = 0;
    if (skip_handled)
        for (int passed = 0; passed < l.read && l.pos < l.list.size(); l.pos++)
            if (!l.list.gone(l.pos))
                passed++;
    return 0;
}

bool passed_over(const Level& l, size_t i);

// A counting walk that looks at nothing but names looks at a folder opened
// ahead only as it enters it. When that folder is the next entry of a level
// the walk returns to, the look goes out beside the level's own check: no
// entry comes between the look and the entering, only the level's opened
// and before-entry steps, which change nothing in the tree being counted.
// A change before the check shows there and drops the look with the listing.
void look_at_next_folder(Level& l, WalkDetail detail)
{
    if (l.pool == nullptr || detail != WalkDetail::names)
        return;
    size_t next = l.pos;
    while (next < l.list.size() && passed_over(l, next))
        next++;
    if (l.ahead.empty() || l.ahead.front()->index != next || !l.ahead.front()->opens)
        return;
    Ahead& a = *l.ahead.front();
    a.look = std::make_shared<DosLook>();
    a.look_job = std::make_shared<InFlightPool::Job>();
    a.look_job->work = [look = a.look, dir = l.dir, host = l.list.host(next)] { dos_look_at(*dir, host, *look); };
    l.pool->submit(a.look_job);
}

// The counting walk's reopening: unchanged, go on; changed, read again and
// pass over what was read before.
int reopen_counting(Level& l, WalkDetail detail)
{
    look_at_next_folder(l, detail);
    const int c = dos_listing_changed(*l.dir, l.list);
    if (c == 0)
        return 0;
    if (c < 0)
        return -c;
    return relist(l, true);
}

bool stat_needed(WalkDetail detail, DosKind kind)
{
    return detail != WalkDetail::names || kind == DosKind::unknown || kind == DosKind::link;
}

// Fills e for the entry host (8.3 name alias, kind as the listing says) of
// dir. 0, DOS_FILE_NOT_FOUND when it vanished, or the error that kept it from
// being examined. Runs on a worker thread too: it touches only e and the host.
int examine(const DosDir& dir, const std::string& host, const std::string& alias, DosKind kind,
            WalkDetail detail, WalkEntry& e)
{
    e.long_name = host;
    e.name = alias;
    e.attr = 0;
    e.size = 0;
    e.examined = false;
    e.data = nullptr;
    DosStat st;
    if (stat_needed(detail, kind)) {
        if (int r = dos_stat_at(dir, e.long_name, st); r != 0) {
            e.kind = DosKind::unknown;
            e.is_symlink = false;
            return r;
        }
        kind = st.kind;
        e.examined = true;
        e.st = st;
    }
    e.kind = kind;
    e.is_symlink = kind == DosKind::link;
    if (e.is_symlink) {
        // Shown as what it points to; never entered.
        DosStat target;
        if (dos_stat_target_at(dir, e.long_name, target) != 0)
            return 0;   // dangling: a file of size 0 without attributes
        st = target;
    }
    const DosKind looks = e.is_symlink ? st.kind : kind;
    if (looks == DosKind::directory)
        e.attr |= DOS_ATTR_DIRECTORY;
    if (detail == WalkDetail::names)
        return 0;
    if ((st.mode & 0200) == 0)
        e.attr |= DOS_ATTR_READONLY;
    e.size = looks == DosKind::file ? st.size : 0;
    if (detail == WalkDetail::everything)
        e.attr = dos_attr_at(dir, e.long_name, st, !e.is_symlink);
    return 0;
}

bool passed_over(const Level& l, size_t i)
{
    return l.list.gone(i) || (!l.seen.empty() && l.seen.count(l.list.host(i)) != 0);
}

// A regular file examined ahead, of at most limit bytes, read as well: the
// file step then copies from memory. One that cannot be read so is read by
// the step as it is then.
void read_ahead(const DosDir& dir, uint64_t limit, WalkEntry& e)
{
    if (limit == 0 || !e.examined || e.kind != DosKind::file || e.st.size > limit)
        return;
    auto data = std::make_shared<DosFileRead>();
    if (dos_file_read_examined_at(dir, e.long_name, e.st, limit, *data) == 0)
        e.data = std::move(data);
}

// Starts the examinations of the entries after the walk's position that
// need the host, up to DOS_IN_FLIGHT running ahead (so at most as many files
// read ahead are held).
void run_ahead(Level& l, WalkDetail detail)
{
    const uint64_t read_limit = l.read_ahead;
    if (l.issued_to < l.pos)
        l.issued_to = l.pos;
    while (l.ahead.size() < size_t(DOS_IN_FLIGHT) && l.issued_to < l.list.size()) {
        const size_t i = l.issued_to++;
        const DosKind kind = l.list.kind(i);
        const bool opens = l.open_ahead && kind == DosKind::directory;
        if (passed_over(l, i) || !(opens || stat_needed(detail, kind)))
            continue;
        auto a = std::make_shared<Ahead>();
        a->index = i;
        a->opens = opens;
        a->out = std::make_shared<Examined>();
        a->job = std::make_shared<InFlightPool::Job>();
        if (opens)
            a->job->work = [out = a->out, dir = l.dir, host = l.list.host(i)] {
                (void)dos_dir_open_ahead(*dir, host, true, out->sub);
            };
        else
            a->job->work = [out = a->out, dir = l.dir, host = l.list.host(i), alias = l.list.alias(i), kind,
                            detail, read_limit] {
                out->result = examine(*dir, host, alias, kind, detail, out->e);
                if (out->result == 0)
                    read_ahead(*dir, read_limit, out->e);
            };
        l.ahead.push_back(a);
        l.pool->submit(a->job);
    }
}

// The entry at i examined: taken from the examinations running ahead when
// it is there, else here.
int examine_entry(Level& l, size_t i, WalkDetail detail, WalkEntry& e)
{
    l.forget_reached();
    while (!l.ahead.empty() && l.ahead.front()->index < i) {
        l.leave(*l.ahead.front());
        l.ahead.pop_front();
    }
    if (!l.ahead.empty() && l.ahead.front()->index == i) {
        std::shared_ptr<Ahead> a = std::move(l.ahead.front());
        l.ahead.pop_front();
        if (a->opens) {
            // A folder: examined now, and entered through what was opened
            // ahead only while it is still the folder examined.
            l.reached = std::move(a);
        } else {
            l.pool->wait(a->job);
            // A folder is looked at again as the walk reaches it: one that
            // vanished or turned into a link meanwhile is met as it is now.
            if (a->out->result != 0 || a->out->e.kind != DosKind::directory) {
                e = std::move(a->out->e);
                return a->out->result;
            }
        }
    }
    return examine(*l.dir, l.list.host(i), l.list.alias(i), l.list.kind(i), detail, e);
}

// Next entry of a level into e; false when the directory is finished.
// error gets what kept an entry from being examined (e then names it).
bool next_entry(Level& l, WalkKind kind, WalkDetail detail, bool look_again, WalkEntry& e, int& error)
{
    error = 0;
    for (;;) {
        while (l.pos < l.list.size()) {
            if (l.pool != nullptr)
                run_ahead(l, detail);
            const size_t i = l.pos++;
            if (passed_over(l, i))
                continue;
            const int r = examine_entry(l, i, detail, e);
            if (r == DOS_FILE_NOT_FOUND)
                continue;   // vanished since the reading
            l.read++;
            error = r;
            return true;
        }
        if (kind != WalkKind::consuming || !look_again)
            return false;
        // Entries that appeared while the walk was below this directory: read
        // it once more and go on while that brings names not read before.
        if (dos_listing_changed(*l.dir, l.list) != 1)
            return false;
        for (size_t i = 0; i < l.list.size(); i++)
            if (!l.list.gone(i))
                l.seen.insert(l.list.host(i));
        if (relist(l, false) != 0)
            return false;
        bool fresh = false;
        for (size_t i = 0; i < l.list.size() && !fresh; i++)
            fresh = !l.list.gone(i) && l.seen.count(l.list.host(i)) == 0;
        if (!fresh)
            return false;
    }
}

// A level's directory just opened (result opened): its listing read.
int list_opened(int opened, Level& l)
{
    return opened != 0 ? opened : relist(l, false);
}

// Opens and lists the subfolder the walk reached (e) in parent, through
// what was opened and read ahead for it when there is that.
int open_subfolder(Level& parent_level, const DosDir& parent, const WalkEntry& e, Level& l)
{
    std::shared_ptr<Ahead> a = std::move(parent_level.reached);
    if (a == nullptr)
        return list_opened(dos_dir_open_at(parent, e.long_name, *l.dir), l);
    parent_level.pool->wait(a->job);
    if (a->look_job != nullptr)
        parent_level.pool->wait(a->look_job);
    DosDirAhead& sub = a->out->sub;
    if (int r = dos_dir_open_at_from(parent, e.long_name, sub, e.examined ? &e.st : nullptr, *l.dir, a->look.get());
        r != 0)
        return r;
    l.pos = 0;
    return dos_dir_list_from(*l.dir, sub, l.list);
}

template <class Fn, class... Args>
WalkStep step(const Fn& fn, const Args&... args)
{
    return fn ? fn(args...) : WalkStep::go_on;
}

}  // namespace

WalkResult walk_tree(const std::string& start, WalkKind kind, const WalkSteps& steps)
{
    InFlightPool* pool = nullptr;
    bool pool_decided = false;
    std::vector<Level> levels;
    // Room for every level up front: the steps hold pointers to the levels' directories.
    levels.reserve(WALK_MAX_LEVEL + 2);
    WalkDir d;
    d.path = start;
    d.level = kind == WalkKind::drive_root ? 0 : 1;
    WalkResult limit_code = WalkResult::done;
    bool entering = true;
    WalkEntry e;
    // The directory that holds the start (none for a drive root).
    auto start_parent = std::make_shared<DosDir>();
    if (kind != WalkKind::drive_root && dos_dir_open_parent(start, *start_parent, d.name) != 0)
        return WalkResult::open_failed;
    // The directory of level i's parent, owned (nullptr above a drive root).
    auto parent_of = [&](size_t i) -> std::shared_ptr<const DosDir> {
        if (i > 0)
            return levels[i - 1].dir;
        return start_parent->is_open() ? start_parent : nullptr;
    };

    for (;;) {
        if (entering) {
            entering = false;
            d.dir = nullptr;
            d.dir_owner = nullptr;
            d.parent_owner = parent_of(levels.size());
            d.parent = d.parent_owner.get();
            if (step(steps.entering, d) == WalkStep::stop)
                return WalkResult::stopped;
            levels.emplace_back();
            Level& l = levels.back();
            const int opened = d.parent == nullptr ? list_opened(dos_dir_open(start, *l.dir, true), l)
                               : levels.size() == 1
                                   ? list_opened(dos_dir_open_at(*d.parent, d.name, *l.dir), l)
                                   : open_subfolder(levels[levels.size() - 2], *d.parent, e, l);
            if (opened != 0)
                return WalkResult::open_failed;
            l.name = d.name;
            if (!pool_decided) {
                pool_decided = true;
                if (dos_dir_in_flight(*l.dir))
                    pool = &dos_in_flight_pool();
            }
            l.pool = pool;
            l.read_ahead = steps.read_ahead;
            l.open_ahead = pool != nullptr && int(levels.size()) <= OPEN_AHEAD_LEVELS;
            d.dir_owner = l.dir;
            d.dir = l.dir.get();
            if (step(steps.opened, d) == WalkStep::stop)
                return WalkResult::stopped;
        }
        Level& l = levels.back();
        if (step(steps.before_entry, d) == WalkStep::stop)
            return WalkResult::stopped;
        int error = 0;
        if (!next_entry(l, kind, steps.detail, steps.look_again, e, error)) {
            if (step(steps.leaving, d) == WalkStep::stop)
                return WalkResult::stopped;
            levels.pop_back();
            if (levels.empty())
                return limit_code;
            path_up(d.path);
            --d.level;
            d.reopened = true;
            d.dir_owner = levels.back().dir;
            d.dir = d.dir_owner.get();
            d.parent_owner = parent_of(levels.size() - 1);
            d.parent = d.parent_owner.get();
            d.name = levels.back().name;
            if (step(steps.entering, d) == WalkStep::stop)
                return WalkResult::stopped;
            if (kind != WalkKind::consuming && reopen_counting(levels.back(), steps.detail) != 0)
                return WalkResult::open_failed;
            if (kind == WalkKind::consuming && steps.look_again &&
                dos_listing_changed(*levels.back().dir, levels.back().list) < 0)
                return WalkResult::open_failed;
            if (step(steps.opened, d) == WalkStep::stop)
                return WalkResult::stopped;
            continue;
        }
        if (error != 0) {
            if (!steps.failed)
                return WalkResult::entry_failed;
            if (steps.failed(d, e, error) == WalkStep::stop)
                return WalkResult::stopped;
            continue;
        }
        if (e.kind != DosKind::directory) {
            if (step(steps.file, d, e) == WalkStep::stop)
                return WalkResult::stopped;
            continue;
        }
        std::string sub = d.path;
        path_append(sub, e.name);
        WalkResult code = WalkResult::done;
        if (d.level + 1 > WALK_MAX_LEVEL)
            code = WalkResult::too_deep;
        else if (sub.size() + 1 + 12 + 1 > WALK_MAX_PATH)
            code = WalkResult::path_too_long;
        if (code != WalkResult::done) {
            if (limit_code == WalkResult::done)
                limit_code = code;
            if (step(steps.limit, d, e, code) == WalkStep::stop)
                return WalkResult::stopped;
            continue;
        }
        const WalkStep r = step(steps.subdir, d, e);
        if (r == WalkStep::stop)
            return WalkResult::stopped;
        if (r == WalkStep::skip)
            continue;
        d.name = e.long_name;
        d.path = std::move(sub);
        ++d.level;
        d.reopened = false;
        entering = true;
    }
}
