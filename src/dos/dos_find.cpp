// Directory listings: the cache of each directory's sorted names and 8.3
// names, and find first / find next over it.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_internal.h"
#include "dos/in_flight.h"

// What a listing's worker found out about one entry ahead of the reading.
struct LookedAhead {
    size_t idx = 0;
    bool found = false;           // it was there
    bool dangling = false;        // a link to nothing
    int hsa = -1;                 // stored H/S/A (read when asked for)
    struct stat lst {}, st {};    // the entry, and what a link points to
    std::shared_ptr<InFlightPool::Job> job;
};

// A search: the listing it reads (shared with the cache), where it stands
// and what it looks for.
struct DosFindState {
    std::shared_ptr<dosi::DirTable> table;
    std::string dir;            // host directory
    int fd = -1;                // open while entries remain
    bool dots = false;          // "." and ".." come first
    size_t pos = 0;             // next position: dots first, then table entries
    int single = -2;            // -2: every entry; -1: none; else the one entry
    uint8_t mask = 0;
    bool wild = false;
    bool all = false;           // the pattern matches every name
    bool long_names = false;
    int detail = DOS_FIND_EVERYTHING;
    int64_t started_ns = 0;     // wall clock at find first
    std::string pattern;        // last component as given
    std::string fcb;            // 11-character 8.3 form of the pattern
    // The tables a lookup of this directory's path goes through, root first;
    // a search opened below this one renews them as resolving would.
    std::vector<dosi::TableKey> above;
    // On a file system where each request is a round trip, the entries
    // after the reading's position are examined ahead on worker threads
    // (at most DOS_IN_FLIGHT), taken in order as the reading reaches them.
    InFlightPool* pool = nullptr;
    std::deque<std::shared_ptr<LookedAhead>> ahead;
    size_t issued_to = 0;         // table positions considered for it so far
    DosFindState() = default;
    DosFindState(const DosFindState&) = delete;
    DosFindState& operator=(const DosFindState&) = delete;
    ~DosFindState() { close_fd(); }
    void close_fd() {
        // The workers use the descriptor: what runs ahead ends first.
        for (const auto& a : ahead) pool->drop(a->job);
        ahead.clear();
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

namespace dosi {

namespace {

using Key = TableKey;
struct KeyHash {
    size_t operator()(const Key& k) const { return std::hash<uint64_t>()(uint64_t(k.ino) * 1000003u ^ uint64_t(k.dev)); }
};

std::unordered_map<Key, std::shared_ptr<DirTable>, KeyHash> cache;
uint64_t use_clock = 0;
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
    return t.mtime_ns + RACY_NS < t.read_at_ns || now_ns() < t.mtime_ns + RACY_NS;
}

// Reads the names of the directory open as fd into a new table, sorted by
// bytes, with their 8.3 names. fd stays open (its position at the end). A
// reading that fails part way (or a descriptor that cannot be read, as one
// opened only to search the directory) gives no table: names missing from a
// listing would pass for a folder emptier than it is.
std::atomic<uint64_t> listing_reads{0};

std::shared_ptr<DirTable> read_table(int fd, const struct stat& st, const DirTable* previous,
                                     int& error) {
    ++listing_reads;
    // A descriptor read before (a walk reading its directory again) starts over.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        // A directory that cannot seek reads from where it stands.
    }
    auto t = std::make_shared<DirTable>();
    t->read_at_ns = now_ns();
    // The names go into one block and are sorted as small records pointing
    // into it; the table's strings are made once, in order. Names of one
    // directory often share a beginning: each record carries the 8 bytes
    // after the part common to all, so most comparisons are of two numbers.
    struct Name {
        uint64_t key;
        uint32_t at, size;
        uint8_t type;
    };
    // One per thread: a walk reads listings ahead on the pool.
    thread_local std::vector<char> buffer(256 * 1024);
    std::string block;
    std::vector<Name> read;
    for (;;) {
        ssize_t n = getdents64(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno == EBADF ? DOS_ACCESS_DENIED : errno_to_dos(errno, DOS_PATH_NOT_FOUND);
            return nullptr;
        }
        if (n == 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            const size_t len = strlen(name);
            read.push_back(Name{0, uint32_t(block.size()), uint32_t(len), e->d_type});
            block.append(name, len);
        }
    }
    const char* base = block.data();
    size_t common = read.empty() ? 0 : read[0].size;
    for (const Name& n : read) {
        const size_t m = std::min<size_t>(common, n.size);
        size_t k = 0;
        while (k < m && base[read[0].at + k] == base[n.at + k]) ++k;
        common = k;
    }
    for (Name& n : read) {
        uint64_t key = 0;   // big-endian, zero past the end: orders as the bytes do
        for (size_t k = 0; k < 8; ++k) {
            const size_t i = common + k;
            key = (key << 8) | (i < n.size ? static_cast<unsigned char>(base[n.at + i]) : 0u);
        }
        n.key = key;
    }
    std::sort(read.begin(), read.end(), [base](const Name& a, const Name& b) {
        if (a.key != b.key) return a.key < b.key;
        return std::string_view(base + a.at, a.size) < std::string_view(base + b.at, b.size);
    });
    t->host.reserve(read.size());
    t->kind.reserve(read.size());
    for (const Name& n : read) {
        t->host.emplace_back(base + n.at, n.size);
        t->kind.push_back(n.type);
    }
    t->dev = st.st_dev;
    t->ino = st.st_ino;
    t->mtime_ns = mtime_ns(st);
    t->size = int64_t(st.st_size);
    t->nlink = uint64_t(st.st_nlink);
    assign_aliases(*t, previous);
    return t;
}

std::shared_ptr<DirTable> read_table(const std::string& dir, const DirTable* previous, int& error) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno_to_dos(errno, DOS_PATH_NOT_FOUND);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = errno_to_dos(errno, DOS_PATH_NOT_FOUND);
        close(fd);
        return nullptr;
    }
    std::shared_ptr<DirTable> t = read_table(fd, st, previous, error);
    close(fd);
    return t;
}

