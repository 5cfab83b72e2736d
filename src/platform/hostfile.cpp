/*
 * Wraps POSIX file calls for the host: whole-file reads, synced writes, rename-over replacement,
 * removal and a PATH search. Each function reports failure through its return value, and the Fd
 * guard closes descriptors on early returns. The write functions fsync their data before closing,
 * and host_replace_file syncs the directory after renaming, so a file written by them and then
 * renamed over a target is on disk before its new name is.
 */
#include "platform/hostfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it leaves scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Gives up ownership so the caller can close the descriptor itself and check the result of
    // close.
    int release() { int f = fd; fd = -1; return f; }
};

// Loops because write may take fewer bytes than asked; EINTR retries, and any other error returns
// -1 with the data possibly part written.
int write_all(int fd, std::string_view data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// For example, "a/b" gives "a", "/x" gives "/" and "x" gives ".".
std::string dir_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

// Returns 0 with data replaced, 1 if opening or reading fails and 2 if memory runs out; data is
// left untouched on any failure.
int host_read_file(const std::string& path, std::string& data)
{
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0)
        return 1;
    try {
        std::string text;
        struct stat st {};
        // The size only reserves space; reading still runs to end of file, so a file that changes
        // size meanwhile is read whole.
        if (::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            text.reserve(static_cast<size_t>(st.st_size));
        char chunk[65536];
        for (;;) {
            ssize_t n = ::read(f.fd, chunk, sizeof chunk);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return 1;
            }
            if (n == 0)
                break;
            text.append(chunk, static_cast<size_t>(n));
        }
        data = std::move(text);
    } catch (const std::bad_alloc&) {
        return 2;
    } catch (const std::length_error&) {
        return 2;
    }
    return 0;
}

int host_write_file_synced(const std::string& path, std::string_view data,
                           const std::string& like)
{
    // Without a readable like file, 0666 is narrowed by the umask; otherwise the like file's
    // permission bits, setuid and sticky included, are copied.
    mode_t mode = 0666;
    struct stat st {};
    if (!like.empty() && ::stat(like.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    // Whatever had the name (an old temporary file, a link put there) goes
    // first: the new file is made afresh and never written through a link.
    ::unlink(path.c_str());
    Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (f.fd < 0)
        return -1;
    bool ok = write_all(f.fd, data) == 0 && ::fsync(f.fd) == 0;
    if (ok && !like.empty())
        ::fchmod(f.fd, mode);   // the umask may have narrowed the mode
    // A failing close also counts as failure and removes the file.
    ok = ::close(f.release()) == 0 && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return -1;
    }
    return 0;
}

int host_write_fresh_file(std::string& temp, std::string_view data, unsigned mode)
{
    // mkstemp needs temp to end in XXXXXX and rewrites it in place with the name it chose.
    Fd f(::mkstemp(temp.data()));
    if (f.fd < 0)
        return -1;
    bool ok = ::fchmod(f.fd, mode) == 0 && write_all(f.fd, data) == 0 && ::fsync(f.fd) == 0;
    ok = ::close(f.release()) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return -1;
    }
    return 0;
}

int host_replace_file(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return -1;
    // Make the new directory entry durable as well.
    Fd dir(::open(dir_of(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd);
    return 0;
}

int host_remove_file(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

bool host_is_file(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string host_find_on_path(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return "";
    const char* env = std::getenv("PATH");
    std::string_view dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        // An empty PATH entry means the current directory, so "/bin::" tries "/bin/NAME", then
        // "./NAME" twice.
        std::string full(dir.empty() ? "." : dir);
        full += '/';
        full += name;
        if (host_is_file(full) && ::access(full.c_str(), X_OK) == 0)
            return full;
        if (colon == std::string_view::npos)
            break;
        dirs.remove_prefix(colon + 1);
    }
    return "";
}
