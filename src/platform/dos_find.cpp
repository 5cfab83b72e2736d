// Directory listings: the cache of each directory's sorted names and 8.3
// names, and find first / find next over it.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_internal.h"

// A search: the listing it reads (shared with the cache), where it stands
// and what it looks for.
struct DosFindState {
    // The listing is shared with the cache. table_changed_by_us copies a shared table before
    // editing it, so this search keeps reading the listing it started on.
    std::shared_ptr<dosi::DirTable> table;
    std::string dir;            // host directory
    // Closed by advance once the positions run out, and by the destructor.
    int fd = -1;                // open while entries remain
    bool dots = false;          // "." and ".." come first
    size_t pos = 0;             // next position: dots first, then table entries
    // -1 and n come from a name without wildcards that was not found, or was found at position n.
    int single = -2;            // -2: every entry; -1: none; else the one entry
    // Hidden, system and directory entries are returned only when their bit is set here.
    uint8_t mask = 0;
    bool wild = false;
    bool all = false;           // the pattern matches every name
    bool long_names = false;
    std::string pattern;        // last component as given
    std::string fcb;            // 11-character 8.3 form of the pattern
    DosFindState() = default;
    // Copying is deleted, so no two states close one descriptor.
    DosFindState(const DosFindState&) = delete;
    DosFindState& operator=(const DosFindState&) = delete;
    ~DosFindState() { close_fd(); }
    void close_fd() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

namespace dosi {

namespace {

// Keyed by device and inode, so every path that reaches one directory shares one table.
struct Key {
    dev_t dev;
    ino_t ino;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const { return std::hash<uint64_t>()(uint64_t(k.ino) * 1000003u ^ uint64_t(k.dev)); }
};

std::unordered_map<Key, std::shared_ptr<DirTable>, KeyHash> cache;
// Stamped into a table's used on each hit or read; evict drops the lowest stamps first.
uint64_t use_clock = 0;
// The sum of host names over all cached tables, kept in step on every insert, replace, edit,
// eviction and clear.
size_t cached_names = 0;
constexpr size_t CACHE_DIRS = 2048;
constexpr size_t CACHE_NAMES = 500000;
// File times move in coarse steps: a directory changed within this time
// before its names were read may change again without a new time.
constexpr int64_t RACY_NS = 20'000'000;

int64_t mtime_ns(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The table still shows the directory. A table read within RACY_NS of the
// directory's last change may miss a change made in the same instant; it
// serves until that instant is RACY_NS old, and is then read once more.
bool still_same(const DirTable& t, const struct stat& st) {
    if (t.dev != st.st_dev || t.ino != st.st_ino || t.mtime_ns != mtime_ns(st) ||
        t.size != int64_t(st.st_size) || t.nlink != uint64_t(st.st_nlink))
        return false;
    // Example: a change at 1000 ms read at 1005 ms serves while now is before 1020 ms. Asked at
    // 1030 ms it fails, the re-read stamps 1030, and from then on 1020 < 1030 keeps it.
    return t.mtime_ns + RACY_NS < t.read_at_ns || now_ns() < t.mtime_ns + RACY_NS;
}

std::shared_ptr<DirTable> read_table(const std::string& dir, const DirTable* previous, int& error) {
    auto t = std::make_shared<DirTable>();
    // Stamped before the directory is opened, so the stored read time is never later than the
    // read.
    t->read_at_ns = now_ns();
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno_to_dos(errno, DOS_PATH_NOT_FOUND);
        return nullptr;
    }
    struct stat st;
    // fstat on the opened descriptor, so the identity and times stored describe the directory
    // actually listed.
    if (fstat(fd, &st) != 0) {
        error = errno_to_dos(errno, DOS_PATH_NOT_FOUND);
        close(fd);
        return nullptr;
    }
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
        error = errno_to_dos(errno, DOS_PATH_NOT_FOUND);
        close(fd);
        return nullptr;
    }
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        // "." and ".." are left out here; advance produces them itself.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        t->host.emplace_back(n);
    }
    // closedir also closes fd, which fdopendir took over.
    closedir(d);
    // Sorted bytewise; search positions are indices into this order.
    std::sort(t->host.begin(), t->host.end());
    t->dev = st.st_dev;
    t->ino = st.st_ino;
    t->mtime_ns = mtime_ns(st);
    t->size = int64_t(st.st_size);
    t->nlink = uint64_t(st.st_nlink);
    assign_aliases(*t, previous);
    return t;
}

// Acts only when either limit is passed, then drops the least recently used tables until both
// counts are at three quarters, so 2049 directories fall to 1536. A search holding a dropped table
// keeps it alive.
void evict() {
    if (cache.size() <= CACHE_DIRS && cached_names <= CACHE_NAMES) return;
    std::vector<std::pair<uint64_t, Key>> order;
    order.reserve(cache.size());
    for (auto& [k, t] : cache) order.emplace_back(t->used, k);
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [used, k] : order) {
        if (cache.size() <= CACHE_DIRS * 3 / 4 && cached_names <= CACHE_NAMES * 3 / 4) break;
        auto it = cache.find(k);
        cached_names -= it->second->host.size();
        cache.erase(it);
    }
}

