// Directories by descriptor: the services the tree commands and the copy
// engine work through. Every entry is reached relative to the descriptor of
// the directory holding it and never through a link.
#include "dos/dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "dos/dos_internal.h"
#include "dos/in_flight.h"
#include "dos/leftovers.h"

using namespace dosi;

namespace {

// The extended attribute that holds the H/S/A bits as text. write_hsa and dos_file_set_attr write
// it as "0x" hex, and dos_file_stored_hsa reads it back with strtoul base 0.
constexpr const char* DOSATTRIB = "user.DOSATTRIB";
// Only these three bits are ever stored. READONLY comes from the owner's write bit and DIRECTORY
// from the file type, so neither is kept in the attribute. Worked value: 0x02|0x04|0x20 = 0x26.
constexpr uint8_t HSA = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE;

// FIFOs, sockets and devices all become DosKind::other, which the copy and listing code treat as
// neither file, directory nor link.
DosKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return DosKind::file;
    if (S_ISDIR(mode)) return DosKind::directory;
    if (S_ISLNK(mode)) return DosKind::link;
    return DosKind::other;
}

// size is 0 for anything but a regular file. own_size keeps the raw st_size of any kind, such as a
// link's target length, and is clamped at 0. allocated counts st_blocks in their fixed 512-byte
// unit, so 8 blocks give 4096. mode drops the type bits, and mtime keeps only whole seconds.
void fill_stat(const struct stat& st, DosStat& out) {
    out.dev = uint64_t(st.st_dev);
    out.ino = uint64_t(st.st_ino);
    out.mode = uint32_t(st.st_mode & 07777);
    out.kind = kind_of(st.st_mode);
    out.size = out.kind == DosKind::file ? uint64_t(st.st_size) : 0;
    out.own_size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    out.allocated = st.st_blocks > 0 ? uint64_t(st.st_blocks) * 512 : 0;
    out.mtime = int64_t(st.st_mtim.tv_sec);
}

// The path through which an open descriptor names its own inode.
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Opens a directory for reading its names; one that may be searched but not
// read is still good for making and removing names in it, never for a
// listing (dos_dir_list refuses it).
int open_dir(int at, const char* path, int extra) {
    // The first try gives a descriptor whose names can be read. The O_PATH fallback is taken only
    // on EACCES and serves only as an at-directory. extra is O_NOFOLLOW when a link in the last
    // component must fail with ELOOP.
    int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra);
    if (fd < 0 && errno == EACCES) fd = openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC | extra);
    return fd;
}

// A directory that could not be opened: a link or something else in its
// place is no directory to go into.
int dir_open_error(int e) {
    // ELOOP means O_NOFOLLOW met a link, and ENOTDIR means O_DIRECTORY met a non-directory. Both
    // read as path not found, like a missing name. Other errno values go through errno_to_dos with
    // the same fallback.
    if (e == ELOOP || e == ENOTDIR || e == ENOENT) return DOS_PATH_NOT_FOUND;
    return errno_to_dos(e, DOS_PATH_NOT_FOUND);
}

// Writes the H/S/A bits into the entry named by path (the defaults are kept
// as no stored attribute at all). 0, or the DOS error.
int write_hsa(const std::string& path, std::string_view name, bool is_dir, uint8_t hsa) {
    // The value is fetched only to learn whether one is stored; its text is never looked at.
    char buf[64];
    const ssize_t n = getxattr(path.c_str(), DOSATTRIB, buf, sizeof buf - 1);
    // 0 bytes, ENODATA and a file system without extended attributes all count as nothing stored.
    const bool present = n > 0;
    // default_hsa gives the bits an entry shows with no attribute stored. Matching it means the
    // attribute should be absent.
    const bool plain = hsa == default_hsa(name, is_dir);
    // Nothing stored and nothing to store makes no writing call, so default bits succeed even
    // where extended attributes are refused.
    if (!present && plain) return 0;
    if (present && plain) {
        // ENODATA means the attribute was already gone by the time of the removal, which is the
        // wanted end state.
        if (removexattr(path.c_str(), DOSATTRIB) == 0 || errno == ENODATA) return 0;
    } else {
        char text[16];
        // For example, hidden|archive = 0x22 becomes "0x22". len is 4, so no terminating NUL is
        // stored.
        const int len = snprintf(text, sizeof text, "0x%x", unsigned(hsa));
        if (setxattr(path.c_str(), DOSATTRIB, text, size_t(len), 0) == 0) return 0;
    }
    // A read-only mount reports write-protected. Every other refusal, such as EPERM or ENOTSUP,
    // reports access denied, as dos_set_attr documents for hosts that refuse extended attributes.
    return errno == EROFS ? DOS_WRITE_PROTECTED : DOS_ACCESS_DENIED;
}

// The buffer of the read/write copy, made on first use.
std::vector<char>& copy_buffer() {
    // Allocated on the first fallback copy only, so runs that copy in the kernel never hold it. It
    // then lives to the end of the program and is shared by every call.
    static std::vector<char> buffer;
    if (buffer.empty()) buffer.resize(1u << 20);
    return buffer;
}

}  // namespace

