#include "empty_folder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Level {
    int fd = -1;
    std::string path;                     // below root, "" for root itself
    std::vector<std::string> folders;     // subfolders still to empty
    size_t next = 0;
};

std::string below(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "/" + name;
}

// A folder's names, read through a copy of its descriptor.
bool read_names(int fd, std::vector<std::string>& names)
{
    names.clear();
    int copy = dup(fd);
    if (copy < 0)
        return false;
    DIR* d = fdopendir(copy);
    if (d == nullptr) {
        close(copy);
        return false;
    }
    rewinddir(d);
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    closedir(d);
    return true;
}

// Gives the folder of the descriptor its owner's write and search bits, so
// that its entries can be removed (as a read-only folder can be emptied).
void make_writable(int fd)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
        fchmod(fd, (st.st_mode & 07777) | S_IWUSR | S_IXUSR);
}

// Opens the subfolder `name` of the folder `parent` without following a
// link. A folder whose own bits keep its owner out is opened as a path
// first and given them back through that descriptor (so a name swapped for
// a link on the way changes nothing outside).
int open_folder(int parent, const std::string& name)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(parent, name.c_str(), flags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    int path_fd = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (path_fd < 0)
        return -1;
    struct stat st;
    const std::string proc = "/proc/self/fd/" + std::to_string(path_fd);
    if (fstat(path_fd, &st) == 0)
        chmod(proc.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR | S_IXUSR);
    fd = openat(path_fd, ".", flags & ~O_NOFOLLOW);
    const int saved = errno;
    close(path_fd);
    errno = saved;
    return fd;
}

// Removes the non-folders of the level and notes its folders. A folder on
// another file system (something mounted inside) is left alone.
void clear_level(Level& level, dev_t device, EmptyResult& result,
                 const std::function<void(const std::string&, const std::string&)>& report)
{
    make_writable(level.fd);
    std::vector<std::string> names;
    if (!read_names(level.fd, names)) {
        result.failures++;
        report(level.path.empty() ? "." : level.path, std::strerror(errno));
        return;
    }
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(level.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                result.failures++;
                report(below(level.path, name), std::strerror(errno));
            }
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (st.st_dev == device) {
                level.folders.push_back(name);
            } else {
                result.failures++;
                report(below(level.path, name), "another file system is mounted there");
            }
            continue;
        }
        if (unlinkat(level.fd, name.c_str(), 0) == 0)
            result.files++;
        else if (errno != ENOENT) {
            result.failures++;
            report(below(level.path, name), std::strerror(errno));
        }
    }
}

void raise_descriptor_limit()
{
    rlimit r;
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

}  // namespace

EmptyResult empty_folder(const std::string& root,
                         const std::function<void(const std::string&, const std::string&)>& report)
{
    EmptyResult result;
    raise_descriptor_limit();
    std::vector<Level> stack;
    Level top;
    top.fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top.fd < 0) {
        result.failures++;
        report(".", std::strerror(errno));
        return result;
    }
    struct stat root_st;
    if (fstat(top.fd, &root_st) != 0) {
        result.failures++;
        report(".", std::strerror(errno));
        close(top.fd);
        return result;
    }
    const dev_t device = root_st.st_dev;
    stack.push_back(std::move(top));
    clear_level(stack.back(), device, result, report);

    while (!stack.empty()) {
        const size_t k = stack.size() - 1;
        if (stack[k].next < stack[k].folders.size()) {
            const std::string name = stack[k].folders[stack[k].next++];
            const std::string path = below(stack[k].path, name);
            int fd = open_folder(stack[k].fd, name);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue;
                if (errno == ELOOP || errno == ENOTDIR) {
                    // Swapped for a link or a file since it was listed:
                    // that entry goes as what it is now.
                    if (unlinkat(stack[k].fd, name.c_str(), 0) == 0)
                        result.files++;
                    else if (errno != ENOENT) {
                        result.failures++;
                        report(path, std::strerror(errno));
                    }
                    continue;
                }
                result.failures++;
                report(path, std::strerror(errno));
                continue;
            }
            Level child;
            child.fd = fd;
            child.path = path;
            stack.push_back(std::move(child));
            clear_level(stack.back(), device, result, report);
            continue;
        }
        // This folder is done: close it and remove it from its parent.
        close(stack[k].fd);
        const std::string path = stack[k].path;
        stack.pop_back();
        if (stack.empty())
            break;
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (unlinkat(stack.back().fd, name.c_str(), AT_REMOVEDIR) == 0)
            result.folders++;
        else if (errno != ENOENT) {
            result.failures++;
            report(path, std::strerror(errno));
        }
    }
    return result;
}
