// The drive map, per-drive current directories, DOS path resolution, dates
// and the attribute byte of host entries.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "dos/dos_internal.h"
#include "platform/platform.h"

namespace {

// Each slot pairs the public DosDrive record with two private fields. cwd is empty at the drive's
// root, and host_of joins its components onto d.root to form the drive's current host directory.
struct DriveState {
    DosDrive d;
    // This is the same as d.root when realpath fails, for example when the folder is missing.
    // drive_of_host tests both spellings, so a host path through either one maps to the drive.
    std::string real_root;           // root with links resolved
    // These are exact host names as lookup found them, not DOS text. dos_getcwd cuts off any
    // trailing components that no longer exist.
    std::vector<std::string> cwd;    // host names below the root
};

// Indexed by letter minus 'A'. The static initializer at the end of the file fills these slots
// before any call.
DriveState drives[26];
// Only dos_init and dos_set_drive change this, and each of them sets it to a mapped letter.
char cur_drive = 'C';
std::string start_path = "C:\\";

// Folds lowercase to uppercase, so 'e' and 'E' give the same slot. A non-letter such as '1' gives
// nullptr, which every caller tests.
DriveState* drive_slot(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return nullptr;
    return &drives[letter - 'A'];
}

// Strips spaces, tabs, CR and LF from both ends, so "  a b\r\n" becomes "a b" and an all-blank
// input becomes empty.
std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return std::string(s.substr(b, e - b));
}

// HOME is taken only when it is absolute. After that the password entry is tried, and "/" is the
// last resort.
std::string home_dir() {
    if (const char* h = getenv("HOME"); h != nullptr && h[0] == '/') return h;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/";
}

// The password entry is tried before USER. dos_volume_label uses the result as the default label
// of C:.
std::string user_name() {
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr)
        return pw->pw_name;
    if (const char* u = getenv("USER"); u != nullptr && u[0] != 0) return u;
    return "USER";
}

// Lexical clean-up of a host path: no doubled '/', no "." parts, ".." taken
// back (never above "/"), no trailing '/'.
std::string normalize_host(std::string_view path) {
    // Example: "/a//./b/../c/" keeps a and c and gives "/a/c", while "/.." gives "/". Each kept
    // part gets a leading '/', so a relative "x/y" also comes out as "/x/y".
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        size_t j = i;
        while (j < path.size() && path[j] != '/') ++j;
        std::string_view part = path.substr(i, j - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
        i = j;
    }
    std::string out;
    for (auto p : parts) {
        out += '/';
        out += p;
    }
    return out.empty() ? "/" : out;
}

// The root is normalized first, so "/data/" and "/data" store the same text. cwd is cleared
// because its components belonged to the previous root.
void set_root(DriveState& s, const std::string& root) {
    s.d.root = normalize_host(root);
    char buf[PATH_MAX];
    s.real_root = realpath(s.d.root.c_str(), buf) != nullptr ? std::string(buf) : s.d.root;
    s.cwd.clear();
}

// Only the first count components are joined, clipped to comps.size(). Example: root "/home/u",
// comps {docs, a} and count 1 give "/home/u/docs".
std::string host_of(const DriveState& s, const std::vector<std::string>& comps, size_t count) {
    std::string out = s.d.root;
    for (size_t i = 0; i < count && i < comps.size(); ++i) out = dosi::join_host(out, comps[i]);
    return out;
}

