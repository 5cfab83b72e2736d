// Files by handle, directory and name services, attributes, times, links,
// free space, and the injected faults the tests use.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "dos/dos_internal.h"

namespace {

using namespace dosi;

// ---------------------------------------------------------------------------
// Faults.

struct Fault {
    int kind = 0;
    // One of the DOS_FAULT_ kinds; fault_applies picks faults out of the list by this value.
    uint64_t after = 0;
    std::string match;
    std::string target;   // swap: what the link points to
    // Bytes counted so far by fault_count; a swap fault uses it instead as a fired flag, set to 1
    // by fault_swap so it acts once.
    uint64_t count = 0;
};
// Shared by every handle and name call here; dos_inject_fault and dos_parse_faults append to it
// and dos_clear_faults empties it.
std::vector<Fault> faults;

// MATCH is found in a host path without regard to case.
bool contains(const std::string& host, const std::string& match) {
    return upper_ascii(host).find(upper_ascii(match)) != std::string::npos;
}

bool fault_applies(const Fault& f, int kind, const std::string& host) {
    // An empty match applies the fault to every host path of that kind.
    return f.kind == kind && (f.match.empty() || contains(host, f.match));
}

}  // namespace

namespace dosi {

bool faults_set() { return !faults.empty(); }

// How many of want bytes may pass before a fault of the kind strikes.
uint64_t fault_allowance(int kind, const std::string& host, uint64_t want, bool& strikes) {
    strikes = false;
    uint64_t allowed = want;
    for (Fault& f : faults) {
        if (!fault_applies(f, kind, host)) continue;
        // Bytes still allowed by this fault, zero once the count has reached the threshold.
        uint64_t left = f.count >= f.after ? 0 : f.after - f.count;
        // The tightest fault wins. Example: after 100, count 60, want 50 gives left 40, so 40
        // bytes are allowed and strikes is set; with want 30 the fault does not strike.
        if (left < allowed) {
            allowed = left;
            strikes = true;
        }
    }
    return allowed;
}

void fault_count(int kind, const std::string& host, uint64_t n) {
    for (Fault& f : faults)
        if (fault_applies(f, kind, host)) f.count += n;
}

// The swap: the directory name in dir is renamed aside and a link to the
// fault's target takes its name, once.
void fault_swap(int dir_fd, const std::string& dir_host, const std::string& name) {
    for (Fault& f : faults) {
        // Only an unfired swap whose match is found in the joined path qualifies; the name is
        // checked inside dir_host, not the resolved target.
        if (f.kind != DOS_FAULT_SWAP || f.count != 0 || !contains(join_host(dir_host, name), f.match))
            continue;
        f.count = 1;
        const std::string aside = name + ".swapped";
        // The link is made only after the rename succeeded, so a failed rename leaves the folder
        // in place and the fault still counts as fired.
        if (renameat(dir_fd, name.c_str(), dir_fd, aside.c_str()) == 0 &&
            symlinkat(f.target.c_str(), dir_fd, name.c_str()) != 0) {
            // Without the link the folder goes back.
            if (renameat(dir_fd, aside.c_str(), dir_fd, name.c_str()) != 0) {
            }
        }
    }
}

}  // namespace dosi