// DOS matching of an 8.3 pattern: both sides as 8 + 3 blank-padded
// characters, '*' filling its part with '?'.
std::string fcb_form(std::string_view s) {
    std::string out(11, ' ');
    size_t i = 0;
    for (int part = 0; part < 2; ++part) {
        size_t k = part == 0 ? 0 : 8;
        const size_t end = part == 0 ? 8 : 11;
        while (i < s.size() && (part == 1 || s[i] != '.')) {
            char c = s[i++];
            if (c == '*') {
                while (k < end) out[k++] = '?';
                while (i < s.size() && (part == 1 || s[i] != '.')) ++i;
                break;
            }
            if (k < end) out[k++] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        }
        if (part == 0 && i < s.size() && s[i] == '.') ++i;
    }
    return out;
}

// Compared position by position; '?' also matches a blank pad.
bool fcb_match(const std::string& pattern, std::string_view name) {
    std::string n = fcb_form(name);
    for (size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != n[i]) return false;
    return true;
}

char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Glob on a long name without regard to case.
bool glob_match(std::string_view p, std::string_view s) {
    // On a mismatch it returns to the last star and lets it take one more character. Example:
    // "*.txt" on "a.b.txt" lines '.' up at 1, fails on 'b', and retries from later places until
    // ".txt" fits at 3. Trailing stars may match nothing.
    size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || fold(p[pi]) == fold(s[si]))) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool name_matches(const DosFindState& s, const std::string& alias, const std::string& host) {
    // Without wildcards the search has already narrowed to one entry, so nothing is tested.
    // Otherwise the 8.3 alias is tried first, and then, with long names on, the host name by glob.
    if (s.all || !s.wild) return true;
    if (fcb_match(s.fcb, alias)) return true;
    return s.long_names && glob_match(s.pattern == "*.*" ? std::string_view("*") : s.pattern, host);
}

void fill_times(DosEntry& f, const struct stat& st) {
    dos_pack_time(int64_t(st.st_mtim.tv_sec), f.date, f.time);
}

// which 0 is the directory itself and 1 its parent. The result is false when stat fails, and
// advance then skips that position.
bool fill_dot(DosFindState& s, int which, DosFind& f) {
    std::string path = which == 0 ? s.dir : s.dir + "/..";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    f.name = f.long_name = which == 0 ? "." : "..";
    f.attr = DOS_ATTR_DIRECTORY;
    f.size = 0;
    f.is_symlink = false;
    fill_times(f, st);
    return true;
}