// stat follows symlinks, so a link that points to a directory counts as one.
bool is_dir(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Components of rest below prefix (a normalized root), or false when the
// path is not at or below it.
bool below(const std::string& path, const std::string& prefix, std::vector<std::string>* rel) {
    // A root of "/" contains every path. Any other prefix must be followed by '/' or the end of
    // the path, so "/home/ux" is not below "/home/u".
    if (prefix == "/") {
    } else if (path.compare(0, prefix.size(), prefix) != 0 ||
               (path.size() > prefix.size() && path[prefix.size()] != '/')) {
        return false;
    }
    if (rel != nullptr) {
        rel->clear();
        // Components start after the prefix, and empty ones are skipped. Example: "/home/u/a/b"
        // below "/home/u" gives {a, b}.
        size_t i = prefix == "/" ? 0 : prefix.size();
        while (i < path.size()) {
            while (i < path.size() && path[i] == '/') ++i;
            size_t j = path.find('/', i);
            if (j == std::string::npos) j = path.size();
            if (j > i) rel->push_back(path.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

// The 8.3 names of host components below a drive's root.
std::string dos_text(char letter, const DriveState& s, const std::vector<std::string>& comps,
                     size_t exist_count) {
    // The first exist_count components name existing entries and take their alias from the
    // directory table, or their uppercased host name when no alias is found. Later, missing
    // components are written as given, so root /home/u with comps {Documents, new.txt} and
    // exist_count 1 gives "C:\" plus the alias of Documents plus "\new.txt".
    std::string out;
    out += letter;
    out += ":\\";
    std::string dir = s.d.root;
    for (size_t i = 0; i < comps.size(); ++i) {
        if (i > 0) out += '\\';
        std::string name;
        if (i < exist_count) name = dos_short_name(dir, comps[i]);
        out += name.empty() ? (i < exist_count ? dosi::upper_ascii(comps[i]) : comps[i]) : name;
        dir = dosi::join_host(dir, comps[i]);
    }
    return out;
}

bool has_wild(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

// Any byte below 0x20 in a DOS path component makes resolve fail with path-not-found.
bool has_control(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20) return true;
    return false;
}

}  // namespace

namespace dosi {

int64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Wall-clock time in nanoseconds since 1970. An int64_t holds this product for centuries on
    // either side of 1970.
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// An empty dir gives the bare name, and a dir ending in '/' (such as "/") is not doubled, so
// joining "/" and "etc" gives "/etc".
std::string join_host(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

int errno_to_dos(int e, int fallback) {
    switch (e) {
    // A missing entry can mean either file-not-found or path-not-found depending on the call, so
    // the caller chooses through fallback. Any errno not listed becomes a general failure.
    case ENOENT: return fallback;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOS_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case EINVAL:
    case ENOTSUP:
    case EMLINK: return DOS_ACCESS_DENIED;
    case EROFS: return DOS_WRITE_PROTECTED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DOS_DISK_FULL;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_FILES;
    case EBADF: return DOS_INVALID_HANDLE;
    case EXDEV: return DOS_NOT_SAME_DEVICE;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return DOS_NOT_READY;
    default: return DOS_GENERAL_FAILURE;
    }
}

// With no stored attribute, names starting with '.' are hidden, files get the archive bit, and a
// directory named without a dot gets nothing.
uint8_t default_hsa(std::string_view name, bool is_dir) {
    uint8_t a = 0;
    if (!name.empty() && name[0] == '.') a |= DOS_ATTR_HIDDEN;
    if (!is_dir) a |= DOS_ATTR_ARCHIVE;
    return a;
}

namespace {

// getxattrat (Linux 6.13 on), which takes the name relative to a directory
// descriptor; older C libraries do not have it, older kernels refuse it.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
// The argument block handed to the syscall along with its size. value carries the buffer address
// as an integer.
struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};
// Read and written by the walks' worker threads too.
std::atomic<bool> getxattrat_works{true};

// H/S/A bits from the text of user.DOSATTRIB ("0x22"), -1 when it holds none.
int parse_hsa(char* buf, ssize_t n) {
    // The terminator is written at buf[n], so each caller passes a size one less than its buffer.
    // A negative n from a failed getxattr gives -1 here.
    if (n <= 0) return -1;
    buf[n] = 0;
    char* end = nullptr;
    // Base 0 accepts hex with a 0x prefix as well as decimal. Bits other than hidden, system and
    // archive are dropped by the mask below.
    unsigned long v = strtoul(buf, &end, 0);
    if (end == buf) return -1;
    return int(v & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE));
}

}  // namespace

int stored_hsa(const std::string& full) {
    char buf[64];
    // getxattr follows symlinks, so a link reports the attribute of its target. -1 means no
    // attribute, an unreadable one, or no number in its text.
    return parse_hsa(buf, getxattr(full.c_str(), "user.DOSATTRIB", buf, sizeof buf - 1));
}

int stored_hsa_at(int dir_fd, const std::string& dir, const std::string& name) {
    // With a directory descriptor, the syscall looks the name up relative to it, which avoids
    // building and walking the full path.
    if (dir_fd >= 0 && getxattrat_works) {
        char buf[64];
        XattrArgs args{uint64_t(uintptr_t(buf)), uint32_t(sizeof buf - 1), 0};
        long n = syscall(SYS_getxattrat, dir_fd, name.c_str(), 0, "user.DOSATTRIB", &args,
                         sizeof args);
        if (n >= 0) return parse_hsa(buf, ssize_t(n));
        // Refused as a call (not for this entry): the path does it.
        if (errno == ENOSYS || errno == EPERM || errno == E2BIG) getxattrat_works = false;
        // EINVAL also falls back to the path, but without turning the syscall off for later calls.
        // Other errors, such as the attribute being absent, return -1 at once.
        if (errno != ENOSYS && errno != EPERM && errno != E2BIG && errno != EINVAL) return -1;
    }
    return stored_hsa(join_host(dir, name));
}

uint8_t entry_attr_from(std::string_view name, const struct stat& st, bool dangling, int stored) {
    // A dangling link gets neither the directory bit nor the read-only bit and always takes the
    // default H/S/A. Read-only comes only from the owner's write bit.
    const bool dir = !dangling && S_ISDIR(st.st_mode);
    uint8_t a = dir ? DOS_ATTR_DIRECTORY : 0;
    if (!dangling && (st.st_mode & S_IWUSR) == 0) a |= DOS_ATTR_READONLY;
    // A stored value of -1 means there is no attribute, so the name-based defaults apply.
    const uint8_t hsa = !dangling && stored >= 0 ? uint8_t(stored) : default_hsa(name, dir);
    return uint8_t(a | hsa);
}

uint8_t entry_attr(const std::string& host, std::string_view name, const struct stat& st,
                   bool dangling) {
    // No attribute is read for a dangling link, because getxattr would follow the link to a
    // missing target.
    return entry_attr_from(name, st, dangling, dangling ? -1 : stored_hsa(host));
}

char drive_of_host(const std::string& host, std::vector<std::string>* rel) {
    std::string path = normalize_host(host);
    char best = 0;
    // best_len is the root's length plus one, or 1 for "/", so the deepest matching root wins.
    // Example: with C=/home/u and D=/, "/home/u/x" gives C with rel {x}. Ties keep the lower
    // letter because the test is strict, and 0 means no mapped drive covers the path.
    size_t best_len = 0;
    for (int i = 0; i < 26; ++i) {
        const DriveState& s = drives[i];
        if (!s.d.mapped) continue;
        for (const std::string* root : {&s.d.root, &s.real_root}) {
            if (!below(path, *root, nullptr)) continue;
            size_t len = *root == "/" ? 1 : root->size() + 1;
            if (best == 0 || len > best_len) {
                best = char('A' + i);
                best_len = len;
                // rel is filled again only when a better root is found, so it always matches the
                // returned letter.
                if (rel != nullptr) below(path, *root, rel);
            }
        }
    }
    return best;
}

bool drive_read_only(char letter) {
    DriveState* s = drive_slot(letter);
    return s != nullptr && s->d.mapped && s->d.read_only;
}

namespace {

// The roots of the mapped drives: identity and whether a read-only letter
// maps it.
struct RootMark {
    // The root folder's device and inode. Two letters that map one folder through different
    // spellings or links therefore share an entry.
    TableKey key;
    bool read_only;
};
// Roots that cannot be stat'ed are skipped. Duplicates are merged, and the merged entry is
// read-only when any letter mapping that folder is.
std::vector<RootMark> mapped_roots() {
    std::vector<RootMark> out;
    for (const DriveState& s : drives) {
        struct stat st;
        if (!s.d.mapped || stat(s.d.root.c_str(), &st) != 0) continue;
        const TableKey key{st.st_dev, st.st_ino};
        bool merged = false;
        for (RootMark& m : out)
            if (m.key == key) {
                m.read_only = m.read_only || s.d.read_only;
                merged = true;
            }
        if (!merged) out.push_back(RootMark{key, s.d.read_only});
    }
    return out;
}
// The same, but empty without a read-only drive (nothing to decide then).
std::vector<RootMark> roots_when_read_only_mapped() {
    // Without any read-only letter, the roots are not stat'ed at all.
    bool any = false;
    for (const DriveState& s : drives) any = any || (s.d.mapped && s.d.read_only);
    return any ? mapped_roots() : std::vector<RootMark>();
}

// Goes up from the directory open as fd through ".." to the host's root
// (its own parent); visit gets each folder's identity and ends the way up
// by returning true. Whether it did.
template <class Visit>
bool up_from(int fd, const Visit& visit) {
    // The starting folder's own identity is visited first, so a match can be the folder itself.
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    int up = -1;
    bool found = false;
    // The depth limit bounds the climb even if ".." never reaches a folder that is its own parent.
    for (int depth = 0; depth < 4096; ++depth) {
        if (visit(TableKey{st.st_dev, st.st_ino})) {
            found = true;
            break;
        }
        // The first ".." is opened relative to fd and each later one relative to the previous
        // parent. O_PATH needs no read permission on the folders along the way.
        const int next = openat(up >= 0 ? up : fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) break;
        struct stat parent;
        const bool ok = fstat(next, &parent) == 0;
        // At most one extra descriptor is held at a time. The caller's fd is never closed here.
        if (up >= 0) close(up);
        up = next;
        // At the host's root, ".." is the same folder (same device and inode), so the climb stops
        // there.
        if (!ok || (parent.st_dev == st.st_dev && parent.st_ino == st.st_ino)) break;
        st = parent;
    }
    if (up >= 0) close(up);
    return found;
}

// The drive root nearest on the way up from the directory open as fd, among
// roots; nullptr when the way up meets none.
const RootMark* nearest_root(int fd, const std::vector<RootMark>& roots) {
    // The first match going up is the nearest root. The returned pointer points into roots and is
    // valid only while that vector lives.
    const RootMark* hit = nullptr;
    up_from(fd, [&](const TableKey& k) {
        for (const RootMark& m : roots)
            if (m.key == k) {
                hit = &m;
                return true;
            }
        return false;
    });
    return hit;
}

}  // namespace

bool fd_within(int fd, const TableKey& folder) {
    // True when folder is fd's own directory or any directory above it.
    return up_from(fd, [&](const TableKey& k) { return k == folder; });
}

bool fd_in_read_only_drive(int fd) {
    const std::vector<RootMark> roots = roots_when_read_only_mapped();
    if (roots.empty()) return false;
    // The nearest drive root on the way up decides; where several letters
    // map that folder, a read-only one holds.
    const RootMark* root = nearest_root(fd, roots);
    return root != nullptr && root->read_only;
}

MapPlace fd_map_place(int fd) {
    // This stats every mapped root even when none is read-only, because it must also tell writable
    // from outside.
    const std::vector<RootMark> roots = mapped_roots();
    const RootMark* root = nearest_root(fd, roots);
    if (root == nullptr) return MapPlace::outside;
    return root->read_only ? MapPlace::read_only : MapPlace::writable;
}

bool inside_read_only_drive(const std::string& host_dir) {
    // Returns early without opening anything when no read-only letter exists. A directory that
    // cannot be opened counts as not inside.
    if (roots_when_read_only_mapped().empty()) return false;
    const int fd = open(host_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool inside = fd_in_read_only_drive(fd);
    close(fd);
    return inside;
}

int drive_ready_error(char letter) {
    DriveState* s = drive_slot(letter);
    // An unmapped or invalid letter gives 0 here. Only a mapped drive whose root is no longer a
    // directory is not ready.
    if (s == nullptr || !s->d.mapped) return 0;
    return is_dir(s->d.root) ? 0 : DOS_NOT_READY;
}

bool is_current_dir_of_a_drive(const std::string& host) {
    std::string path = normalize_host(host);
    // The comparison is on text after lexical normalization, so a path that reaches the same
    // folder through a link does not match. A drive sitting at its root, with cwd empty, never
    // counts.
    for (const DriveState& s : drives)
        if (s.d.mapped && !s.cwd.empty() && host_of(s, s.cwd, s.cwd.size()) == path) return true;
    return false;
}

int resolve(std::string_view path, Resolved& r, bool allow_wild, std::vector<TableKey>* visited) {
    r = Resolved();
    if (path.empty()) return DOS_PATH_NOT_FOUND;
    if (path[0] == '/') {
        // Host paths skip every DOS rule: no wildcard or control checks and no name lookup.
        // Existence comes from lstat, so a dangling link counts as found unless fault_vanished
        // reports the path.
        r.host_path = true;
        r.host = normalize_host(path);
        r.drive = drive_of_host(r.host, &r.comps);
        r.is_root = r.host == "/" || (r.drive != 0 && r.comps.empty());
        size_t slash = r.host.rfind('/');
        // Examples: "/a/b" gives parent "/a" and last "b"; "/a" gives parent "/" and last "a"; "/"
        // leaves both empty.
        r.parent = r.host == "/" ? "" : (slash == 0 ? "/" : r.host.substr(0, slash));
        r.last = r.host == "/" ? "" : r.host.substr(slash + 1);
        struct stat st;
        r.found = lstat(r.host.c_str(), &st) == 0 && !fault_vanished(r.host);
        return 0;
    }
    // With no "X:" prefix the current drive applies. A non-letter before the colon is
    // path-not-found.
    char letter = cur_drive;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') return DOS_PATH_NOT_FOUND;
        rest = path.substr(2);
    }
    DriveState* s = drive_slot(letter);
    if (s == nullptr) return DOS_PATH_NOT_FOUND;
    // An unmapped A: or B: (or any letter given the floppy flag) is not ready, and any other
    // unmapped letter is path-not-found.
    if (!s->d.mapped) return s->d.floppy ? DOS_NOT_READY : DOS_PATH_NOT_FOUND;
    // The drive's folder is looked at once: a folder the walk below reads
    // shows that it is there; where nothing is read, or a reading fails, it
    // is looked at by itself, and a drive whose folder is gone is not ready.
    bool root_seen = false;
    // Once a table read has proved the root exists, errors pass through unchanged. Otherwise the
    // root is checked, and a missing one turns the error into not-ready.
    auto failed = [&](int error) { return root_seen || is_dir(s->d.root) ? error : DOS_NOT_READY; };
    r.drive = letter;
    // "C:\foo" starts at the root, while "C:foo" continues from C:'s current directory.
    const bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    std::vector<std::string> comps = absolute ? std::vector<std::string>() : s->cwd;

    // Split into parts; the last one may name a missing entry.
    std::vector<std::string_view> parts;
    // Both '\' and '/' separate parts, and empty parts are dropped, so "\a\\b/" splits into a and
    // b.
    for (size_t i = 0; i < rest.size();) {
        while (i < rest.size() && (rest[i] == '\\' || rest[i] == '/')) ++i;
        size_t j = i;
        while (j < rest.size() && rest[j] != '\\' && rest[j] != '/') ++j;
        if (j > i) parts.push_back(rest.substr(i, j - i));
        i = j;
    }
    bool last_found = true;
    bool last_looked_up = false;
    std::string dir = host_of(*s, comps, comps.size());
    for (size_t k = 0; k < parts.size(); ++k) {
        std::string_view part = parts[k];
        const bool last = k + 1 == parts.size();
        last_found = true;
        // "." and ".." leave last_found true, so a path ending in one of them is found. ".." at
        // the root stays at the root.
        if (part == ".") continue;
        if (part == "..") {
            if (!comps.empty()) comps.pop_back();
            dir = host_of(*s, comps, comps.size());
            continue;
        }
        // A wildcard is allowed only in the last part, and only when the caller permits it.
        if (has_control(part) || (has_wild(part) && !(last && allow_wild)))
            return failed(DOS_PATH_NOT_FOUND);
        if (fault_vanished(dir)) return failed(DOS_PATH_NOT_FOUND);
        int err = 0;
        // A wildcard part is not looked up. Its directory only has to exist (checked further on).
        std::shared_ptr<DirTable> t = has_wild(part) ? nullptr : dir_table(dir, err);
        const std::string* found = nullptr;
        if (t) {
            root_seen = true;
            if (visited != nullptr) visited->push_back(TableKey{t->dev, t->ino});
            found = lookup(*t, part);
            // "FILE." retries as "FILE", because a DOS name's trailing dots are ignored. A part
            // made only of dots, such as "...", is not trimmed.
            if (found == nullptr && part.size() > 1 && part.back() == '.' &&
                part.find_first_not_of('.') != std::string_view::npos) {
                std::string_view trimmed = part;
                while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
                found = lookup(*t, trimmed);
            }
        } else if (!has_wild(part)) {
            return failed(err == DOS_ACCESS_DENIED ? DOS_ACCESS_DENIED : DOS_PATH_NOT_FOUND);
        } else if (!is_dir(dir)) {
            return failed(DOS_PATH_NOT_FOUND);
        } else {
            root_seen = true;
        }
        // Only the last part may be missing. When a middle part is missing, its table was read, so
        // the root exists and not-ready cannot apply.
        if (found == nullptr && !last) return DOS_PATH_NOT_FOUND;
        // Set only when the final part came from a successful table read.
        last_looked_up = last && t != nullptr;
        // A found part takes the host's own spelling, while a missing one is kept exactly as
        // typed.
        comps.push_back(found != nullptr ? *found : std::string(part));
        last_found = found != nullptr;
        dir = join_host(dir, comps.back());
    }
    // A path such as "C:\" reads no table, so the root's existence is checked here.
    if (!root_seen && !is_dir(s->d.root)) return DOS_NOT_READY;
    r.comps = comps;
    r.host = host_of(*s, comps, comps.size());
    r.is_root = comps.empty();
    // Only the root is known to be a directory without a further check.
    r.known_dir = r.is_root;
    r.parent_current = last_looked_up && !r.is_root;
    r.parent = r.is_root ? "" : host_of(*s, comps, comps.size() - 1);
    r.last = r.is_root ? "" : comps.back();
    // A missing last part still returns 0 with found false. The caller decides whether that is
    // file-not-found or a name to create.
    r.found = last_found && !fault_vanished(r.host);
    return 0;
}

}  // namespace dosi

using namespace dosi;

// ---------------------------------------------------------------------------
// The drive map.

void dos_reset_drives() {
    // Every letter becomes unmapped. A: and B: are floppies, and the current drive is back to C:.
    for (int i = 0; i < 26; ++i) {
        drives[i] = DriveState();
        drives[i].d.letter = char('A' + i);
        drives[i].d.floppy = i < 2;
    }
    cur_drive = 'C';
    start_path = "C:\\";
}

int dos_map_drive(std::string_view mapping_text, std::string* error) {
    // The form is "X=DIR[,option...]". For example, "E=~/data,ro,label=work" maps E to HOME/data,
    // read-only, with the label WORK, and "E=" unmaps E.
    std::string mapping = trim(mapping_text);
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = "drive \"" + mapping + "\": " + why;
        return -1;
    };
    if (mapping.size() < 2 || mapping[1] != '=') return fail("expected X=DIR");
    DriveState* s = drive_slot(mapping[0]);
    if (s == nullptr) return fail("the drive must be a letter A to Z");
    std::vector<std::string> parts;
    size_t i = 2;
    for (;;) {
        size_t j = mapping.find(',', i);
        // When j is npos, substr takes the rest of the string. Every part is trimmed.
        parts.push_back(trim(std::string_view(mapping).substr(i, j == std::string::npos ? j : j - i)));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    // The loop always pushes at least once, so parts[0] exists.
    std::string dir = parts[0];
    // The letter comes from the slot's index, so a lowercase "e=" maps drive E.
    const char letter = char(s - drives + 'A');
    if (dir.empty()) {
        if (parts.size() > 1) return fail("options without a directory");
        *s = DriveState();
        s->d.letter = letter;
        s->d.floppy = letter <= 'B';
        return 0;
    }
    // Only "~" and "~/..." are expanded. "~name" then fails the absolute-path check.
    if (dir == "~" || dir.rfind("~/", 0) == 0) dir = home_dir() + dir.substr(1);
    // dir is non-empty here, because the empty case returned above.
    if (dir[0] != '/') return fail("the directory must be an absolute path");
    DriveState next;
    next.d.letter = letter;
    next.d.mapped = true;
    next.d.floppy = letter <= 'B';
    for (size_t k = 1; k < parts.size(); ++k) {
        const std::string& opt = parts[k];
        if (opt == "ro") {
            next.d.read_only = true;
        } else if (opt == "floppy") {
            next.d.floppy = true;
        } else if (opt.rfind("label=", 0) == 0) {
            // The label text is uppercased and cut to 11 characters.
            std::string label = upper_ascii(trim(opt.substr(6)));
            if (label.size() > 11) label.resize(11);
            next.d.label = label;
            next.d.has_label = true;
        } else {
            // An invalid option leaves the slot's existing mapping untouched, because *s is
            // assigned only at the end.
            return fail("unknown option \"" + opt + "\"");
        }
    }
    set_root(next, dir);
    // A label belongs to the folder: mapping the same folder again without
    // saying label= keeps the one it has (so a label kept in QMDRIVES.CFG
    // holds under a --drive option for the same folder).
    if (!next.d.has_label && s->d.mapped && s->d.has_label && s->d.root == next.d.root) {
        next.d.label = s->d.label;
        next.d.has_label = true;
    }
    *s = next;
    return 0;
}

int dos_read_drive_file(const std::string& host_file, std::string* errors) {
    // A file that is missing or cannot be opened is not an error. Bad lines do not stop the
    // reading; each one adds "file:line: reason" to errors and makes the result -1.
    std::ifstream in(host_file);
    if (!in) return 0;
    int result = 0;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = trim(line);
        // Blank lines and lines starting with '#' or ';' are skipped.
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        std::string why;
        if (dos_map_drive(t, &why) != 0) {
            result = -1;
            if (errors != nullptr)
                *errors += host_file + ":" + std::to_string(number) + ": " + why + "\n";
        }
    }
    return result;
}

int dos_init(const std::string& settings_dir, std::string* errors) {
    int result = 0;
    // Each step can override the one before it for the same letter: the defaults C=home and D=/,
    // then the settings file, then each --drive option in order.
    dos_reset_drives();
    cache_clear();
    dos_map_drive("C=" + home_dir());
    dos_map_drive("D=/");
    std::string dir = settings_dir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    if (dos_read_drive_file(dir + "QMDRIVES.CFG", errors) != 0) result = -1;
    for (const std::string& mapping : plat_options.drives) {
        std::string why;
        if (dos_map_drive(mapping, &why) != 0) {
            result = -1;
            if (errors != nullptr) *errors += "--drive " + why + "\n";
        }
    }
    // Earlier faults are cleared first, so only the environment variable's list applies.
    dos_clear_faults();
    if (const char* f = getenv("QM_FAULTS"); f != nullptr && f[0] != 0) {
        if (dos_parse_faults(f) != 0) {
            result = -1;
            if (errors != nullptr) *errors += std::string("QM_FAULTS: cannot read \"") + f + "\"\n";
        }
    }
    // The start directory: the host's current directory on the drive with
    // the longest matching root.
    char buf[PATH_MAX];
    std::vector<std::string> rel;
    // If getcwd works, the drive with the longest matching root is chosen. Example: a current
    // directory of /home/u/src with C=/home/u and D=/ gives C with rel {src}.
    char letter = getcwd(buf, sizeof buf) != nullptr ? drive_of_host(buf, &rel) : 0;
    if (letter == 0) {
        // If the host's directory lies under no drive, C: is used when mapped, otherwise the first
        // mapped letter from C: on. A: and B: are never chosen here.
        letter = drives['C' - 'A'].d.mapped ? 'C' : 0;
        for (int i = 2; letter == 0 && i < 26; ++i)
            if (drives[i].d.mapped) letter = char('A' + i);
        rel.clear();
    }
    if (letter != 0) {
        DriveState& s = drives[letter - 'A'];
        s.cwd = rel;
        cur_drive = letter;
        // rel comes from the host's existing current directory, so every component counts as
        // existing when aliases are looked up.
        start_path = dos_text(letter, s, rel, rel.size());
        std::string host = host_of(s, rel, rel.size());
        // If the directory cannot be entered, the drive starts at its root, and the start text
        // becomes "X:\".
        if (chdir(host.c_str()) != 0) {
            s.cwd.clear();
            start_path = dos_text(letter, s, {}, 0);
        }
    }
    return result;
}

DosDrive dos_drive_info(char letter) {
    DriveState* s = drive_slot(letter);
    return s != nullptr ? s->d : DosDrive();
}

// Status codes: 0 ready, 1 a mapped non-floppy whose root is gone, 2 a floppy that is unmapped or
// whose root is gone, 3 no such letter or an unmapped non-floppy.
int dos_drive_status(char letter) {
    DriveState* s = drive_slot(letter);
    if (s == nullptr) return 3;
    if (!s->d.mapped) return s->d.floppy ? 2 : 3;
    if (is_dir(s->d.root)) return 0;
    return s->d.floppy ? 2 : 1;
}

char dos_get_drive() { return cur_drive; }

int dos_set_drive(char letter) {
    DriveState* s = drive_slot(letter);
    // The drive's current folder entered at once shows the drive is ready.
    if (s != nullptr && s->d.mapped && chdir(host_of(*s, s->cwd, s->cwd.size()).c_str()) == 0) {
        cur_drive = s->d.letter;
        return 0;
    }
    int status = dos_drive_status(letter);
    if (status != 0) return status;
    // The current drive is switched before the root chdir is tried, so a return of 1 below still
    // leaves this letter current.
    cur_drive = s->d.letter;
    std::string host = host_of(*s, s->cwd, s->cwd.size());
    if (!is_dir(host) || chdir(host.c_str()) != 0) {
        // The directory went away: the drive starts again at its root.
        s->cwd.clear();
        if (chdir(s->d.root.c_str()) != 0) return 1;
    }
    return 0;
}

int dos_getcwd(char letter, std::string& path) {
    DriveState* s = drive_slot(letter);
    // An unmapped floppy is not ready, while an unmapped hard letter or a non-letter is an invalid
    // drive.
    if (s == nullptr || !s->d.mapped) return s != nullptr && s->d.floppy ? DOS_NOT_READY : DOS_INVALID_DRIVE;
    if (!is_dir(s->d.root)) return DOS_NOT_READY;
    // Parts that went away count as far as they still exist.
    size_t exist = 0;
    std::string dir = s->d.root;
    // Example: cwd {a, b} where b was removed keeps {a}. The slot itself is shortened, not only
    // the text that is returned.
    while (exist < s->cwd.size()) {
        std::string next = join_host(dir, s->cwd[exist]);
        if (!is_dir(next)) break;
        dir = next;
        ++exist;
    }
    s->cwd.resize(exist);
    path = dos_text(s->d.letter, *s, s->cwd, exist);
    return 0;
}

int dos_chdir(std::string_view path) {
    Resolved r;
    if (int e = resolve(path, r); e != 0) return e;
    // A host path outside every drive has drive 0 and cannot become a current directory.
    if (!r.found || r.drive == 0) return DOS_PATH_NOT_FOUND;
    DriveState& s = drives[r.drive - 'A'];
    // On the current drive, entering the folder is the test that it is one.
    if (r.drive == cur_drive && chdir(r.host.c_str()) == 0) {
        s.cwd = r.comps;
        return 0;
    }
    if (!r.known_dir && !is_dir(r.host)) return DOS_PATH_NOT_FOUND;
    s.cwd = r.comps;
    // s.cwd is already updated when this chdir fails.
    if (r.drive == cur_drive && chdir(r.host.c_str()) != 0) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    return 0;
}

std::string dos_start_path() { return start_path; }

int dos_resolve(std::string_view path, std::string& host) {
    Resolved r;
    if (int e = resolve(path, r); e != 0) return e;
    // The host text is returned even when the last part does not exist.
    host = r.host;
    return 0;
}

int dos_full_path(std::string_view path, std::string& dos_path) {
    Resolved r;
    if (int e = resolve(path, r); e != 0) return e;
    if (r.drive == 0) return DOS_PATH_NOT_FOUND;
    const DriveState& s = drives[r.drive - 'A'];
    // A missing last part is not given an alias and appears as typed. The comps.empty() test keeps
    // this from subtracting 1 from zero.
    size_t exist = r.comps.size() - (r.found || r.comps.empty() ? 0 : 1);
    dos_path = dos_text(r.drive, s, r.comps, exist);
    return 0;
}

int dos_is_symlink(std::string_view path, bool& link) {
    link = false;
    Resolved r;
    if (int e = resolve(path, r); e != 0) return e;
    struct stat st;
    // lstat reports the entry itself, so a link is detected rather than followed.
    if (!r.found || lstat(r.host.c_str(), &st) != 0) return DOS_FILE_NOT_FOUND;
    link = S_ISLNK(st.st_mode);
    return 0;
}

std::string dos_short_name(const std::string& host_dir, const std::string& host_name) {
    int err = 0;
    std::shared_ptr<DirTable> t = dir_table(host_dir, err);
    if (!t) return std::string();
    // Empty when the directory's table cannot be read or the name is not in it.
    int pos = position_of(*t, host_name);
    return pos < 0 ? std::string() : t->alias[size_t(pos)];
}

// ---------------------------------------------------------------------------
// Dates.

namespace {

// The local day of the last time converted, when its whole day has one
// offset from UTC: the times of a listing mostly fall on a few days, and
// within one of them the clock time is plain arithmetic. It holds for the
// time zone it was found in (which the C library may read again).
struct LocalDay {
    // A start of 0 and end of 0 make the range empty, so nothing matches until a day is stored.
    int64_t start = 0, end = 0;   // [start, end) in seconds since 1970
    struct tm midnight {};
    // zone and names record the timezone global and the tzname pointers that were current when the
    // day was stored. The pointers are compared by identity.
    long zone = 0;
    const char* names[2] = {nullptr, nullptr};
};
LocalDay local_day;

bool local_time(int64_t unix_seconds, struct tm& tm) {
    const LocalDay& d = local_day;
    if (unix_seconds >= d.start && unix_seconds < d.end && d.zone == timezone &&
        d.names[0] == tzname[0] && d.names[1] == tzname[1]) {
        // Fast path, counting seconds from the cached midnight. Example: s = 45296 gives 12:34:56.
        const int64_t s = unix_seconds - d.start;
        tm = d.midnight;
        tm.tm_hour = int(s / 3600);
        tm.tm_min = int(s / 60 % 60);
        tm.tm_sec = int(s % 60);
        return true;
    }
    time_t t = time_t(unix_seconds);
    if (localtime_r(&t, &tm) == nullptr) return false;
    // Local midnight, worked out from the wall-clock fields of this very time.
    const int64_t start = unix_seconds - (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
    time_t first = time_t(start), last = time_t(start + 86399);
    struct tm a {}, b {};
    // The day is cached only when midnight and 23:59:59 both fall on this date with the same UTC
    // offset. A day with a clock change is therefore always converted by localtime_r.
    if (localtime_r(&first, &a) != nullptr && localtime_r(&last, &b) != nullptr &&
        a.tm_gmtoff == tm.tm_gmtoff && b.tm_gmtoff == tm.tm_gmtoff && a.tm_hour == 0 &&
        a.tm_min == 0 && a.tm_sec == 0 && b.tm_mday == tm.tm_mday && b.tm_hour == 23 &&
        b.tm_min == 59 && b.tm_sec == 59) {
        local_day.start = start;
        local_day.end = start + 86400;
        local_day.midnight = a;
        local_day.zone = timezone;
        local_day.names[0] = tzname[0];
        local_day.names[1] = tzname[1];
    }
    return true;
}

}  // namespace

void dos_pack_time(int64_t unix_seconds, uint16_t& date, uint16_t& time) {
    struct tm tm {};
    // If conversion fails, the year is set to 1900 for negative times and 2200 otherwise, so the
    // clamps below give the earliest or latest DOS stamp.
    if (!local_time(unix_seconds, tm)) {
        tm = {};
        tm.tm_year = unix_seconds < 0 ? 0 : 300;
    }
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        date = uint16_t((0 << 9) | (1 << 5) | 1);
        time = 0;
        return;
    }
    if (year > 2107) {
        date = uint16_t((127 << 9) | (12 << 5) | 31);
        time = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    // The year offset goes in bits 9 and up, the month in bits 5 to 8, and the day in bits 0 to 4.
    // Example: 2024-03-15 gives (44<<9)|(3<<5)|15 = 22639.
    date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // Seconds are stored halved, so odd seconds round down. Example: 13:45:30 gives
    // (13<<11)|(45<<5)|15 = 28079.
    time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

int64_t dos_unpack_time(uint16_t date, uint16_t time) {
    struct tm tm {};
    // This reverses dos_pack_time as local time, and tm_isdst -1 lets mktime choose DST.
    // Out-of-range fields are normalized by mktime, so a month field of 0 becomes December of the
    // previous year.
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    tm.tm_isdst = -1;
    return int64_t(mktime(&tm));
}

// ---------------------------------------------------------------------------
// Space and labels.

int dos_volume_label(char letter, std::string& label) {
    // An explicit label comes first. Otherwise C: shows the uppercased user name, D: shows
    // "SYSTEM" and other letters show none. Status 3 is an invalid drive, and 1 or 2 is not ready.
    DriveState* s = drive_slot(letter);
    if (s == nullptr) return DOS_INVALID_DRIVE;
    int status = dos_drive_status(letter);
    if (status == 3) return DOS_INVALID_DRIVE;
    if (status != 0) return DOS_NOT_READY;
    if (s->d.has_label) {
        label = s->d.label;
    } else if (s->d.letter == 'C') {
        label = upper_ascii(user_name());
    } else if (s->d.letter == 'D') {
        label = "SYSTEM";
    } else {
        label.clear();
    }
    if (label.size() > 11) label.resize(11);
    return 0;
}

int dos_set_drive_label(char letter, std::string_view label) {
    DriveState* s = drive_slot(letter);
    if (s == nullptr || !s->d.mapped) return DOS_INVALID_DRIVE;
    // The label is kept only in memory. A label that is blank after trimming still sets has_label,
    // which hides the C: and D: defaults.
    std::string text = upper_ascii(trim(label));
    if (text.size() > 11) text.resize(11);
    s->d.label = text;
    s->d.has_label = true;
    return 0;
}

// A: and B: are floppies without a medium until something maps them.
static const bool drives_initialised = (dos_reset_drives(), true);