// Drops the least recently used tables until a quarter of both limits is
// free.
void evict() {
    if (cache.size() <= CACHE_DIRS && cached_names <= CACHE_NAMES) return;
    std::vector<std::pair<uint64_t, Key>> order;
    order.reserve(cache.size());
    for (auto& [k, t] : cache) order.emplace_back(t->used, k);
    auto older = [](const auto& a, const auto& b) { return a.first < b.first; };
    // The oldest that must go for the number of tables first (in any order:
    // all of them go), then the rest by age while there are too many names.
    const size_t keep = CACHE_DIRS * 3 / 4;
    const size_t surplus = cache.size() > keep ? cache.size() - keep : 0;
    std::nth_element(order.begin(), order.begin() + long(surplus), order.end(), older);
    bool sorted = false;
    for (size_t i = 0; i < order.size(); ++i) {
        if (cache.size() <= keep && cached_names <= CACHE_NAMES * 3 / 4) break;
        if (i == surplus && !sorted) {
            std::sort(order.begin() + long(surplus), order.end(), older);
            sorted = true;
        }
        auto it = cache.find(order[i].second);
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

bool fcb_match(const std::string& pattern, std::string_view name) {
    std::string n = fcb_form(name);
    for (size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != n[i]) return false;
    return true;
}

char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Glob on a long name without regard to case.
bool glob_match(std::string_view p, std::string_view s) {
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
    if (s.all || !s.wild) return true;
    if (fcb_match(s.fcb, alias)) return true;
    return s.long_names && glob_match(s.pattern == "*.*" ? std::string_view("*") : s.pattern, host);
}

void fill_times(DosEntry& f, const struct stat& st) {
    dos_pack_time(int64_t(st.st_mtim.tv_sec), f.date, f.time);
}

bool fill_dot(DosFindState& s, int which, DosFind& f) {
    f.name = f.long_name = which == 0 ? "." : "..";
    f.attr = DOS_ATTR_DIRECTORY;
    f.size = 0;
    f.is_symlink = false;
    if (s.detail == DOS_FIND_NAMES) {
        f.date = f.time = 0;
        return true;
    }
    struct stat st;
    if (s.fd >= 0) {
        if (fstatat(s.fd, which == 0 ? "." : "..", &st, 0) != 0) return false;
    } else {
        std::string path = which == 0 ? s.dir : s.dir + "/..";
        if (stat(path.c_str(), &st) != 0) return false;
    }
    fill_times(f, st);
    return true;
}

int64_t ctime_ns(const struct stat& st) {
    return int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// The H/S/A bits of an entry's user.DOSATTRIB (st: its stat, a link's
// target's), from the table's memory while the inode has not changed since
// the reading, which was not in the same instant as the change.
int entry_hsa(DosFindState& s, size_t idx, const struct stat& st) {
    DirTable& t = *s.table;
    const int64_t changed = ctime_ns(st);
    if (t.stored.size() != t.host.size()) t.stored.assign(t.host.size(), DirTable::Stored());
    DirTable::Stored& m = t.stored[idx];
    if (m.ino == st.st_ino && m.dev == st.st_dev && m.ctime_ns == changed &&
        changed + RACY_NS < m.read_ns)
        return m.hsa;
    const int hsa = stored_hsa_at(s.fd, s.dir, t.host[idx]);
    m = DirTable::Stored{st.st_dev, st.st_ino, changed, s.started_ns, hsa};
    return hsa;
}

// The search needs the host for the entry of this kind (a names-only
// search knows a directory from the listing).
bool needs_host(const DosFindState& s, uint8_t kind) {
    const uint8_t hs = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM;
    const bool need_hsa = s.detail == DOS_FIND_EVERYTHING || (s.mask & hs) != hs;
    return s.detail != DOS_FIND_NAMES || need_hsa || kind == DT_UNKNOWN || kind == DT_LNK;
}

// Examines the entry name of the directory open as fd (or of the path dir):
// the entry, what a link points to, and the stored H/S/A when with_hsa. Runs
// on a worker thread too: it touches only a.
void look_at(int fd, const std::string& dir, const std::string& name, bool with_hsa, LookedAhead& a) {
    std::string full;
    if (fd < 0) full = join_host(dir, name);
    const int at_fd = fd >= 0 ? fd : AT_FDCWD;
    const char* at = fd >= 0 ? name.c_str() : full.c_str();
    a.found = fstatat(at_fd, at, &a.lst, AT_SYMLINK_NOFOLLOW) == 0;
    if (!a.found) return;
    a.st = a.lst;
    a.dangling = false;
    if (S_ISLNK(a.lst.st_mode) && fstatat(at_fd, at, &a.st, 0) != 0) {
        a.dangling = true;
        a.st = a.lst;
    }
    a.hsa = with_hsa && !a.dangling ? stored_hsa_at(fd, dir, name) : -1;
}

bool hsa_needed(const DosFindState& s) {
    const uint8_t hs = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM;
    return s.detail == DOS_FIND_EVERYTHING || (s.mask & hs) != hs;
}

// Starts the examinations of the entries after position p that the search
// will fill, up to DOS_IN_FLIGHT ahead.
void look_ahead(DosFindState& s, size_t from_idx) {
    if (s.issued_to < from_idx) s.issued_to = from_idx;
    const DirTable& t = *s.table;
    while (s.ahead.size() < size_t(DOS_IN_FLIGHT) && s.issued_to < t.host.size()) {
        const size_t idx = s.issued_to++;
        if (t.dead[idx] || !needs_host(s, t.kind[idx]) || !name_matches(s, t.alias[idx], t.host[idx]))
            continue;
        auto a = std::make_shared<LookedAhead>();
        a->idx = idx;
        a->job = std::make_shared<InFlightPool::Job>();
        a->job->work = [raw = a.get(), fd = s.fd, dir = s.dir, name = t.host[idx], with = hsa_needed(s)] {
            look_at(fd, dir, name, with, *raw);
        };
        s.ahead.push_back(a);
        s.pool->submit(a->job);
    }
}

// The entry idx examined: from the examinations ahead when there, else here.
// An H/S/A read ahead is remembered as entry_hsa remembers its own.
void look_now(DosFindState& s, size_t idx, bool with_hsa, LookedAhead& out) {
    while (!s.ahead.empty() && s.ahead.front()->idx < idx) {
        s.pool->drop(s.ahead.front()->job);
        s.ahead.pop_front();
    }
    if (!s.ahead.empty() && s.ahead.front()->idx == idx) {
        std::shared_ptr<LookedAhead> a = std::move(s.ahead.front());
        s.ahead.pop_front();
        s.pool->wait(a->job);
        out = *a;
        if (with_hsa && out.found && !out.dangling) {
            DirTable& t = *s.table;
            if (t.stored.size() != t.host.size()) t.stored.assign(t.host.size(), DirTable::Stored());
            t.stored[idx] = DirTable::Stored{out.st.st_dev, out.st.st_ino, ctime_ns(out.st), s.started_ns, out.hsa};
        }
        return;
    }
    look_at(s.fd, s.dir, s.table->host[idx], false, out);
    if (with_hsa && out.found && !out.dangling) out.hsa = entry_hsa(s, idx, out.st);
}

// Fills f for the table entry idx with the search's detail (and whatever
// the mask needs to pass over hidden and system entries); false when it
// vanished.
bool fill_entry(DosFindState& s, size_t idx, DosFind& f) {
    const std::string& name = s.table->host[idx];
    const uint8_t kind = s.table->kind[idx];
    f.name = s.table->alias[idx];
    f.long_name = name;
    if (!needs_host(s, kind)) {
        f.attr = kind == DT_DIR ? DOS_ATTR_DIRECTORY : 0;
        f.date = f.time = 0;
        f.size = 0;
        f.is_symlink = false;
        return true;
    }
    LookedAhead a;
    look_now(s, idx, hsa_needed(s), a);
    if (!a.found) return false;
    const struct stat& st = a.st;
    f.attr = entry_attr_from(name, st, a.dangling, a.hsa);
    f.is_symlink = S_ISLNK(a.lst.st_mode);
    if (s.detail == DOS_FIND_NAMES) {
        f.date = f.time = 0;
        f.size = 0;
        return true;
    }
    f.size = (!a.dangling && S_ISREG(st.st_mode)) ? uint64_t(st.st_size) : 0;
    fill_times(f, st);
    return true;
}

// The bits of attr a search with this detail gives.
uint8_t detail_bits(int detail) {
    if (detail == DOS_FIND_NAMES) return DOS_ATTR_DIRECTORY;
    if (detail == DOS_FIND_NO_HSA) return DOS_ATTR_DIRECTORY | DOS_ATTR_READONLY;
    return 0xFF;
}

size_t total_positions(const DosFindState& s) {
    size_t entries = s.single == -2 ? s.table->host.size() : (s.single >= 0 ? 1 : 0);
    return (s.dots ? 2 : 0) + entries;
}

int advance(DosFindState& s, DosFind& f) {
    const size_t total = total_positions(s);
    while (s.pos < total) {
        size_t p = s.pos++;
        if (s.dots && p < 2) {
            const char* dot = p == 0 ? "." : "..";
            if (!(s.mask & DOS_ATTR_DIRECTORY)) continue;
            if (!s.wild && s.pattern != dot) continue;
            if (fill_dot(s, int(p), f)) return 0;
            continue;
        }
        size_t idx = s.single >= 0 ? size_t(s.single) : p - (s.dots ? 2 : 0);
        if (s.pool && s.single == -2) look_ahead(s, idx);
        if (s.table->dead[idx]) continue;
        if (!name_matches(s, s.table->alias[idx], s.table->host[idx])) continue;
        if (!fill_entry(s, idx, f)) continue;
        const uint8_t special = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
        if ((f.attr & special & ~s.mask) != 0) continue;
        f.attr &= detail_bits(s.detail);
        return 0;
    }
    s.close_fd();
    return DOS_NO_MORE_FILES;
}

// Splits a find pattern into its directory part ("" for the current one)
// and its last component.
void split_pattern(std::string_view pattern, std::string_view& dirpart, std::string_view& comp) {
    dirpart = {};
    comp = pattern;
    size_t sep = pattern.find_last_of("\\/");
    if (sep != std::string_view::npos) {
        dirpart = pattern.substr(0, sep + 1);
        comp = pattern.substr(sep + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        dirpart = pattern.substr(0, 2);
        comp = pattern.substr(2);
    }
}

// Find first in the host directory dir, known to exist.
int start_search(const std::string& dir, bool is_root, std::string_view comp, uint8_t attr_mask,
                 bool long_names, int detail, std::vector<TableKey> above, DosFind& f) {
    int error = 0, fd = -1;
    std::shared_ptr<DirTable> table = dir_table_open(dir, error, fd);
    if (!table) return error;
    auto s = std::make_shared<DosFindState>();
    s->table = table;
    s->dir = dir;
    s->fd = fd;
    if (fd >= 0 && table->host.size() > 1 && dos_fd_in_flight(fd))
        s->pool = &dos_in_flight_pool();
    s->dots = !is_root;
    s->mask = attr_mask;
    s->detail = detail;
    s->started_ns = now_ns();
    s->above = std::move(above);
    s->pattern = std::string(comp);
    s->wild = comp.find_first_of("*?") != std::string_view::npos;
    s->long_names = long_names;
    s->all = comp == "*.*" || comp == "????????.???" || (long_names && comp == "*");
    s->fcb = fcb_form(comp);
    if (!s->wild) {
        if (comp == "." || comp == "..") {
            s->single = -1;
        } else {
            const std::string* found = lookup(*table, comp);
            if (found == nullptr && comp.size() > 1 && comp.back() == '.') {
                std::string_view t = comp;
                while (!t.empty() && t.back() == '.') t.remove_suffix(1);
                if (!t.empty()) found = lookup(*table, t);
            }
            s->single = found != nullptr ? position_of(*table, *found) : -1;
        }
    }
    f.state = s;
    int e = advance(*s, f);
    if (e != 0) return s->wild ? DOS_NO_MORE_FILES : DOS_FILE_NOT_FOUND;
    return 0;
}

}  // namespace

namespace {

// The cached table for a directory of stat st, or a fresh reading (from fd
// when it is open, else by path).
std::shared_ptr<DirTable> table_for(const std::string& host_dir, const struct stat& st, int fd,
                                    int& error) {
    Key key{st.st_dev, st.st_ino};
    auto it = cache.find(key);
    if (it != cache.end() && still_same(*it->second, st)) {
        it->second->used = ++use_clock;
        return it->second;
    }
    std::shared_ptr<DirTable> previous = it != cache.end() ? it->second : nullptr;
    std::shared_ptr<DirTable> t = fd >= 0 ? read_table(fd, st, previous.get(), error)
                                          : read_table(host_dir, previous.get(), error);
    if (!t) return nullptr;
    if (previous) cached_names -= previous->host.size();
    t->used = ++use_clock;
    cache[Key{t->dev, t->ino}] = t;
    cached_names += t->host.size();
    evict();
    return t;
}

}  // namespace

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
    return table_for(host_dir, st, -1, error);
}

std::shared_ptr<DirTable> dir_table_open(const std::string& host_dir, int& error, int& fd) {
    fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        // Not readable (or gone): as far as a table serves without it.
        if (fd >= 0) close(fd);
        fd = -1;
        return dir_table(host_dir, error);
    }
    std::shared_ptr<DirTable> t = table_for(host_dir, st, fd, error);
    if (!t) {
        close(fd);
        fd = -1;
    }
    return t;
}

void table_used(const TableKey& key) {
    auto it = cache.find(key);
    if (it != cache.end()) it->second->used = ++use_clock;
}

std::shared_ptr<DirTable> dir_table_fd(int fd, int& error) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = errno_to_dos(errno, DOS_PATH_NOT_FOUND);
        return nullptr;
    }
    return table_for(std::string(), st, fd, error);
}