// Fills f for the table entry idx; false when it vanished.
bool fill_entry(DosFindState& s, size_t idx, DosFind& f) {
    const std::string& name = s.table->host[idx];
    struct stat lst;
    // Stats relative to the search's open directory, falling back to the full path when that
    // directory could not be opened.
    int fd = s.fd >= 0 ? s.fd : AT_FDCWD;
    std::string full = join_host(s.dir, name);
    const char* at = s.fd >= 0 ? name.c_str() : full.c_str();
    if (fstatat(fd, at, &lst, AT_SYMLINK_NOFOLLOW) != 0) return false;
    struct stat st = lst;
    // A link reports its target, or itself when the target is gone; size is given only for a
    // regular file reached through no dangling link.
    const bool link = S_ISLNK(lst.st_mode);
    bool dangling = false;
    if (link && fstatat(fd, at, &st, 0) != 0) {
        dangling = true;
        st = lst;
    }
    f.name = s.table->alias[idx];
    f.long_name = name;
    f.attr = entry_attr(full, name, st, dangling);
    f.size = (!dangling && S_ISREG(st.st_mode)) ? uint64_t(st.st_size) : 0;
    f.is_symlink = link;
    fill_times(f, st);
    return true;
}

// Example: 10 names outside the root with a wildcard give 2 + 10 = 12 positions; a name found by
// lookup gives 2 + 1.
size_t total_positions(const DosFindState& s) {
    size_t entries = s.single == -2 ? s.table->host.size() : (s.single >= 0 ? 1 : 0);
    return (s.dots ? 2 : 0) + entries;
}

// Returns 0 with f filled, or closes the descriptor and gives DOS_NO_MORE_FILES. pos stays at the
// end, so later calls give the same result.
int advance(DosFindState& s, DosFind& f) {
    const size_t total = total_positions(s);
    while (s.pos < total) {
        size_t p = s.pos++;
        if (s.dots && p < 2) {
            const char* dot = p == 0 ? "." : "..";
            // Dots need the directory bit, and without wildcards only the dot named exactly is
            // returned.
            if (!(s.mask & DOS_ATTR_DIRECTORY)) continue;
            if (!s.wild && s.pattern != dot) continue;
            if (fill_dot(s, int(p), f)) return 0;
            continue;
        }
        size_t idx = s.single >= 0 ? size_t(s.single) : p - (s.dots ? 2 : 0);
        if (s.table->dead[idx]) continue;
        if (!name_matches(s, s.table->alias[idx], s.table->host[idx])) continue;
        if (!fill_entry(s, idx, f)) continue;
        const uint8_t special = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
        // Only the hidden, system and directory bits filter; any other attribute bit never hides
        // an entry.
        if ((f.attr & special & ~s.mask) != 0) continue;
        return 0;
    }
    s.close_fd();
    return DOS_NO_MORE_FILES;
}

}  // namespace

// A cached table that still matches the directory is returned with a new stamp. Otherwise the
// directory is read again, with the old table passed to assign_aliases, and the result is stored
// under the device and inode the read itself saw.
std::shared_ptr<DirTable> dir_table(const std::string& host_dir, int& error) {
    struct stat st;
    if (stat(host_dir.c_str(), &st) != 0) {
        error = errno_to_dos(errno, DOS_PATH_NOT_FOUND);
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = DOS_PATH_NOT_FOUND;
        return nullptr;
    }
    Key key{st.st_dev, st.st_ino};
    auto it = cache.find(key);
    if (it != cache.end() && still_same(*it->second, st)) {
        it->second->used = ++use_clock;
        return it->second;
    }
    std::shared_ptr<DirTable> previous = it != cache.end() ? it->second : nullptr;
    std::shared_ptr<DirTable> t = read_table(host_dir, previous.get(), error);
    if (!t) return nullptr;
    if (previous) cached_names -= previous->host.size();
    t->used = ++use_clock;
    cache[Key{t->dev, t->ino}] = t;
    cached_names += t->host.size();
    evict();
    return t;
}