namespace dosi {

// R and H/S/A of the entry open as fd (an O_PATH descriptor is enough), in
// the order an ordinary owner can do them both ways.
int set_attr_fd(int fd, std::string_view name, const struct stat& st, uint8_t attr) {
    // chmod and the xattr calls go through the /proc path because the f-variants refuse an O_PATH
    // descriptor with EBADF.
    const std::string path = proc_path(fd);
    const mode_t mode = st.st_mode & 07777;
    const bool read_only = (attr & DOS_ATTR_READONLY) != 0;
    // Setting R clears every write bit; clearing R adds only the owner's. Examples: 0664 with R
    // gives 0444, and 0444 without R gives 0644.
    const mode_t want = read_only ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    int mode_error = 0;
    // The lambda records its error instead of returning, so the H/S/A step still runs. An
    // unchanged mode costs no call.
    auto change_mode = [&] {
        if (want != mode && chmod(path.c_str(), want) != 0)
            mode_error = errno == EROFS ? DOS_WRITE_PROTECTED : DOS_ACCESS_DENIED;
    };
    if (!read_only) change_mode();   // the write bit back first: the stored bits need it
    const int hsa_error = write_hsa(path, name, S_ISDIR(st.st_mode), uint8_t(attr & HSA));
    if (read_only) change_mode();    // the stored bits written while still allowed
    // The mode error wins when both steps fail; 0 only when both succeeded.
    return mode_error != 0 ? mode_error : hsa_error;
}

}  // namespace dosi

// ---------------------------------------------------------------------------
// DosDir and DosFile.

DosDir::~DosDir() { close(); }

// The moved-from object gets fd_ -1, so exactly one DosDir closes the descriptor.
DosDir::DosDir(DosDir&& other) noexcept
    : fd_(other.fd_), host_(std::move(other.host_)), read_only_(other.read_only_) {
    other.fd_ = -1;
}

// Without the self-move check, close() would close the very descriptor being kept.
DosDir& DosDir::operator=(DosDir&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        host_ = std::move(other.host_);
        read_only_ = other.read_only_;
        other.fd_ = -1;
    }
    return *this;
}

// close errors are ignored. fd_ -1 makes any further call do nothing.
void DosDir::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Takes ownership of fd and closes whatever descriptor was held before.
void DosDir::adopt(int fd, std::string host, bool read_only) {
    close();
    fd_ = fd;
    host_ = std::move(host);
    read_only_ = read_only;
}

// The lock descriptor from keep_lock is closed here too. It ends the lock, and for an unnamed
// temporary file it is the last descriptor.
DosFile::~DosFile() {
    if (fd_ >= 0) ::close(fd_);
    if (lock_ >= 0) ::close(lock_);
}

// Both descriptors move, and the source is left holding neither.
DosFile::DosFile(DosFile&& other) noexcept
    : fd_(other.fd_), lock_(other.lock_), host_(std::move(other.host_)) {
    other.fd_ = -1;
    other.lock_ = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        if (lock_ >= 0) ::close(lock_);
        fd_ = other.fd_;
        lock_ = other.lock_;
        host_ = std::move(other.host_);
        other.fd_ = -1;
        other.lock_ = -1;
    }
    return *this;
}

// Closes only the data descriptor so that late write errors, such as those a network file system
// gives at close, are reported. lock_ stays open until the destructor or adopt. errno is saved at
// once, and fd_ is forgotten even on failure because a failed close must not be retried.
int DosFile::close() {
    if (fd_ < 0) return 0;
    const int rc = ::close(fd_);
    const int err = errno;
    fd_ = -1;
    return rc == 0 ? 0 : errno_to_dos(err, DOS_WRITE_FAULT);
}

// Drops any lock of the earlier file, so keep_lock has to come after adopt, as in
// dos_temp_create_at.
void DosFile::adopt(int fd, std::string host) {
    if (fd_ >= 0) ::close(fd_);
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
    fd_ = fd;
    host_ = std::move(host);
}
// Closes the descriptor kept before, then keeps fd for the lock.
void DosFile::keep_lock(int fd) {
    if (lock_ >= 0) ::close(lock_);
    lock_ = fd;
}

// ---------------------------------------------------------------------------
// Opening and examining directories.

int dos_dir_open(std::string_view path, DosDir& dir, bool follow_last) {
    // Closed first so that every failure below leaves dir closed rather than holding an earlier
    // directory.
    dir.close();
    Resolved r;
    if (int e = resolve(path, r); e != 0) return e;
    // found is false when the last component does not exist (resolve then takes it as typed). An
    // injected vanish fault counts the same way.
    if (!r.found || fault_vanished(r.host)) return DOS_PATH_NOT_FOUND;
    const int fd = open_dir(AT_FDCWD, r.host.c_str(), follow_last ? 0 : O_NOFOLLOW);
    if (fd < 0) return dir_open_error(errno);
    // The drive map decides when resolve gave a drive letter. A path with drive 0 is marked only
    // by the test on the descriptor itself.
    const bool read_only = (r.drive != 0 && drive_read_only(r.drive)) || fd_in_read_only_drive(fd);
    dir.adopt(fd, r.host, read_only);
    return 0;
}

int dos_dir_open_parent(std::string_view path, DosDir& parent, std::string& name) {
    parent.close();
    Resolved r;
    if (int e = resolve(path, r); e != 0) return e;
    // A root has no entry in a parent to hand back.
    if (r.is_root || r.parent.empty()) return DOS_PATH_NOT_FOUND;
    if (fault_vanished(r.parent)) return DOS_PATH_NOT_FOUND;
    // The parent is opened following links; only the final name is later handled relative to it.
    const int fd = open_dir(AT_FDCWD, r.parent.c_str(), 0);
    if (fd < 0) return dir_open_error(errno);
    const bool read_only = (r.drive != 0 && drive_read_only(r.drive)) || fd_in_read_only_drive(fd);
    parent.adopt(fd, r.parent, read_only);
    name = r.last;
    return 0;
}

