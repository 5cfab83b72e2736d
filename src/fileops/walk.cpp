// The directory-tree walk.
//
// On DOS the walk closes a directory's listing before it enters a
// subdirectory, and afterwards reopens the parent and skips what it handled
// (a counter per level), or, where handled entries vanish, skips only ".".
// Here each level keeps its listing: reopening goes on where the level
// stopped, which reads the same entries in the same order without reading
// and sorting a large directory again for each of its subdirectories.
//   - Counting walk: when the directory changed meanwhile, its listing is
//     read afresh and the counter's number of entries passed over, exactly
//     as a reopening would.
//   - Consuming walk: handled entries have vanished, so what a reopening
//     reads is the rest of the listing; entries that vanished otherwise are
//     passed over by the listing itself. An entry that stays behind (a failed
//     delete) is not read again, so the walk always ends. When the listing is
//     used up and the directory changed, it is read once more for entries
//     that appeared meanwhile.
// A subdirectory is opened through its parent's listing while that is
// unchanged, which spares resolving its whole path for each one.
#include "fileops/walk.h"

#include <unordered_set>
#include <vector>

#include "dos/fs.h"

namespace {

constexpr uint8_t WALK_MASK = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;

struct Level {
    DosFind f;
    bool pending = false;     // f holds an entry not yet handed out
    bool exhausted = false;
    int read = 0;             // entries taken from the listing, dots included
    std::unordered_set<std::string> seen;   // consuming: names of earlier readings
};

std::string pattern_of(const std::string& path) {
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) return path + "*.*";
    return path + "\\*.*";
}

// Opens the listing of path; parent, when given, holds path's directory as
// its current entry.
int open_listing(Level& l, const std::string& path, int detail, const DosFind* parent = nullptr) {
    int e = parent != nullptr ? dos_find_first_below(*parent, pattern_of(path), WALK_MASK, l.f, detail)
                              : dos_find_first(pattern_of(path), WALK_MASK, l.f, false, detail);
    l.pending = e == 0;
    l.exhausted = e != 0;
    if (e == 0 || e == DOS_NO_MORE_FILES) return 0;
    return e;
}

// The counting walk's reopening: unchanged, go on; changed, read again and
// pass over what was read before.
int reopen_counting(Level& l, const std::string& path, int detail) {
    int c = dos_find_changed(l.f);
    if (c == 0) return 0;
    if (c < 0) return -c;
    const int read = l.read;
    if (int e = open_listing(l, path, detail); e != 0) return e;
    if (read > 0 && l.pending) {
        l.pending = false;
        if (dos_find_skip(l.f, read - 1) < read - 1) l.exhausted = true;
    }
    l.read = read;
    return 0;
}

// Next entry of a level into l.f; false when the directory is finished.
bool next_entry(Level& l, int kind, const std::string& path, int detail) {
    for (;;) {
        if (!l.pending && !l.exhausted) {
            if (dos_find_next(l.f) == 0)
                l.pending = true;
            else
                l.exhausted = true;
        }
        if (l.pending) {
            l.pending = false;
            ++l.read;
            if (!l.seen.empty() && l.seen.count(l.f.long_name) != 0 && l.f.name != "." &&
                l.f.name != "..")
                continue;
            return true;
        }
        if (kind != WALK_CONSUMING) return false;
        // Entries that appeared while the walk was below this directory: read
        // it once more and go on while that brings names not read before.
        if (dos_find_changed(l.f) != 1) return false;
        for (std::string& n : dos_find_names(l.f)) l.seen.insert(std::move(n));
        if (open_listing(l, path, detail) != 0) return false;
        bool fresh = false;
        for (const std::string& n : dos_find_names(l.f))
            if (l.seen.count(n) == 0) {
                fresh = true;
                break;
            }
        if (!fresh) return false;
    }
}

template <class Fn, class... Args>
int step(const Fn& fn, const Args&... args) {
    return fn ? fn(args...) : WALK_GO_ON;
}

}  // namespace

int walk_tree(const std::string& start, int kind, const WalkSteps& steps) {
    std::vector<Level> levels;
    levels.reserve(WALK_MAX_LEVEL + 2);
    WalkDir d;
    d.path = start;
    d.level = kind == WALK_DRIVE_ROOT ? 0 : 1;
    int limit_code = WALK_DONE;
    bool entering = true;

    for (;;) {
        if (entering) {
            entering = false;
            if (step(steps.entering, d) == WALK_STOP) return WALK_STOPPED;
            levels.emplace_back();
            const DosFind* parent = levels.size() > 1 ? &levels[levels.size() - 2].f : nullptr;
            if (open_listing(levels.back(), d.path, steps.detail, parent) != 0)
                return WALK_OPEN_FAILED;
            if (step(steps.opened, d) == WALK_STOP) return WALK_STOPPED;
        }
        Level& l = levels.back();
        if (step(steps.before_entry, d) == WALK_STOP) return WALK_STOPPED;
        if (!next_entry(l, kind, d.path, steps.detail)) {
            if (step(steps.leaving, d) == WALK_STOP) return WALK_STOPPED;
            levels.pop_back();
            if (levels.empty()) return limit_code;
            path_up(d.path);
            --d.level;
            d.reopened = true;
            if (step(steps.entering, d) == WALK_STOP) return WALK_STOPPED;
            if (kind != WALK_CONSUMING && reopen_counting(levels.back(), d.path, steps.detail) != 0)
                return WALK_OPEN_FAILED;
            if (kind == WALK_CONSUMING && dos_find_changed(levels.back().f) < 0)
                return WALK_OPEN_FAILED;
            if (step(steps.opened, d) == WALK_STOP) return WALK_STOPPED;
            continue;
        }
        const DosFind& e = l.f;
        if (!e.name.empty() && e.name[0] == '.') continue;
        if ((e.attr & DOS_ATTR_DIRECTORY) == 0 || e.is_symlink) {
            if (step(steps.file, d, e) == WALK_STOP) return WALK_STOPPED;
            continue;
        }
        std::string sub = d.path;
        path_append(sub, e.name);
        int code = WALK_DONE;
        if (d.level + 1 > WALK_MAX_LEVEL)
            code = WALK_TOO_DEEP;
        else if (sub.size() + 1 + 12 + 1 > WALK_MAX_PATH)
            code = WALK_PATH_TOO_LONG;
        if (code != WALK_DONE) {
            if (limit_code == WALK_DONE) limit_code = code;
            if (step(steps.limit, d, e, code) == WALK_STOP) return WALK_STOPPED;
            continue;
        }
        int r = step(steps.subdir, d, e);
        if (r == WALK_STOP) return WALK_STOPPED;
        if (r == WALK_SKIP) continue;
        d.path = std::move(sub);
        ++d.level;
        d.reopened = false;
        entering = true;
    }
}