// Returns 0 when unchanged and 1 when changed. It returns a negated DOS error when the directory
// cannot be stated or is not a directory.
int table_changed(const DirTable& t, const std::string& host_dir) {
    struct stat st;
    if (stat(host_dir.c_str(), &st) != 0) return -errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    if (!S_ISDIR(st.st_mode)) return -DOS_PATH_NOT_FOUND;
    return still_same(t, st) ? 0 : 1;
}

// Searches holding a table keep it.
void cache_clear() {
    cache.clear();
    cached_names = 0;
}

bool table_current(const std::string& host_dir) {
    struct stat st;
    if (stat(host_dir.c_str(), &st) != 0) return false;
    auto it = cache.find(Key{st.st_dev, st.st_ino});
    return it != cache.end() && still_same(*it->second, st);
}

// Applies a change this program made to the cached listing instead of reading it again, but only
// when the table was current before the change. The new stat fields are stored so still_same
// accepts the table. read_at_ns is kept, so the table serves only until the new time is RACY_NS
// old and is then read afresh by dir_table.
void table_changed_by_us(const std::string& host_dir, bool was_current, const std::string* removed,
                         const std::string* added) {
    struct stat st;
    if (!was_current || stat(host_dir.c_str(), &st) != 0) return;
    auto it = cache.find(Key{st.st_dev, st.st_ino});
    if (it == cache.end()) return;
    std::shared_ptr<DirTable>& slot = it->second;
    // A search may be reading this listing: it keeps its own copy.
    if (slot.use_count() > 1) slot = std::make_shared<DirTable>(*slot);
    DirTable& t = *slot;
    cached_names -= t.host.size();
    if (removed != nullptr) table_remove(t, *removed);
    if (added != nullptr) table_add(t, *added);
    cached_names += t.host.size();
    t.mtime_ns = mtime_ns(st);
    t.size = int64_t(st.st_size);
    t.nlink = uint64_t(st.st_nlink);
}

}  // namespace dosi

using namespace dosi;