int dos_dir_open_at(const DosDir& parent, const std::string& name, DosDir& dir) {
    dir.close();
    if (!parent.is_open()) return DOS_INVALID_HANDLE;
    if (faults_set()) {
        // The swap fault runs before the open, so the walk meets the planted link. O_NOFOLLOW
        // below then refuses it with ELOOP, which dir_open_error turns into path not found.
        fault_swap(parent.fd(), parent.host(), name);
        if (fault_vanished(join_host(parent.host(), name))) return DOS_PATH_NOT_FOUND;
    }
    const int fd = open_dir(parent.fd(), name.c_str(), O_NOFOLLOW);
    if (fd < 0) return dir_open_error(errno);
    // The read-only flag is inherited from the parent rather than tested again.
    dir.adopt(fd, join_host(parent.host(), name), parent.read_only());
    return 0;
}

// What statx found, as much of a stat as the callers read: AT_STATX_DONT_SYNC
// takes what the client holds (on a network file system the answer to the
// lookup or open just made) instead of asking the server again.
static bool statx_as_stat(int dir_fd, const char* name, int flags, struct stat& st) {
    struct statx sx;
    if (statx(dir_fd, name, flags | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &sx) != 0) return false;
    // Zeroed so that fields statx was not asked to fill, such as owner and the other times, read
    // as 0.
    st = {};
    // The device is rebuilt from its split major and minor numbers so it compares equal with
    // st_dev from fstat.
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_size = off_t(sx.stx_size);
    st.st_blocks = blkcnt_t(sx.stx_blocks);
    st.st_mtim.tv_sec = sx.stx_mtime.tv_sec;
    st.st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
    return true;
}

// What the entry name of parent is now, as the host knows it: the name is
// looked up afresh and the attributes that came with the answer are taken
// without asking for them again (one request fewer on a network).
static bool identity_at(const DosDir& parent, const std::string& name, struct stat& st) {
    // AT_SYMLINK_NOFOLLOW: a link at name describes itself, not its target.
    return statx_as_stat(parent.fd(), name.c_str(), AT_SYMLINK_NOFOLLOW, st);
}

// Opens the subdirectory before the walk reaches it and records its identity from an fstat of the
// open descriptor. The outcome goes to ahead.result and is also returned. dos_dir_open_at_from
// checks that identity later and uses this work only if it still matches. No fault hooks run here.
int dos_dir_open_ahead(const DosDir& parent, const std::string& name, bool with_listing,
                       DosDirAhead& ahead) {
    ahead.dir.close();
    ahead.listing = nullptr;
    if (!parent.is_open()) return ahead.result = DOS_INVALID_HANDLE;
    const int fd = open_dir(parent.fd(), name.c_str(), O_NOFOLLOW);
    if (fd < 0) return ahead.result = dir_open_error(errno);
    struct stat s;
    if (fstat(fd, &s) != 0) {
        ahead.result = errno_to_dos(errno, DOS_PATH_NOT_FOUND);
        close(fd);
        return ahead.result;
    }
    fill_stat(s, ahead.st);
    // The listing read here is checked once more by dos_dir_list_from before it is used.
    if (with_listing) ahead.listing = read_table_ahead(fd, s);
    ahead.dir.adopt(fd, join_host(parent.host(), name), parent.read_only());
    return ahead.result = 0;
}

void dos_look_at(const DosDir& parent, const std::string& name, DosLook& look) {
    struct stat s;
    // When done is false the other fields keep their old values. For example, 1 s and 5 ns give
    // mtime_ns 1000000005.
    look.done = parent.is_open() && identity_at(parent, name, s);
    if (!look.done) return;
    fill_stat(s, look.st);
    look.mtime_ns = int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    look.size = int64_t(s.st_size);
    look.nlink = uint64_t(s.st_nlink);
}

// Takes the directory opened ahead only when the name is still a directory with the same identity
// that the ahead open saw. That state is passed as now, taken from look, or looked at here.
// Otherwise the ahead listing is dropped and the directory is opened afresh through
// dos_dir_open_at. The looked_* values let dos_dir_list_from do without an fstat.
int dos_dir_open_at_from(const DosDir& parent, const std::string& name, DosDirAhead& ahead,
                         const DosStat* now, DosDir& dir, const DosLook* look) {
    DosLook here;
    ahead.looked = false;
    // A look is made only without a caller's state and after a successful ahead open; a failed
    // ahead open reopens in any case.
    if (now == nullptr && ahead.result == 0) {
        if (look == nullptr || !look->done) {
            dos_look_at(parent, name, here);
            look = &here;
        }
        if (look->done) {
            now = &look->st;
            ahead.looked = true;
            ahead.looked_mtime_ns = look->mtime_ns;
            ahead.looked_size = look->size;
            ahead.looked_nlink = look->nlink;
        }
    }
    // Any fault set forces the fresh open, so that swap and vanish faults in dos_dir_open_at take
    // effect.
    if (ahead.result != 0 || faults_set() || now == nullptr || now->kind != DosKind::directory ||
        !same_file(*now, ahead.st)) {
        ahead.listing = nullptr;
        return dos_dir_open_at(parent, name, dir);
    }
    dir = std::move(ahead.dir);
    // -1 is neither 0 nor a DOS code. A second call with the same ahead therefore reopens instead
    // of taking the moved-out, closed dir.
    ahead.result = -1;
    return 0;
}