namespace {

// ---------------------------------------------------------------------------
// Handles.

struct Handle {
    int fd = -1;
    std::string host;
    dev_t dev = 0;
    ino_t ino = 0;
};
// Slot i of handles is DOS handle i + 5.
constexpr int FIRST_HANDLE = 5;   // 0 to 4 are the standard devices on DOS
// A slot whose fd is negative is free and may be reused.
std::vector<Handle> handles;

Handle* handle_of(int h) {
    size_t i = size_t(h - FIRST_HANDLE);
    // The h < FIRST_HANDLE test is checked before i is used, since i wraps to a huge value for
    // small h.
    if (h < FIRST_HANDLE || i >= handles.size() || handles[i].fd < 0) return nullptr;
    return &handles[i];
}

// known: the file's stat when the opening has just taken it.
int add_handle(int fd, const std::string& host, int& handle, const struct stat* known = nullptr) {
    struct stat st {};
    if (known != nullptr)
        st = *known;
    else
        fstat(fd, &st);
    // Takes the lowest free slot: with slots open, closed, open the new file gets slot 1, handle
    // 6; only when none is free does the vector grow.
    size_t i = 0;
    while (i < handles.size() && handles[i].fd >= 0) ++i;
    if (i == handles.size()) handles.emplace_back();
    // Device and inode are kept so dos_unlink can find a file that is open under any of its names.
    handles[i] = Handle{fd, host, st.st_dev, st.st_ino};
    handle = int(i) + FIRST_HANDLE;
    return 0;
}

// Resolution plus the checks every writing call makes first.
int resolve_for_write(std::string_view path, Resolved& r) {
    // Only when resolution succeeds are the drive and the real folder checked, in that order.
    if (int e = resolve(path, r); e != 0) return e;
    if (r.drive != 0 && drive_read_only(r.drive)) return DOS_WRITE_PROTECTED;
    // Whatever letter or link led there: the real folder decides.
    if (inside_read_only_drive(r.parent.empty() ? r.host : r.parent)) return DOS_WRITE_PROTECTED;
    return 0;
}

int missing_error(const Resolved& r) {
    struct stat st;
    // A missing or non-directory parent is reported as a path error, otherwise the last name is
    // what is missing.
    if (!r.parent.empty() && (stat(r.parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return DOS_PATH_NOT_FOUND;
    return DOS_FILE_NOT_FOUND;
}

// The owner's write bit stands for the DOS read-only attribute.
bool read_only_mode(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Opens an existing regular file; anything else is refused before it is
// opened (a FIFO would block, a device must not be touched).
// got: the opened file's stat.
int open_regular(const Resolved& r, int flags, int& fd, struct stat& got) {
    struct stat st;
    if (!r.found || stat(r.host.c_str(), &st) != 0) return missing_error(r);
    // Checked before open so that a FIFO or device is never opened at all.
    if (!S_ISREG(st.st_mode)) return DOS_ACCESS_DENIED;
    // O_NONBLOCK keeps open from waiting if the name became a FIFO after the stat; the fstat that
    // follows then refuses it.
    fd = open(r.host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    if (fstat(fd, &got) != 0 || !S_ISREG(got.st_mode)) {
        close(fd);
        return DOS_ACCESS_DENIED;
    }
    // Reads and writes through the handle block normally once the file is known to be regular.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

// The name is a link: the new file takes its place under a fresh name renamed over
// it, so the link itself is replaced and nothing it points to is touched.
int create_over_link(const Resolved& r, int& handle) {
    const int dir = open(r.parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    int fd = -1;
    std::string temp;
    // Up to 100 names built from the process id and attempt number are tried; only EEXIST moves on
    // to the next one, any other error stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = ".qm-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    int result = fd < 0 ? errno_to_dos(errno, DOS_PATH_NOT_FOUND) : 0;
    // The rename replaces the link entry in the same folder, so the link's target keeps its data.
    if (fd >= 0 && renameat(dir, temp.c_str(), dir, r.last.c_str()) != 0) {
        result = errno_to_dos(errno, DOS_ACCESS_DENIED);
        // On a failed rename the temporary file is removed and the rename's error is returned.
        unlinkat(dir, temp.c_str(), 0);
        close(fd);
        fd = -1;
    }
    close(dir);
    if (fd < 0) return result;
    return add_handle(fd, r.host, handle);
}

int create_file(std::string_view path, bool must_be_new, int& handle) {
    Resolved r;
    if (int e = resolve_for_write(path, r); e != 0) return e;
    // The root of a drive can never be created as a file.
    if (r.is_root) return DOS_ACCESS_DENIED;
    struct stat st;
    // lstat, so a link is seen as a link and not as what it points to.
    if (r.found && lstat(r.host.c_str(), &st) == 0) {
        if (must_be_new) return DOS_FILE_EXISTS;
        if (S_ISLNK(st.st_mode)) return create_over_link(r, handle);
        if (!S_ISREG(st.st_mode)) return DOS_ACCESS_DENIED;
        if (read_only_mode(st)) return DOS_ACCESS_DENIED;
        int fd = -1;
        struct stat got;
        // O_NOFOLLOW together with open_regular's checks keeps the truncation on the regular file
        // just examined.
        if (int e = open_regular(r, O_RDWR | O_TRUNC | O_NOFOLLOW, fd, got); e != 0) return e;
        return add_handle(fd, r.host, handle, &got);
    }
    // O_EXCL: a name that appeared meanwhile (a link too) is never opened.
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // Taken before the file appears, then passed to table_changed_by_us with the added name.
    const bool current = r.parent_current || table_current(r.parent);
    int fd = open(r.host.c_str(), flags, 0666);
    if (fd < 0) {
        // The name appeared after the lookup; without must_be_new it is refused rather than
        // opened.
        if (errno == EEXIST) return must_be_new ? DOS_FILE_EXISTS : DOS_ACCESS_DENIED;
        return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    }
    table_changed_by_us(r.parent, current, nullptr, &r.last);
    return add_handle(fd, r.host, handle);
}

int same_drive(const Resolved& a, const Resolved& b) {
    // Compares only drive numbers, not the host file systems behind them.
    return a.drive == b.drive;
}

}  // namespace

namespace dosi {

bool fault_vanished(const std::string& host) {
    for (const Fault& f : faults)
        if (f.kind == DOS_FAULT_VANISH && !f.match.empty() && contains(host, f.match))
            return true;
    return false;
}

bool fault_refuses_unnamed(const std::string& dir_host) {
    for (const Fault& f : faults)
        if (f.kind == DOS_FAULT_NO_TMPFILE && (f.match.empty() || contains(dir_host, f.match)))
            return true;
    return false;
}

bool any_handle_open() {
    for (const Handle& h : handles)
        if (h.fd >= 0) return true;
    return false;
}

// Matching by device and inode finds an open file whatever name opened it.
bool handle_open_on(dev_t dev, ino_t ino) {
    for (const Handle& h : handles)
        if (h.fd >= 0 && h.dev == dev && h.ino == ino) return true;
    return false;
}

}  // namespace dosi

// ---------------------------------------------------------------------------
// Faults.

void dos_inject_fault(int kind, uint64_t after_bytes, std::string_view match) {
    Fault f{kind, after_bytes, std::string(match), std::string(), 0};
    if (kind == DOS_FAULT_SWAP) {
        // A swap match has the form MATCH=TARGET; without '=' the whole text is the match and the
        // target is empty.
        const size_t eq = match.find('=');
        f.match = std::string(match.substr(0, eq));
        f.target = eq == std::string_view::npos ? std::string() : std::string(match.substr(eq + 1));
    }
    faults.push_back(f);
}

void dos_clear_faults() { faults.clear(); }

int dos_parse_faults(std::string_view text) {
    std::vector<Fault> parsed;
    size_t i = 0;
    // The <= lets the last item after the final comma be read; empty items, as from ",," or a
    // trailing comma, are skipped.
    while (i <= text.size()) {
        size_t j = text.find(',', i);
        if (j == std::string_view::npos) j = text.size();
        std::string_view item = text.substr(i, j - i);
        i = j + 1;
        if (item.empty()) continue;
        // An item is KIND, KIND:NUMBER or KIND:NUMBER:MATCH, and the match may itself contain
        // colons. Example: "diskfull:4096:DATA" gives kind diskfull, number 4096, match DATA.
        size_t c1 = item.find(':');
        std::string_view kind = item.substr(0, c1);
        std::string_view number, match;
        if (c1 != std::string_view::npos) {
            size_t c2 = item.find(':', c1 + 1);
            number = item.substr(c1 + 1, c2 == std::string_view::npos ? c2 : c2 - c1 - 1);
            if (c2 != std::string_view::npos) match = item.substr(c2 + 1);
        }
        Fault f;
        if (kind == "diskfull") f.kind = DOS_FAULT_DISK_FULL;
        else if (kind == "readerr") f.kind = DOS_FAULT_READ_ERROR;
        else if (kind == "vanish") f.kind = DOS_FAULT_VANISH;
        else if (kind == "swap") f.kind = DOS_FAULT_SWAP;
        else if (kind == "stall") f.kind = DOS_FAULT_STALL;
        else if (kind == "notmpfile") f.kind = DOS_FAULT_NO_TMPFILE;
        else return -1;
        if (f.kind == DOS_FAULT_SWAP) {
            // "swap:N:MATCH=TARGET"
            const size_t eq = match.find('=');
            // Both the match and the target must be non-empty.
            if (eq == std::string_view::npos || eq == 0 || eq + 1 == match.size()) return -1;
            f.match = std::string(match.substr(0, eq));
            f.target = std::string(match.substr(eq + 1));
        } else if (f.kind == DOS_FAULT_NO_TMPFILE) {
            f.match = std::string(match);   // "notmpfile", "notmpfile:0" or "notmpfile:0:MATCH"
        } else if (f.kind == DOS_FAULT_VANISH) {
            // "vanish:MATCH" or "vanish:N:MATCH"
            f.match = std::string(match.empty() ? number : match);
            if (f.match.empty()) return -1;
        } else {
            if (number.empty()) return -1;
            uint64_t v = 0;
            for (char c : number) {
                // Only decimal digits are accepted, and the bound stops v * 10 + 9 from passing
                // UINT64_MAX.
                if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) return -1;
                v = v * 10 + uint64_t(c - '0');
            }
            f.after = v;
            f.match = std::string(match);
        }
        parsed.push_back(f);
    }
    faults.insert(faults.end(), parsed.begin(), parsed.end());
    return 0;
}

// ---------------------------------------------------------------------------
// Files by handle.

int dos_open(std::string_view path, int mode, int& handle) {
    Resolved r;
    // Reading needs only resolution, so files on read-only drives can still be opened to read.
    if (int e = mode == DOS_READ ? resolve(path, r) : resolve_for_write(path, r); e != 0) return e;
    // Any mode other than write or read-write opens for reading.
    int flags = mode == DOS_WRITE ? O_WRONLY : mode == DOS_READ_WRITE ? O_RDWR : O_RDONLY;
    if (mode != DOS_READ) {
        struct stat st;
        // A file without its write bit refuses every writing mode, as DOS does for the read-only
        // attribute.
        if (r.found && stat(r.host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && read_only_mode(st))
            return DOS_ACCESS_DENIED;
    }
    int fd = -1;
    struct stat got;
    if (int e = open_regular(r, flags, fd, got); e != 0) return e;
    return add_handle(fd, r.host, handle, &got);
}

int dos_create(std::string_view path, int& handle) { return create_file(path, false, handle); }

int dos_create_new(std::string_view path, int& handle) { return create_file(path, true, handle); }

int dos_read(int handle, void* buffer, uint64_t count, uint64_t& done) {
    done = 0;
    Handle* h = handle_of(handle);
    if (h == nullptr) return DOS_INVALID_HANDLE;
    bool strikes = false;
    // The read stops at the allowance of any read-error fault on this file.
    uint64_t allowed = fault_allowance(DOS_FAULT_READ_ERROR, h->host, count, strikes);
    char* out = static_cast<char*>(buffer);
    while (done < allowed) {
        // Each read call asks for at most 1 GiB.
        size_t chunk = size_t(std::min<uint64_t>(allowed - done, 1u << 30));
        ssize_t n = read(h->fd, out + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EIO ? DOS_READ_FAULT : errno_to_dos(errno, DOS_READ_FAULT);
        }
        if (n == 0) return 0;   // end of file: a short count, no error
        done += uint64_t(n);
        // Faults count only bytes actually read, so the threshold is reached across calls.
        fault_count(DOS_FAULT_READ_ERROR, h->host, uint64_t(n));
    }
    // A fault that cut the request short turns the short count into a read fault; bytes read
    // before it stay in done.
    return strikes && done < count ? DOS_READ_FAULT : 0;
}

int dos_write(int handle, const void* buffer, uint64_t count, uint64_t& done) {
    done = 0;
    Handle* h = handle_of(handle);
    if (h == nullptr) return DOS_INVALID_HANDLE;
    bool strikes = false;
    // Writes stop at the allowance of any disk-full fault on this file.
    uint64_t allowed = fault_allowance(DOS_FAULT_DISK_FULL, h->host, count, strikes);
    const char* in = static_cast<const char*>(buffer);
    while (done < allowed) {
        size_t chunk = size_t(std::min<uint64_t>(allowed - done, 1u << 30));
        ssize_t n = write(h->fd, in + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EIO ? DOS_WRITE_FAULT : errno_to_dos(errno, DOS_WRITE_FAULT);
        }
        // A write that makes no progress is reported as a full disk.
        if (n == 0) return DOS_DISK_FULL;
        done += uint64_t(n);
        fault_count(DOS_FAULT_DISK_FULL, h->host, uint64_t(n));
    }
    // Example: a disk-full fault after 1000 bytes with 800 already written lets a 500-byte write
    // pass 200 bytes and return DOS_DISK_FULL.
    return strikes && done < count ? DOS_DISK_FULL : 0;
}

int dos_seek(int handle, int64_t offset, int from, uint64_t& position) {
    Handle* h = handle_of(handle);
    if (h == nullptr) return DOS_INVALID_HANDLE;
    // Any from other than current or end seeks from the start.
    int whence = from == DOS_SEEK_CUR ? SEEK_CUR : from == DOS_SEEK_END ? SEEK_END : SEEK_SET;
    off_t p = lseek(h->fd, off_t(offset), whence);
    // An EINVAL from lseek, such as a negative resulting position, becomes invalid function.
    if (p < 0) return errno == EINVAL ? DOS_INVALID_FUNCTION : errno_to_dos(errno, DOS_INVALID_FUNCTION);
    position = uint64_t(p);
    return 0;
}

int dos_file_size(int handle, uint64_t& size) {
    Handle* h = handle_of(handle);
    if (h == nullptr) return DOS_INVALID_HANDLE;
    struct stat st;
    // The size comes from the open file, so it includes data written through this handle.
    if (fstat(h->fd, &st) != 0) return errno_to_dos(errno, DOS_INVALID_HANDLE);
    size = uint64_t(st.st_size);
    return 0;
}

int dos_close(int handle) {
    Handle* h = handle_of(handle);
    if (h == nullptr) return DOS_INVALID_HANDLE;
    int rc = close(h->fd);
    // errno is saved before the slot is reset; the slot is freed even when close fails.
    int err = errno;
    *h = Handle();
    // A late write error (a full disk on a network file system) shows here.
    return rc == 0 ? 0 : errno_to_dos(err, DOS_WRITE_FAULT);
}

// ---------------------------------------------------------------------------
// Directories and names.

int dos_mkdir(std::string_view path) {
    Resolved r;
    if (int e = resolve_for_write(path, r); e != 0) return e;
    // An existing name, whatever it is, refuses the new folder.
    if (r.is_root || r.found) return DOS_ACCESS_DENIED;
    const bool current = r.parent_current || table_current(r.parent);
    if (mkdir(r.host.c_str(), 0777) != 0) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    table_changed_by_us(r.parent, current, nullptr, &r.last);
    return 0;
}

int dos_rmdir(std::string_view path) {
    Resolved r;
    if (int e = resolve_for_write(path, r); e != 0) return e;
    if (r.is_root) return DOS_ACCESS_DENIED;
    struct stat st;
    // lstat, so a link to a folder is not removed as a folder.
    if (!r.found || lstat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DOS_PATH_NOT_FOUND;
    // A folder that is the current directory of any drive cannot be removed.
    if (is_current_dir_of_a_drive(r.host)) return DOS_CURRENT_DIRECTORY;
    const bool current = r.parent_current || table_current(r.parent);
    if (rmdir(r.host.c_str()) != 0) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    table_changed_by_us(r.parent, current, &r.last, nullptr);
    return 0;
}

void dos_discard(std::string_view path) {
    // The error code is dropped on purpose; the name may already be gone.
    [[maybe_unused]] const int ignored = dos_unlink(path);
}

int dos_unlink(std::string_view path) {
    Resolved r;
    if (int e = resolve_for_write(path, r); e != 0) return e;
    if (r.is_root) return DOS_ACCESS_DENIED;
    struct stat st;
    if (!r.found || lstat(r.host.c_str(), &st) != 0) return missing_error(r);
    // Folders go through dos_rmdir.
    if (S_ISDIR(st.st_mode)) return DOS_ACCESS_DENIED;
    // A link is removed whatever its target is; a regular file that is read-only or open through
    // any handle is refused.
    if (!S_ISLNK(st.st_mode) && (read_only_mode(st) || handle_open_on(st.st_dev, st.st_ino)))
        return DOS_ACCESS_DENIED;
    // Taken before the unlink, then passed with the removed name.
    const bool current = r.parent_current || table_current(r.parent);
    if (unlink(r.host.c_str()) != 0) return errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    table_changed_by_us(r.parent, current, &r.last, nullptr);
    return 0;
}

int dos_rename(std::string_view old_path, std::string_view new_path) {
    Resolved a, b;
    if (int e = resolve_for_write(old_path, a); e != 0) return e;
    // Both names get the write checks, so either side on a read-only drive refuses the rename.
    if (int e = resolve_for_write(new_path, b); e != 0) return e;
    if (!same_drive(a, b)) return DOS_NOT_SAME_DEVICE;
    struct stat st;
    if (a.is_root || b.is_root) return DOS_ACCESS_DENIED;
    if (!a.found || lstat(a.host.c_str(), &st) != 0) return missing_error(a);
    std::string target = b.host;
    if (b.found) {
        // The new name is taken, unless it names the entry itself (a change
        // of case, or its own 8.3 name): then the name is taken as typed.
        struct stat other;
        // The new name must resolve to the same inode in the same folder, or the rename is
        // refused.
        if (lstat(b.host.c_str(), &other) != 0 || other.st_dev != st.st_dev || other.st_ino != st.st_ino ||
            b.parent != a.parent)
            return DOS_ACCESS_DENIED;
        size_t sep = std::string_view(new_path).find_last_of("\\/");
        // The typed last name is what follows the last separator, or a drive prefix like "C:".
        // Example: renaming readme.txt to "C:\DIR\README.TXT" keeps README.TXT as typed.
        std::string typed(new_path.substr(sep == std::string_view::npos ? (new_path.size() >= 2 && new_path[1] == ':' ? 2 : 0) : sep + 1));
        // Spelled exactly as stored already: nothing to do.
        if (typed.empty() || typed == a.last) return 0;
        target = join_host(b.parent, typed);
        // Refused if the typed spelling names some other entry.
        if (target != a.host && lstat(target.c_str(), &other) == 0 &&
            (other.st_dev != st.st_dev || other.st_ino != st.st_ino))
            return DOS_ACCESS_DENIED;
    }
    const size_t slash = target.rfind('/');
    // A target directly under the host root has "/" as its parent.
    const std::string new_parent = slash == 0 ? "/" : target.substr(0, slash);
    const std::string new_name = target.substr(slash + 1);
    const bool old_current = table_current(a.parent);
    // Both table states are taken before the rename changes the folders.
    const bool new_current = new_parent == a.parent ? old_current : table_current(new_parent);
    // RENAME_NOREPLACE means an entry that appears at the target meanwhile is never overwritten.
    if (renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL || target == a.host) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
        // A file system without RENAME_NOREPLACE, or a directory into
        // itself: tell them apart.
        std::string prefix = a.host + "/";
        // Moving a folder into its own subtree is refused.
        if (target.compare(0, prefix.size(), prefix) == 0) return DOS_ACCESS_DENIED;
        // Without RENAME_NOREPLACE an existing target is refused by this check before the plain
        // rename.
        if (lstat(target.c_str(), &st) == 0) return DOS_ACCESS_DENIED;
        if (rename(a.host.c_str(), target.c_str()) != 0) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    }
    // Within one folder a single update carries both the old and the new name.
    if (new_parent == a.parent) {
        table_changed_by_us(a.parent, old_current, &a.last, &new_name);
    } else {
        table_changed_by_us(a.parent, old_current, &a.last, nullptr);
        table_changed_by_us(new_parent, new_current, nullptr, &new_name);
    }
    return 0;
}

int dos_get_attr(std::string_view path, uint8_t& attr) {
    DosEntry e;
    if (int err = dos_stat(path, e); err != 0) return err;
    attr = e.attr;
    return 0;
}

int dos_set_attr(std::string_view path, uint8_t attr) {
    Resolved r;
    if (int e = resolve_for_write(path, r); e != 0) return e;
    if (!r.found) return missing_error(r);
    // The entry is pinned first: what changes is what was examined.
    const int fd = open(r.host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? missing_error(r) : errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    struct stat lst;
    if (fstat(fd, &lst) != 0) {
        close(fd);
        return missing_error(r);
    }
    // Only these four bits are passed on or compared; others in attr do not count.
    const uint8_t settable = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;
    if (S_ISLNK(lst.st_mode)) {
        close(fd);
        // A link is never changed through its target.
        uint8_t now = 0;
        // A link only accepts a request that leaves its settable bits as they already are.
        if (int e = dos_get_attr(path, now); e != 0) return e;
        return (now & settable) == (attr & settable) ? 0 : DOS_ACCESS_DENIED;
    }
    // Changes go through the pinned descriptor, so a name swapped meanwhile is not touched.
    const int result = set_attr_fd(fd, r.last, lst, attr);
    close(fd);
    return result;
}

int dos_get_file_time(std::string_view path, uint16_t& date, uint16_t& time) {
    DosEntry e;
    if (int err = dos_stat(path, e); err != 0) return err;
    date = e.date;
    time = e.time;
    return 0;
}

int dos_set_file_time(std::string_view path, uint16_t date, uint16_t time) {
    Resolved r;
    if (int e = resolve_for_write(path, r); e != 0) return e;
    if (!r.found) return missing_error(r);
    timespec ts[2];
    // UTIME_OMIT leaves the access time; only the modification time changes.
    ts[0].tv_nsec = UTIME_OMIT;
    ts[0].tv_sec = 0;
    // Whole seconds from dos_unpack_time for the packed date and time.
    ts[1].tv_sec = time_t(dos_unpack_time(date, time));
    ts[1].tv_nsec = 0;
    // AT_SYMLINK_NOFOLLOW sets a link's own time rather than its target's.
    if (utimensat(AT_FDCWD, r.host.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0)
        return errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    return 0;
}

int dos_read_link(std::string_view path, std::string& target) {
    Resolved r;
    if (int e = resolve(path, r); e != 0) return e;
    if (!r.found) return missing_error(r);
    char buf[PATH_MAX];
    // readlink writes no terminator, so n alone gives the length.
    ssize_t n = readlink(r.host.c_str(), buf, sizeof buf);
    // EINVAL means the entry is not a link, which is reported as access denied.
    if (n < 0) return errno == EINVAL ? DOS_ACCESS_DENIED : errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    target.assign(buf, size_t(n));
    return 0;
}

int dos_make_link(std::string_view target, std::string_view path) {
    Resolved r;
    if (int e = resolve_for_write(path, r); e != 0) return e;
    if (r.is_root || r.found) return DOS_ACCESS_DENIED;
    const bool current = r.parent_current || table_current(r.parent);
    // The target text is stored exactly as given, without resolving it.
    if (symlink(std::string(target).c_str(), r.host.c_str()) != 0)
        return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    table_changed_by_us(r.parent, current, nullptr, &r.last);
    return 0;
}

// ---------------------------------------------------------------------------
// Free space.

int dos_disk_free(char letter, DosDiskFree& out) {
    int status = dos_drive_status(letter);
    // Status 3 is reported as an invalid drive, any other nonzero status as not ready.
    if (status == 3) return DOS_INVALID_DRIVE;
    if (status != 0) return DOS_NOT_READY;
    DosDrive d = dos_drive_info(letter);
    struct statvfs vs;
    if (statvfs(d.root.c_str(), &vs) != 0) return errno_to_dos(errno, DOS_NOT_READY);
    // The fragment size is used when the file system gives one, else the block size.
    uint64_t block = vs.f_frsize != 0 ? uint64_t(vs.f_frsize) : uint64_t(vs.f_bsize);
    out.bytes_per_sector = 512;
    // Example: 4096-byte blocks give 8 sectors per cluster; blocks under 512 bytes give 1.
    out.sectors_per_cluster = block >= 512 ? block / 512 : 1;
    // Counts in clusters of sectors_per_cluster * 512 bytes.
    uint64_t cluster = out.sectors_per_cluster * 512;
    out.total_clusters = uint64_t(vs.f_blocks) * block / cluster;
    // f_bavail counts only the space available to unprivileged users.
    out.free_clusters = uint64_t(vs.f_bavail) * block / cluster;
    return 0;
}
