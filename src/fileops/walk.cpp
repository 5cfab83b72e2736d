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
//     meanwhile.
// A subdirectory is opened relative to its parent's descriptor without
// following a link: one swapped for a link since the listing was read is a
// directory that cannot be opened.
#include "fileops/walk.h"

#include <unordered_set>
#include <vector>

#include "dos/fs.h"

namespace {

struct Level {
    DosDir dir;
    std::string name;         // its host name in its parent
    DosListing list;
    size_t pos = 0;           // next position in the listing
    int read = 0;             // entries handed out
    std::unordered_set<std::string> seen;   // consuming: names of earlier readings
};

// Reads the level's listing afresh; the counting walk passes over as many
// entries as it handed out before.
int relist(Level& l, bool skip_handled)
{
    if (int e = dos_dir_list(l.dir, l.list); e != 0)
        return e;
    l.pos = 0;
    if (skip_handled)
        for (int passed = 0; passed < l.read && l.pos < l.list.size(); l.pos++)
            if (!l.list.gone(l.pos))
                passed++;
    return 0;
}

// The counting walk's reopening: unchanged, go on; changed, read again and
// pass over what was read before.
int reopen_counting(Level& l)
{
    const int c = dos_listing_changed(l.dir, l.list);
    if (c == 0)
        return 0;
    if (c < 0)
        return -c;
    return relist(l, true);
}

// Fills e from the entry at i of the level. 0, DOS_FILE_NOT_FOUND when it
// vanished, or the error that kept it from being examined.
int examine(const Level& l, size_t i, WalkDetail detail, WalkEntry& e)
{
    e.long_name = l.list.host(i);
    e.name = l.list.alias(i);
    e.attr = 0;
    e.size = 0;
    e.examined = false;
    DosKind kind = l.list.kind(i);
    DosStat st;
    const bool stat_needed = detail != WalkDetail::names || kind == DosKind::unknown || kind == DosKind::link;
    if (stat_needed) {
        if (int r = dos_stat_at(l.dir, e.long_name, st); r != 0) {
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
        if (dos_stat_target_at(l.dir, e.long_name, target) != 0)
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
        e.attr = dos_attr_at(l.dir, e.long_name, st, !e.is_symlink);
    return 0;
}

// Next entry of a level into e; false when the directory is finished.
// error gets what kept an entry from being examined (e then names it).
bool next_entry(Level& l, WalkKind kind, WalkDetail detail, WalkEntry& e, int& error)
{
    error = 0;
    for (;;) {
        while (l.pos < l.list.size()) {
            const size_t i = l.pos++;
            if (l.list.gone(i))
                continue;
            if (!l.seen.empty() && l.seen.count(l.list.host(i)) != 0)
                continue;
            const int r = examine(l, i, detail, e);
            if (r == DOS_FILE_NOT_FOUND)
                continue;   // vanished since the reading
            l.read++;
            error = r;
            return true;
        }
        if (kind != WalkKind::consuming)
            return false;
        // Entries that appeared while the walk was below this directory: read
        // it once more and go on while that brings names not read before.
        if (dos_listing_changed(l.dir, l.list) != 1)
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

template <class Fn, class... Args>
WalkStep step(const Fn& fn, const Args&... args)
{
    return fn ? fn(args...) : WalkStep::go_on;
}

}  // namespace

WalkResult walk_tree(const std::string& start, WalkKind kind, const WalkSteps& steps)
{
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
    DosDir start_parent;
    if (kind != WalkKind::drive_root && dos_dir_open_parent(start, start_parent, d.name) != 0)
        return WalkResult::open_failed;

    for (;;) {
        if (entering) {
            entering = false;
            d.dir = nullptr;
            d.parent = levels.empty() ? (start_parent.is_open() ? &start_parent : nullptr)
                                      : &levels.back().dir;
            if (step(steps.entering, d) == WalkStep::stop)
                return WalkResult::stopped;
            levels.emplace_back();
            Level& l = levels.back();
            const int opened = d.parent == nullptr ? dos_dir_open(start, l.dir, true)
                                                   : dos_dir_open_at(*d.parent, d.name, l.dir);
            if (opened != 0 || relist(l, false) != 0)
                return WalkResult::open_failed;
            l.name = d.name;
            d.dir = &l.dir;
            if (step(steps.opened, d) == WalkStep::stop)
                return WalkResult::stopped;
        }
        Level& l = levels.back();
        if (step(steps.before_entry, d) == WalkStep::stop)
            return WalkResult::stopped;
        int error = 0;
        if (!next_entry(l, kind, steps.detail, e, error)) {
            if (step(steps.leaving, d) == WalkStep::stop)
                return WalkResult::stopped;
            levels.pop_back();
            if (levels.empty())
                return limit_code;
            path_up(d.path);
            --d.level;
            d.reopened = true;
            d.dir = &levels.back().dir;
            d.parent = levels.size() > 1 ? &levels[levels.size() - 2].dir
                                         : (start_parent.is_open() ? &start_parent : nullptr);
            d.name = levels.back().name;
            if (step(steps.entering, d) == WalkStep::stop)
                return WalkResult::stopped;
            if (kind != WalkKind::consuming && reopen_counting(levels.back()) != 0)
                return WalkResult::open_failed;
            if (kind == WalkKind::consuming && dos_listing_changed(levels.back().dir, levels.back().list) < 0)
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