// The last component after '\' or '/', or after a drive "X:", is the pattern. The rest names the
// directory: "." when empty and "X:." for a bare drive. An empty component, as in "dir\", finds
// nothing.
int dos_find_first(std::string_view pattern, uint8_t attr_mask, DosFind& f, bool long_names) {
    f = DosFind();
    std::string_view dirpart, comp;
    size_t sep = pattern.find_last_of("\\/");
    if (sep != std::string_view::npos) {
        dirpart = pattern.substr(0, sep + 1);
        comp = pattern.substr(sep + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        dirpart = pattern.substr(0, 2);
        comp = pattern.substr(2);
    } else {
        comp = pattern;
    }
    if (comp.empty()) return DOS_NO_MORE_FILES;
    Resolved r;
    std::string dir_text = dirpart.empty() ? std::string(".") : std::string(dirpart);
    if (dir_text.size() == 2 && dir_text[1] == ':') dir_text += '.';
    if (int e = resolve(dir_text, r); e != 0) return e;
    if (!r.found) return DOS_PATH_NOT_FOUND;
    int error = 0;
    std::shared_ptr<DirTable> table = dir_table(r.host, error);
    if (!table) return error;
    auto s = std::make_shared<DosFindState>();
    s->table = table;
    s->dir = r.host;
    // May fail and stay -1; fill_entry then uses full paths.
    s->fd = open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    s->dots = !r.is_root;
    s->mask = attr_mask;
    s->pattern = std::string(comp);
    s->wild = comp.find_first_of("*?") != std::string_view::npos;
    s->long_names = long_names;
    // These patterns match every name, so name_matches accepts each name without testing it.
    s->all = comp == "*.*" || comp == "????????.???" || (long_names && comp == "*");
    s->fcb = fcb_form(comp);
    if (!s->wild) {
        if (comp == "." || comp == "..") {
            s->single = -1;
        } else {
            const std::string* found = lookup(*table, comp);
            // A name with trailing dots that is not found as given is looked up again without
            // them, so "README." is retried as "README". "..." strips to nothing and is not looked
            // up.
            if (found == nullptr && comp.size() > 1 && comp.back() == '.') {
                std::string_view t = comp;
                while (!t.empty() && t.back() == '.') t.remove_suffix(1);
                if (!t.empty()) found = lookup(*table, t);
            }
            s->single = found != nullptr ? position_of(*table, *found) : -1;
        }
    }
    // The state is set before the first advance so dos_find_next resumes from it.
    f.state = s;
    int e = advance(*s, f);
    // With wildcards an empty result is DOS_NO_MORE_FILES; without them it is DOS_FILE_NOT_FOUND.
    if (e != 0) return s->wild ? DOS_NO_MORE_FILES : DOS_FILE_NOT_FOUND;
    return 0;
}

int dos_find_next(DosFind& f) {
    if (!f.state) return DOS_NO_MORE_FILES;
    return advance(*f.state, f);
}

void dos_find_close(DosFind& f) { f.state.reset(); }

int dos_find_changed(const DosFind& f) {
    if (!f.state) return -DOS_INVALID_HANDLE;
    return table_changed(*f.state->table, f.state->dir);
}

// Returns how many matches were passed over, at most n. When every name matches and no special
// attribute is masked out, only dead positions go uncounted and nothing is stated. Otherwise
// advance does the work on a scratch result.
int dos_find_skip(DosFind& f, int n) {
    if (!f.state || n <= 0) return 0;
    DosFindState& s = *f.state;
    const uint8_t special = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
    if (s.all && s.single == -2 && (s.mask & special) == special) {
        // Every entry matches: count positions without looking at them.
        const size_t total = total_positions(s);
        int done = 0;
        while (done < n && s.pos < total) {
            size_t p = s.pos++;
            if (s.dots && p < 2) {
                ++done;
                continue;
            }
            if (!s.table->dead[p - (s.dots ? 2 : 0)]) ++done;
        }
        return done;
    }
    DosFind scratch;
    int done = 0;
    while (done < n && advance(s, scratch) == 0) ++done;
    return done;
}

// Every live host name of the search's listing, in sorted order, whatever the pattern or position.
std::vector<std::string> dos_find_names(const DosFind& f) {
    if (!f.state) return {};
    const DirTable& t = *f.state->table;
    std::vector<std::string> out;
    out.reserve(t.host.size() - t.dead_count);
    for (size_t i = 0; i < t.host.size(); ++i)
        if (!t.dead[i]) out.push_back(t.host[i]);
    return out;
}

// Resolves the path and stats it as fill_entry does. The root has an empty short name. Otherwise
// the short name comes from dos_short_name, or from the upper-cased last component when that gives
// none.
int dos_stat(std::string_view path, DosEntry& info) {
    Resolved r;
    if (int e = resolve(path, r); e != 0) return e;
    if (!r.found) return DOS_FILE_NOT_FOUND;
    info = DosEntry();
    struct stat lst;
    if (lstat(r.host.c_str(), &lst) != 0) return errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    struct stat st = lst;
    const bool link = S_ISLNK(lst.st_mode);
    bool dangling = false;
    if (link && stat(r.host.c_str(), &st) != 0) {
        dangling = true;
        st = lst;
    }
    info.long_name = r.last;
    if (r.is_root) {
        info.name.clear();
    } else {
        info.name = dos_short_name(r.parent, r.last);
        if (info.name.empty()) info.name = upper_ascii(r.last);
    }
    info.attr = entry_attr(r.host, r.last, st, dangling);
    info.size = (!dangling && S_ISREG(st.st_mode)) ? uint64_t(st.st_size) : 0;
    info.is_symlink = link;
    fill_times(info, st);
    return 0;
}
