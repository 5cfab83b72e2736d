// Locked work names and the sweep of those whose process is gone.
#include "dos/leftovers.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr std::string_view FILE_HEAD = ".qm-";
constexpr std::string_view FILE_TAIL = ".tmp";
constexpr std::string_view FOLDER_HEAD = ".qm-extract-";
constexpr size_t TAG = 6;
// Folders deeper than this inside a staging folder are left (and so the
// staging folder): a descriptor is held open for every level on the way.
constexpr int MAX_DEPTH = 256;

bool tag_chars(std::string_view s)
{
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Each thread draws its own names (copies are made on worker threads too).
thread_local uint64_t random_state = 0;

// Six letters and digits, different on every call.
std::string random_tag()
{
    if (random_state == 0) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        random_state = uint64_t(ts.tv_nsec) ^ (uint64_t(ts.tv_sec) << 20) ^ (uint64_t(getpid()) << 40) ^
                       (uint64_t(reinterpret_cast<uintptr_t>(&random_state)) << 7);
        random_state |= 1;
    }
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag(TAG, 'x');
    for (char& c : tag) {
        random_state ^= random_state << 13;
        random_state ^= random_state >> 7;
        random_state ^= random_state << 17;
        c = chars[random_state % (sizeof chars - 1)];
    }
    return tag;
}

// The name in dir still names the entry open as fd. (The descriptor's own
// device and inode never change: on a network file system they are taken
// without asking the server again.)
bool still_named(int dir_fd, const std::string& name, int fd)
{
    struct stat by_name;
    struct statx by_fd;
    return fstatat(dir_fd, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
           statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &by_fd) == 0 &&
           major(by_name.st_dev) == by_fd.stx_dev_major && minor(by_name.st_dev) == by_fd.stx_dev_minor &&
           by_name.st_ino == by_fd.stx_ino;
}

// A fresh entry is ours once we hold its lock and it still has its name: a
// sweep that took the lock first (between our making and our locking) may
// have removed it. False: close it and take another name.
bool claimed(int dir_fd, const std::string& name, int fd)
{
    const int e = leftover_lock(fd);
    if (e != 0 && e != ENOLCK && e != EOPNOTSUPP && e != EINVAL)
        return false;   // someone holds it: it is no longer ours to use
    // Where the file system has no locks, no sweep can take it either.
    return still_named(dir_fd, name, fd);
}

bool ours(std::string_view name)
{
    return leftover_file_name(name) || leftover_folder_name(name);
}

// The names in a folder (only our work names when ours_only: a large
// folder is not held in memory for them).
std::vector<std::string> names_in(int dir_fd, bool ours_only)
{
    std::vector<std::string> names;
    const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* d = fdopendir(fd);
    if (d == nullptr) {
        close(fd);
        return names;
    }
    while (const dirent* e = readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != ".." && (!ours_only || ours(n)))
            names.emplace_back(n);
    }
    closedir(d);
    return names;
}

// Removes everything inside the folder fd, never following a link and never
// entering another file system; a read-only folder gets its write bit back
// first. True when it is empty.
bool empty_inside(int fd, dev_t dev, int depth)
{
    struct stat self;
    if (fstat(fd, &self) == 0 && (self.st_mode & S_IRWXU) != S_IRWXU) {
        // Where it cannot be changed, the removals below tell.
        [[maybe_unused]] const int opened = fchmod(fd, (self.st_mode & 07777) | S_IRWXU);
    }
    bool empty = true;
    for (const std::string& name : names_in(fd, false)) {
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;   // gone meanwhile
        if (!S_ISDIR(st.st_mode)) {
            empty = unlinkat(fd, name.c_str(), 0) == 0 && empty;
            continue;
        }
        if (st.st_dev != dev || depth >= MAX_DEPTH) {
            empty = false;
            continue;
        }
        const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            empty = false;
            continue;
        }
        const bool emptied = empty_inside(sub, dev, depth + 1);
        close(sub);
        empty = emptied && unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 && empty;
    }
    return empty;
}

// One entry of our names: opened without following a link, locked without
// waiting, and removed only when its name still leads to what was locked.
bool sweep_one(int dir_fd, const std::string& name, bool folder)
{
    // Looked at first: a device or FIFO of our name is never opened.
    struct stat seen;
    if (fstatat(dir_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(folder ? S_ISDIR(seen.st_mode) : S_ISREG(seen.st_mode)))
        return false;
    const int flags = folder ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
                             : O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = openat(dir_fd, name.c_str(), flags);
    if (fd < 0)
        return false;   // a link, another kind of entry, or not ours to open
    struct stat st;
    bool removed = false;
    if (fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) &&
        leftover_lock(fd) == 0 && still_named(dir_fd, name, fd)) {
        if (!folder)
            removed = unlinkat(dir_fd, name.c_str(), 0) == 0;
        else
            removed = empty_inside(fd, st.st_dev, 0) && unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0;
    }
    close(fd);
    return removed;
}

}  // namespace

bool leftover_file_name(std::string_view name)
{
    return name.size() == FILE_HEAD.size() + TAG + FILE_TAIL.size() && name.starts_with(FILE_HEAD) &&
           name.ends_with(FILE_TAIL) && tag_chars(name.substr(FILE_HEAD.size(), TAG));
}

bool leftover_folder_name(std::string_view name)
{
    return name.size() == FOLDER_HEAD.size() + TAG && name.starts_with(FOLDER_HEAD) &&
           tag_chars(name.substr(FOLDER_HEAD.size()));
}

int leftover_lock(int fd)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

std::string leftover_new_file_name()
{
    return std::string(FILE_HEAD) + random_tag() + std::string(FILE_TAIL);
}

int leftover_create_file(int dir_fd, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = leftover_new_file_name();
        const int fd = openat(dir_fd, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (claimed(dir_fd, name, fd))
            return fd;
        close(fd);   // a sweep has it and removes it
    }
    errno = EEXIST;
    return -1;
}

int leftover_make_folder(int dir_fd, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = std::string(FOLDER_HEAD) + random_tag();
        if (mkdirat(dir_fd, name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;   // a sweep took it before we could open it
        if (claimed(dir_fd, name, fd))
            return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

int leftovers_sweep(int dir_fd)
{
    int removed = 0;
    for (const std::string& name : names_in(dir_fd, true))
        if (sweep_one(dir_fd, name, !leftover_file_name(name)))
            removed++;
    return removed;
}