int dos_dir_stat(const DosDir& dir, DosStat& st) {
    struct stat s;
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (fstat(dir.fd(), &s) != 0) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    fill_stat(s, st);
    return 0;
}

int dos_dir_attr(const DosDir& dir, uint8_t& attr) {
    struct stat s;
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (fstat(dir.fd(), &s) != 0) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    // The last component of the host path feeds the default bits; "/home/u/.cache" gives ".cache".
    // Stored bits are read through /proc, so an O_PATH descriptor works.
    const size_t slash = dir.host().rfind('/');
    const std::string name = slash == std::string::npos ? dir.host() : dir.host().substr(slash + 1);
    attr = entry_attr_from(name, s, false, stored_hsa(proc_path(dir.fd())));
    return 0;
}

bool dos_dir_within(const DosDir& a, const DosDir& b) {
    struct stat s;
    if (!a.is_open() || !b.is_open() || fstat(b.fd(), &s) != 0) return false;
    // fd_within gets a's descriptor and b's device and inode. The answer is false when either is
    // closed or b cannot be examined.
    return fd_within(a.fd(), TableKey{s.st_dev, s.st_ino});
}

bool dos_dir_is_fs_root(const DosDir& dir) {
    struct stat self, up;
    if (!dir.is_open() || fstat(dir.fd(), &self) != 0 ||
        fstatat(dir.fd(), "..", &up, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // A different device for ".." marks a mount point. A ".." with the directory's own inode marks
    // the host root.
    return self.st_dev != up.st_dev || self.st_ino == up.st_ino;   // the host's own root too
}

int dos_dir_free_bytes(const DosDir& dir, uint64_t& bytes) {
    struct statfs fs;
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (fstatfs(dir.fd(), &fs) != 0) return errno_to_dos(errno, DOS_NOT_READY);
    // f_bavail is counted in f_frsize units; f_bsize is used when f_frsize is reported as 0. For
    // example, 1000 blocks of 4096 give 4096000 bytes.
    const uint64_t block = fs.f_frsize != 0 ? uint64_t(fs.f_frsize) : uint64_t(fs.f_bsize);
    bytes = uint64_t(fs.f_bavail) * block;
    return 0;
}

int dos_stat_at(const DosDir& dir, const std::string& name, DosStat& st) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    struct stat s;
    // A link is described itself. ENOENT is named explicitly so a missing name always gives
    // DOS_FILE_NOT_FOUND.
    if (fstatat(dir.fd(), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? DOS_FILE_NOT_FOUND : errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    fill_stat(s, st);
    return 0;
}

int dos_stat_target_at(const DosDir& dir, const std::string& name, DosStat& st) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    struct stat s;
    // Follows links, so the target is described; a dangling link fails.
    if (fstatat(dir.fd(), name.c_str(), &s, 0) != 0) return errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    fill_stat(s, st);
    return 0;
}

uint8_t dos_attr_at(const DosDir& dir, const std::string& name, const DosStat& st, bool with_hsa) {
    // A link never shows R or stored bits, only the defaults for its name.
    const bool link = st.kind == DosKind::link;
    uint8_t a = st.kind == DosKind::directory ? DOS_ATTR_DIRECTORY : 0;
    if (!link && (st.mode & S_IWUSR) == 0) a |= DOS_ATTR_READONLY;
    // with_hsa false spares one xattr read per entry and takes the defaults. A stored value of -1
    // means nothing is stored.
    const int stored = with_hsa && !link ? stored_hsa_at(dir.fd(), dir.host(), name) : -1;
    const uint8_t hsa = stored >= 0 ? uint8_t(stored) : default_hsa(name, st.kind == DosKind::directory);
    return uint8_t(a | hsa);
}

int dos_set_attr_at(const DosDir& dir, const std::string& name, uint8_t attr) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (dir.read_only()) return DOS_WRITE_PROTECTED;
    // O_PATH|O_NOFOLLOW opens a link itself, so fstat can refuse it instead of changing its
    // target. No read permission is needed.
    const int fd = openat(dir.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    struct stat st;
    int result = 0;
    if (fstat(fd, &st) != 0)
        result = errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    else if (S_ISLNK(st.st_mode))
        result = DOS_ACCESS_DENIED;   // a link is never changed through its target
    else
        result = set_attr_fd(fd, name, st, attr);
    close(fd);
    return result;
}

int dos_dir_set_attr(const DosDir& dir, uint8_t attr) {
    struct stat st;
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (dir.read_only()) return DOS_WRITE_PROTECTED;
    if (fstat(dir.fd(), &st) != 0) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    const size_t slash = dir.host().rfind('/');
    // The name is taken from the host path as in dos_dir_attr and serves only default_hsa.
    const std::string name = slash == std::string::npos ? dir.host() : dir.host().substr(slash + 1);
    return set_attr_fd(dir.fd(), name, st, attr);
}

int dos_dir_make_writable(const DosDir& dir) {
    struct stat st;
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (fstat(dir.fd(), &st) != 0) return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    // Write-protection is reported only when a change is actually needed; an already writable
    // directory succeeds even on a read-only drive.
    if ((st.st_mode & S_IWUSR) != 0) return 0;
    if (dir.read_only()) return DOS_WRITE_PROTECTED;
    if (chmod(proc_path(dir.fd()).c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return errno == EROFS ? DOS_WRITE_PROTECTED : DOS_ACCESS_DENIED;
    return 0;
}

// ---------------------------------------------------------------------------
// Names.

int dos_unlink_at(const DosDir& dir, const std::string& name) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (dir.read_only()) return DOS_WRITE_PROTECTED;
    if (faults_set() && fault_vanished(join_host(dir.host(), name))) return DOS_FILE_NOT_FOUND;
    // The extra fstatat is made only while some handle is open.
    if (any_handle_open()) {
        // As on DOS a file this program holds open stays.
        struct stat st;
        if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) &&
            handle_open_on(st.st_dev, st.st_ino))
            return DOS_ACCESS_DENIED;
    }
    // Flags 0 refuse a directory with EISDIR, reported as access denied the way DOS answers a
    // delete of a directory.
    if (unlinkat(dir.fd(), name.c_str(), 0) == 0) return 0;
    return errno == EISDIR ? DOS_ACCESS_DENIED : errno_to_dos(errno, DOS_FILE_NOT_FOUND);
}

int dos_rmdir_at(const DosDir& dir, const std::string& name) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (dir.read_only()) return DOS_WRITE_PROTECTED;
    // Refused before trying: removing a directory that is any drive's current one gives
    // DOS_CURRENT_DIRECTORY, as in the header.
    if (is_current_dir_of_a_drive(join_host(dir.host(), name))) return DOS_CURRENT_DIRECTORY;
    if (unlinkat(dir.fd(), name.c_str(), AT_REMOVEDIR) == 0) return 0;
    return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
}