std::shared_ptr<DirTable> read_table_ahead(int fd, const struct stat& st) {
    // A reading that fails gives none: the walk reads the folder itself on
    // entry and meets the failure there.
    int error = 0;
    return read_table(fd, st, nullptr, error);
}

std::shared_ptr<DirTable> dir_table_fd_ahead(int fd, const struct stat& st, const std::shared_ptr<DirTable>& ahead,
                                             int& error) {
    // Taken only where no earlier reading gives the names their 8.3 aliases.
    if (ahead && cache.find(Key{st.st_dev, st.st_ino}) == cache.end() && still_same(*ahead, st)) {
        ahead->used = ++use_clock;
        cache[Key{ahead->dev, ahead->ino}] = ahead;
        cached_names += ahead->host.size();
        evict();
        return ahead;
    }
    return table_for(std::string(), st, fd, error);
}

int table_changed_fd(const DirTable& t, int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    return still_same(t, st) ? 0 : 1;
}

uint64_t listings_read() { return listing_reads; }

int table_changed(const DirTable& t, const std::string& host_dir) {
    struct stat st;
    if (stat(host_dir.c_str(), &st) != 0) return -errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    if (!S_ISDIR(st.st_mode)) return -DOS_PATH_NOT_FOUND;
    return still_same(t, st) ? 0 : 1;
}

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