int dos_mkdir_at(const DosDir& dir, const std::string& name) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (dir.read_only()) return DOS_WRITE_PROTECTED;
    // 0777 is narrowed by the process umask.
    if (mkdirat(dir.fd(), name.c_str(), 0777) == 0) return 0;
    return errno == EEXIST ? DOS_FILE_EXISTS : errno_to_dos(errno, DOS_PATH_NOT_FOUND);
}

int dos_rename_at(const DosDir& from, const std::string& name, const DosDir& to,
                  const std::string& new_name, bool replace) {
    if (!from.is_open() || !to.is_open()) return DOS_INVALID_HANDLE;
    if (from.read_only() || to.read_only()) return DOS_WRITE_PROTECTED;
    if (replace) {
        // With replace, an existing new_name is overwritten.
        if (renameat(from.fd(), name.c_str(), to.fd(), new_name.c_str()) == 0) return 0;
        return errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    }
    // RENAME_NOREPLACE fails with EEXIST when the name is taken, checked in the same step as the
    // rename. EINVAL means the file system lacks the flag.
    if (renameat2(from.fd(), name.c_str(), to.fd(), new_name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return DOS_FILE_EXISTS;
    if (errno != EINVAL) return errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    // A file system without the no-replace rename: link and unlink keep a
    // taken name just as safe for files.
    if (linkat(from.fd(), name.c_str(), to.fd(), new_name.c_str(), 0) == 0) {
        // After the link exists, the old name is removed. If that fails, the new name is taken
        // away again so the entry keeps one name, and the first unlink's error is reported.
        if (unlinkat(from.fd(), name.c_str(), 0) != 0) {
            const int e = errno;
            if (unlinkat(to.fd(), new_name.c_str(), 0) != 0) {
                // Both names stay; the data are not lost.
            }
            return errno_to_dos(e, DOS_ACCESS_DENIED);
        }
        return 0;
    }
    return errno == EEXIST ? DOS_FILE_EXISTS : errno_to_dos(errno, DOS_ACCESS_DENIED);
}

int dos_read_link_at(const DosDir& dir, const std::string& name, std::string& target) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    char buf[4096];
    // The text is not NUL-terminated; n gives its length. EINVAL means name is not a link,
    // reported as access denied.
    const ssize_t n = readlinkat(dir.fd(), name.c_str(), buf, sizeof buf);
    if (n < 0) return errno == EINVAL ? DOS_ACCESS_DENIED : errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    target.assign(buf, size_t(n));
    return 0;
}

int dos_make_link_at(const std::string& target, const DosDir& dir, const std::string& name) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (dir.read_only()) return DOS_WRITE_PROTECTED;
    // The target text is stored exactly as given, not resolved.
    if (symlinkat(target.c_str(), dir.fd(), name.c_str()) == 0) return 0;
    return errno == EEXIST ? DOS_FILE_EXISTS : errno_to_dos(errno, DOS_PATH_NOT_FOUND);
}

// ---------------------------------------------------------------------------
// Listings.

size_t DosListing::size() const { return table_ ? table_->host.size() : 0; }
// No bounds check: i must be below size().
const std::string& DosListing::host(size_t i) const { return table_->host[i]; }
const std::string& DosListing::alias(size_t i) const { return table_->alias[i]; }

DosKind DosListing::kind(size_t i) const {
    // An entry marked dead reads as unknown whatever its d_type. DT_UNKNOWN also passes through as
    // unknown for file systems that do not fill d_type.
    if (table_->dead[i]) return DosKind::unknown;
    switch (table_->kind[i]) {
    case DT_REG: return DosKind::file;
    case DT_DIR: return DosKind::directory;
    case DT_LNK: return DosKind::link;
    case DT_UNKNOWN: return DosKind::unknown;
    default: return DosKind::other;
    }
}

bool DosListing::gone(size_t i) const { return table_->dead[i] != 0; }

int dos_dir_list(const DosDir& dir, DosListing& listing) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    // Opened only to search it: its names cannot be read, and a listing
    // kept from before must not stand in for them.
    if ((fcntl(dir.fd(), F_GETFL) & O_PATH) != 0) return DOS_ACCESS_DENIED;
    int error = 0;
    // A null table with error 0 still gives path not found.
    std::shared_ptr<DirTable> t = dir_table_fd(dir.fd(), error);
    if (!t) return error != 0 ? error : DOS_PATH_NOT_FOUND;
    listing.table_ = std::move(t);
    return 0;
}

int dos_dir_list_from(const DosDir& dir, DosDirAhead& ahead, DosListing& listing) {
    // Without a listing read ahead this is an ordinary listing.
    if (!ahead.listing) return dos_dir_list(dir, listing);
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    struct stat s = {};
    // With the look's values, a stat is rebuilt so dir_table_fd_ahead can compare against the
    // ahead listing without an fstat.
    if (ahead.looked) {
        s.st_dev = dev_t(ahead.st.dev);
        s.st_ino = ino_t(ahead.st.ino);
        // S_IFDIR is added because fill_stat kept only the 07777 bits.
        s.st_mode = S_IFDIR | ahead.st.mode;
        s.st_mtim.tv_sec = ahead.looked_mtime_ns / 1000000000;
        s.st_mtim.tv_nsec = ahead.looked_mtime_ns % 1000000000;
        s.st_size = off_t(ahead.looked_size);
        s.st_nlink = nlink_t(ahead.looked_nlink);
    } else if (fstat(dir.fd(), &s) != 0) {
        return errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    }
    int error = 0;
    std::shared_ptr<DirTable> t = dir_table_fd_ahead(dir.fd(), s, ahead.listing, error);
    // The ahead listing is used at most once, whatever the outcome.
    ahead.listing = nullptr;
    if (!t) return error != 0 ? error : DOS_PATH_NOT_FOUND;
    listing.table_ = std::move(t);
    return 0;
}

int dos_listing_changed(const DosDir& dir, const DosListing& listing) {
    // Negated DOS error for a closed directory or an empty listing, the same convention as
    // dos_find_changed.
    if (!dir.is_open() || !listing.table_) return -DOS_INVALID_HANDLE;
    return table_changed_fd(*listing.table_, dir.fd());
}

uint64_t dos_listing_reads() { return listings_read(); }

// ---------------------------------------------------------------------------
// Files.

int dos_file_open_at(const DosDir& dir, const std::string& name, DosFile& file, DosStat& st) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    std::string host = join_host(dir.host(), name);
    if (faults_set() && fault_vanished(host)) return DOS_FILE_NOT_FOUND;
    // Not blocking: a FIFO put in the file's place must not hang the copy.
    const int fd = openat(dir.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // ELOOP means a link stands where the file was; it is refused rather than reported missing.
    if (fd < 0) return errno == ELOOP ? DOS_ACCESS_DENIED : errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    struct stat s;
    // Only a regular file is kept. A FIFO opened without blocking is closed here.
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        close(fd);
        return DOS_ACCESS_DENIED;
    }
    fill_stat(s, st);
    file.adopt(fd, std::move(host));
    return 0;
}

int dos_file_open_examined_at(const DosDir& dir, const std::string& name, DosFile& file) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    std::string host = join_host(dir.host(), name);
    if (faults_set() && fault_vanished(host)) return DOS_FILE_NOT_FOUND;
    // No fstat and no type check here; the caller gets no DosStat from this open.
    const int fd = openat(dir.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? DOS_ACCESS_DENIED : errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    file.adopt(fd, std::move(host));
    return 0;
}

int dos_file_stored_hsa(const DosFile& file) {
    char buf[64];
    // Returns -1 for no attribute, a read error or text that is not a number. Example: "0x22"
    // gives 0x22 & 0x26 = 0x22, and "0xff" gives 0x26.
    const ssize_t n = fgetxattr(file.fd(), DOSATTRIB, buf, sizeof buf - 1);
    if (n <= 0) return -1;
    buf[n] = 0;
    char* end = nullptr;
    const unsigned long v = strtoul(buf, &end, 0);
    return end == buf ? -1 : int(v & HSA);
}