int dos_find_first(std::string_view pattern, uint8_t attr_mask, DosFind& f, bool long_names,
                   int detail) {
    f = DosFind();
    std::string_view dirpart, comp;
    split_pattern(pattern, dirpart, comp);
    if (comp.empty()) return DOS_NO_MORE_FILES;
    Resolved r;
    std::string dir_text = dirpart.empty() ? std::string(".") : std::string(dirpart);
    if (dir_text.size() == 2 && dir_text[1] == ':') dir_text += '.';
    std::vector<TableKey> above;
    if (int e = resolve(dir_text, r, false, &above); e != 0) return e;
    if (!r.found) return DOS_PATH_NOT_FOUND;
    return start_search(r.host, r.is_root, comp, attr_mask, long_names, detail, std::move(above), f);
}

int dos_find_first_below(const DosFind& parent, std::string_view pattern, uint8_t attr_mask,
                         DosFind& f, int detail) {
    const DosFindState* p = parent.state.get();
    if (p == nullptr || parent.long_name.empty() || parent.long_name == "." ||
        parent.long_name == ".." || table_changed(*p->table, p->dir) != 0)
        return dos_find_first(pattern, attr_mask, f, false, detail);
    std::string_view dirpart, comp;
    split_pattern(pattern, dirpart, comp);
    f = DosFind();
    if (comp.empty()) return DOS_NO_MORE_FILES;
    std::string dir = join_host(p->dir, parent.long_name);
    if (fault_vanished(dir)) return DOS_PATH_NOT_FOUND;
    std::vector<TableKey> above = p->above;
    above.push_back(TableKey{p->table->dev, p->table->ino});
    for (const TableKey& k : above) table_used(k);
    return start_search(dir, false, comp, attr_mask, false, detail, std::move(above), f);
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

std::vector<std::string> dos_find_names(const DosFind& f) {
    if (!f.state) return {};
    const DirTable& t = *f.state->table;
    std::vector<std::string> out;
    out.reserve(t.host.size() - t.dead_count);
    for (size_t i = 0; i < t.host.size(); ++i)
        if (!t.dead[i]) out.push_back(t.host[i]);
    return out;
}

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