namespace {

// The descriptor's own inode as the open found it: on a network file system
// the answer to the open's lookup, without asking the server again.
bool opened_as(int fd, struct stat& s) {
    // AT_EMPTY_PATH with "" makes statx describe fd itself.
    return statx_as_stat(fd, "", AT_EMPTY_PATH, s);
}

// Reads exactly size bytes from the start of fd.
bool read_whole(int fd, std::vector<char>& data, uint64_t size) {
    // A file that ends early returns false. A size of 0 reads nothing and succeeds.
    data.resize(size_t(size));
    for (size_t got = 0; got < data.size();) {
        const ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

}  // namespace

int dos_file_read_examined_at(const DosDir& dir, const std::string& name, const DosStat& examined,
                              uint64_t limit, DosFileRead& out) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    // Only a regular file of at most limit bytes, and only with no fault set, so that fault
    // counting stays in the ordinary copy.
    if (faults_set() || examined.kind != DosKind::file || examined.size > limit) return DOS_ACCESS_DENIED;
    // Not blocking: a FIFO put in the file's place must not hang the worker.
    const int fd = openat(dir.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? DOS_ACCESS_DENIED : errno_to_dos(errno, DOS_FILE_NOT_FOUND);
    struct stat s;
    int result = 0;
    if (!opened_as(fd, s) || !S_ISREG(s.st_mode))
        result = DOS_ACCESS_DENIED;
    else {
        fill_stat(s, out.st);
        // The open must find the same file and the same size as the earlier look; otherwise its
        // contents are not taken.
        if (!same_file(out.st, examined) || out.st.size != examined.size)
            result = DOS_ACCESS_DENIED;   // another file, or one that changed, since the look
        else if (!read_whole(fd, out.data, out.st.size))
            result = DOS_READ_FAULT;
    }
    if (result == 0) {
        DosFile file;
        // Wrapping the descriptor lets dos_file_stored_hsa read through it, and its close report a
        // late read error.
        file.adopt(fd, std::string());
        out.stored_hsa = dos_file_stored_hsa(file);
        return file.close() != 0 ? DOS_READ_FAULT : 0;
    }
    close(fd);
    // Cleared so partial contents from a failed read are never handed on.
    out.data.clear();
    return result;
}

int dos_file_write(const DosFile& out, const char* data, size_t size) {
    if (!out.is_open()) return DOS_INVALID_HANDLE;
    if (faults_set()) {
        bool strikes = false;
        // A write past the fault allowance fails whole, with nothing written. Otherwise the full
        // size is counted before writing.
        const uint64_t allowed = fault_allowance(DOS_FAULT_DISK_FULL, out.host(), size, strikes);
        if (allowed < size) return DOS_DISK_FULL;
        fault_count(DOS_FAULT_DISK_FULL, out.host(), size);
    }
    for (size_t put = 0; put < size;) {
        const ssize_t w = write(out.fd(), data + put, size - put);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            const int e = errno;
            if (e == ENOSPC || e == EDQUOT || e == EFBIG) return DOS_DISK_FULL;
            return errno_to_dos(e, DOS_WRITE_FAULT);
        }
        // A write of 0 bytes for a nonzero request is taken as no space.
        if (w == 0) return DOS_DISK_FULL;
        put += size_t(w);
    }
    return 0;
}

namespace {

// Whether an unnamed file can be given a name later: through its
// descriptor's entry under /proc.
bool unnamed_files_nameable() {
    // Decided once per run by whether /proc/self/fd can be searched.
    static const bool proc = access("/proc/self/fd", X_OK) == 0;
    return proc;
}

// A file without a name in the folder, locked, or -1 where the file system
// (or an injected fault) refuses such files.
int create_unnamed(const DosDir& dir) {
    if (!unnamed_files_nameable() || (faults_set() && fault_refuses_unnamed(dir.host()))) return -1;
    // O_TMPFILE on "." makes a file in the directory with no name. Hosts without it fail, and the
    // caller falls back to a named file.
    const int fd = openat(dir.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const int e = leftover_lock(fd);
    // ENOLCK, EOPNOTSUPP and EINVAL mean locking is unavailable here; the file is then kept
    // unlocked.
    if (e != 0 && e != ENOLCK && e != EOPNOTSUPP && e != EINVAL) {
        close(fd);   // nobody else can hold it; without a lock it is no use
        return -1;
    }
    return fd;
}

}  // namespace

int dos_temp_create_at(const DosDir& dir, const std::string& for_name, bool unnamed, DosFile& file,
                       std::string& name) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    if (dir.read_only()) return DOS_WRITE_PROTECTED;
    name.clear();
    // name stays empty for an unnamed file. A named leftover file's name is returned in name.
    int fd = unnamed ? create_unnamed(dir) : -1;
    if (fd < 0) {
        fd = leftover_create_file(dir.fd(), name);
        // EEXIST from the leftover creation reports access denied.
        if (fd < 0) return errno == EEXIST ? DOS_ACCESS_DENIED : errno_to_dos(errno, DOS_PATH_NOT_FOUND);
    }
    // The duplicate keeps the lock (and the unnamed file) after the data's
    // descriptor is closed and its late errors are seen.
    const int keeper = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (keeper < 0) {
        const int e = errno;
        // A named file is removed again so a failure leaves nothing behind.
        if (!name.empty()) unlinkat(dir.fd(), name.c_str(), 0);
        close(fd);
        return errno_to_dos(e, DOS_TOO_MANY_FILES);
    }
    // The host recorded is the final name for_name, so fault matching applies to the target path.
    file.adopt(fd, join_host(dir.host(), for_name));
    file.keep_lock(keeper);
    return 0;
}

int dos_temp_name_at(const DosDir& dir, const DosFile& file, std::string& name) {
    // An already named file needs nothing.
    if (!name.empty()) return 0;
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    // The lock descriptor is preferred because the data descriptor may already be closed.
    const int fd = file.lock_fd() >= 0 ? file.lock_fd() : file.fd();
    if (fd < 0) return DOS_INVALID_HANDLE;
    const std::string self = proc_path(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = leftover_new_file_name();
        // Linking the /proc path with AT_SYMLINK_FOLLOW gives the unnamed inode a directory entry.
        // Up to 100 fresh names are tried on EEXIST; any other error stops.
        if (linkat(AT_FDCWD, self.c_str(), dir.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) break;
    }
    const int e = errno;
    name.clear();
    return errno_to_dos(e, DOS_ACCESS_DENIED);
}

int dos_temp_remove_at(const DosDir& dir, const std::string& name) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    // Only names leftover_file_name recognises may be removed; any other name is refused with
    // access denied.
    if (!leftover_file_name(name)) return DOS_ACCESS_DENIED;
    if (unlinkat(dir.fd(), name.c_str(), 0) == 0) return 0;
    return errno_to_dos(errno, DOS_FILE_NOT_FOUND);
}

// Always false while a fault is set; otherwise dos_dir_in_flight decides.
bool dos_dir_writes_behind(const DosDir& dir) { return !faults_set() && dos_dir_in_flight(dir); }

std::string dos_temp_name() { return leftover_new_file_name(); }

bool dos_is_temp_name(std::string_view name) { return leftover_file_name(name); }

int dos_sweep_leftovers(const DosDir& dir) {
    if (!dir.is_open()) return DOS_INVALID_HANDLE;
    // A read-only directory is left alone and counts as success.
    if (dir.read_only()) return 0;
    return leftovers_sweep(dir.fd());
}

int dos_file_copy(const DosFile& in, const DosFile& out, uint64_t count, uint64_t& done) {
    done = 0;
    if (!in.is_open() || !out.is_open()) return DOS_INVALID_HANDLE;
    if (count == 0) return 0;
    // One step copies at most 1 GiB (1 << 30). done reports what this call moved, so the caller
    // loops until count is reached.
    uint64_t want = std::min<uint64_t>(count, 1u << 30);
    bool read_strikes = false, write_strikes = false;
    const bool faulty = faults_set();
    if (faulty) {
        bool stalls = false;
        want = fault_allowance(DOS_FAULT_STALL, in.host(), want, stalls);
        // An allowance of 0 with stalls set blocks here for good.
        while (want == 0 && stalls)
            pause();   // the program is stopped here from outside
        // Each allowance can only shrink want. At 0 the answer is a read fault when that fault
        // struck, else disk full.
        want = fault_allowance(DOS_FAULT_READ_ERROR, in.host(), want, read_strikes);
        want = fault_allowance(DOS_FAULT_DISK_FULL, out.host(), want, write_strikes);
        if (want == 0) return read_strikes ? DOS_READ_FAULT : DOS_DISK_FULL;
    }
    ssize_t n = -1;
    for (;;) {
        // Null offsets use, and advance, both descriptors' own file positions.
        n = copy_file_range(in.fd(), nullptr, out.fd(), nullptr, size_t(want), 0);
        if (n >= 0 || errno != EINTR) break;
    }
    if (n < 0) {
        const int e = errno;
        if (e == ENOSPC || e == EDQUOT || e == EFBIG) return DOS_DISK_FULL;
        // These errno values mean the kernel cannot copy between this pair, so the buffer path is
        // used. EIO counts as a read fault.
        if (e != EXDEV && e != EINVAL && e != ENOSYS && e != EOPNOTSUPP && e != EBADF &&
            e != EPERM && e != ETXTBSY)
            return e == EIO ? DOS_READ_FAULT : errno_to_dos(e, DOS_WRITE_FAULT);
        // The two files cannot be copied in the kernel: through the buffer.
        std::vector<char>& buffer = copy_buffer();
        // The fallback moves at most one buffer, 1 MiB, per call.
        const size_t piece = size_t(std::min<uint64_t>(want, buffer.size()));
        for (;;) {
            n = read(in.fd(), buffer.data(), piece);
            if (n >= 0 || errno != EINTR) break;
        }
        if (n < 0) return errno == EIO ? DOS_READ_FAULT : errno_to_dos(errno, DOS_READ_FAULT);
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = write(out.fd(), buffer.data() + put, size_t(n - put));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno == EIO ? DOS_WRITE_FAULT : errno_to_dos(errno, DOS_WRITE_FAULT);
            if (w == 0) return DOS_DISK_FULL;
            put += w;
        }
    }
    // n is what moved on either path; 0 means the input is at its end.
    done = uint64_t(n);
    if (faulty) {
        fault_count(DOS_FAULT_STALL, in.host(), done);
        fault_count(DOS_FAULT_READ_ERROR, in.host(), done);
        fault_count(DOS_FAULT_DISK_FULL, out.host(), done);
    }
    return 0;
}

int dos_file_set_attr(const DosFile& file, std::string_view name, uint8_t attr) {
    if (!file.is_open()) return DOS_INVALID_HANDLE;
    int result = 0;
    const uint8_t hsa = uint8_t(attr & HSA);
    // Only bits that differ from a file's defaults are stored, because a new file carries none.
    if (hsa != default_hsa(name, false)) {
        char text[16];
        const int len = snprintf(text, sizeof text, "0x%x", unsigned(hsa));
        if (fsetxattr(file.fd(), DOSATTRIB, text, size_t(len), 0) != 0) result = DOS_ACCESS_DENIED;
    }
    // R is applied last, after the attribute, in the same order as set_attr_fd. A clear R leaves
    // the mode as it is.
    if ((attr & DOS_ATTR_READONLY) != 0) {
        struct stat st;
        if (fstat(file.fd(), &st) != 0 ||
            fchmod(file.fd(), st.st_mode & 07777 & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
            return DOS_ACCESS_DENIED;
    }
    return result;
}
