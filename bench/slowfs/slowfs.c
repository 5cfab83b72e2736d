// A folder served through FUSE with a fixed delay before every request, as
// a network file system answers: the kernel keeps no attributes, entries or
// pages between requests (every walk is cold), and requests are served on
// many threads at once, as a server with many slots does.
//
//   qm_slowfs SOURCE MOUNTPOINT DELAY_US [-f] [fuse options...]
//
// The mount is unmounted with `fusermount3 -u MOUNTPOINT` (or umount as
// root); with -f the program stays in the foreground until then. The
// request loop runs up to 64 threads and keeps them (its default keeps at
// most 10); the mount has allow_other and default_permissions (the kernel
// checks permissions as for a local folder, so an unprivileged user meets
// what it would meet there), and what a request makes belongs to the user
// who asked.
#define FUSE_USE_VERSION 312
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <limits.h>
#include <linux/fuse.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

static int base_fd = -1;
static atomic_int first_answer_sent = 0;

// libfuse 3.14 takes the wish for parallel directory operations (it is even
// on by default) but leaves the flag out of its answer to the kernel's INIT,
// so the kernel holds a folder's lock across each cold lookup and lookups
// in one folder run one at a time. The library writes its answers through
// writev; this program's writev is the one the library calls, and it adds
// the flag to the first answer, which is INIT's, before it goes out.
ssize_t writev(int fd, const struct iovec* iov, int count)
{
    if (count >= 2 && !atomic_exchange(&first_answer_sent, 1) && iov[0].iov_len == sizeof(struct fuse_out_header)
        && iov[1].iov_len == sizeof(struct fuse_init_out)) {
        const struct fuse_out_header* head = iov[0].iov_base;
        struct fuse_init_out* init = iov[1].iov_base;
        if (head->error == 0 && init->major == 7 && init->minor >= 26)
            init->flags |= FUSE_PARALLEL_DIROPS;
    }
    return syscall(SYS_writev, fd, iov, count);
}
static long delay_us = 0;

static void wait_delay(void)
{
    if (delay_us <= 0)
        return;
    struct timespec ts = {delay_us / 1000000, (delay_us % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The path below the served folder, relative to its descriptor.
static const char* rel(const char* path)
{
    while (*path == '/')
        path++;
    return *path ? path : ".";
}

// /proc path of the entry, for the calls that have no *at form.
static void proc_path(const char* path, char* out, size_t size)
{
    snprintf(out, size, "/proc/self/fd/%d/%s", base_fd, rel(path));
}

static void* slow_init(struct fuse_conn_info* conn, struct fuse_config* cfg)
{
    // Lookups of different names in one folder run side by side, as a
    // network server takes them (see writev above).
    if (conn->capable & FUSE_CAP_PARALLEL_DIROPS)
        conn->want |= FUSE_CAP_PARALLEL_DIROPS;
    cfg->use_ino = 1;
    cfg->readdir_ino = 1;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->kernel_cache = 0;
    cfg->auto_cache = 0;
    cfg->hard_remove = 1;
    return NULL;
}

static int slow_getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    wait_delay();
    int r = fi != NULL && fi->fh != 0 ? fstat((int)fi->fh, st)
                                      : fstatat(base_fd, rel(path), st, AT_SYMLINK_NOFOLLOW);
    return r == 0 ? 0 : -errno;
}

static int slow_readlink(const char* path, char* buf, size_t size)
{
    wait_delay();
    ssize_t n = readlinkat(base_fd, rel(path), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = 0;
    return 0;
}

struct OpenDir {
    DIR* dir;
};

static int slow_opendir(const char* path, struct fuse_file_info* fi)
{
    wait_delay();
    int fd = openat(base_fd, rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* d = fdopendir(fd);
    if (d == NULL) {
        int e = errno;
        close(fd);
        return -e;
    }
    fi->fh = (uint64_t)(uintptr_t)d;
    return 0;
}

static int slow_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info* fi, enum fuse_readdir_flags flags)
{
    (void)path;
    (void)flags;
    wait_delay();
    DIR* d = (DIR*)(uintptr_t)fi->fh;
    if (offset == 0)
        rewinddir(d);
    else
        seekdir(d, offset);
    for (;;) {
        errno = 0;
        struct dirent* e = readdir(d);
        if (e == NULL)
            return errno != 0 ? -errno : 0;
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = e->d_ino;
        st.st_mode = (mode_t)(DTTOIF(e->d_type));
        if (fill(buf, e->d_name, &st, telldir(d), 0) != 0)
            return 0;
    }
}

static int slow_releasedir(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    closedir((DIR*)(uintptr_t)fi->fh);
    return 0;
}

// What a request makes belongs to whoever asked, as on a server that maps
// its users (this program runs as root); the result is the request's.
static int given_to_caller(const char* path, int result)
{
    if (result == 0 && geteuid() == 0) {
        const struct fuse_context* who = fuse_get_context();
        if (fchownat(base_fd, rel(path), who->uid, who->gid, AT_SYMLINK_NOFOLLOW) != 0) {
            // Left as made: the caller meets root's entry.
        }
    }
    return result;
}

static int slow_mknod(const char* path, mode_t mode, dev_t rdev)
{
    wait_delay();
    return given_to_caller(path, mknodat(base_fd, rel(path), mode, rdev) == 0 ? 0 : -errno);
}

static int slow_mkdir(const char* path, mode_t mode)
{
    wait_delay();
    return given_to_caller(path, mkdirat(base_fd, rel(path), mode) == 0 ? 0 : -errno);
}

static int slow_unlink(const char* path)
{
    wait_delay();
    return unlinkat(base_fd, rel(path), 0) == 0 ? 0 : -errno;
}

static int slow_rmdir(const char* path)
{
    wait_delay();
    return unlinkat(base_fd, rel(path), AT_REMOVEDIR) == 0 ? 0 : -errno;
}

static int slow_symlink(const char* target, const char* path)
{
    wait_delay();
    return given_to_caller(path, symlinkat(target, base_fd, rel(path)) == 0 ? 0 : -errno);
}

static int slow_rename(const char* from, const char* to, unsigned int flags)
{
    wait_delay();
    return renameat2(base_fd, rel(from), base_fd, rel(to), flags) == 0 ? 0 : -errno;
}

static int slow_link(const char* from, const char* to)
{
    wait_delay();
    return linkat(base_fd, rel(from), base_fd, rel(to), 0) == 0 ? 0 : -errno;
}

static int slow_chmod(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    wait_delay();
    int r = fi != NULL && fi->fh != 0 ? fchmod((int)fi->fh, mode) : fchmodat(base_fd, rel(path), mode, 0);
    return r == 0 ? 0 : -errno;
}

static int slow_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi)
{
    wait_delay();
    int r = fi != NULL && fi->fh != 0 ? fchown((int)fi->fh, uid, gid)
                                      : fchownat(base_fd, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW);
    return r == 0 ? 0 : -errno;
}

static int slow_truncate(const char* path, off_t size, struct fuse_file_info* fi)
{
    wait_delay();
    if (fi != NULL && fi->fh != 0)
        return ftruncate((int)fi->fh, size) == 0 ? 0 : -errno;
    int fd = openat(base_fd, rel(path), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    int r = ftruncate(fd, size) == 0 ? 0 : -errno;
    close(fd);
    return r;
}

static int slow_utimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi)
{
    wait_delay();
    int r = fi != NULL && fi->fh != 0 ? futimens((int)fi->fh, tv)
                                      : utimensat(base_fd, rel(path), tv, AT_SYMLINK_NOFOLLOW);
    return r == 0 ? 0 : -errno;
}

static int slow_open(const char* path, struct fuse_file_info* fi)
{
    wait_delay();
    int fd = openat(base_fd, rel(path), fi->flags | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_create(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    wait_delay();
    int fd = openat(base_fd, rel(path), fi->flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return given_to_caller(path, 0);
}

static int slow_read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path;
    wait_delay();
    ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n >= 0 ? (int)n : -errno;
}

static int slow_write(const char* path, const char* buf, size_t size, off_t offset,
                      struct fuse_file_info* fi)
{
    (void)path;
    wait_delay();
    ssize_t n = pwrite((int)fi->fh, buf, size, offset);
    return n >= 0 ? (int)n : -errno;
}

static int slow_statfs(const char* path, struct statvfs* st)
{
    (void)path;
    wait_delay();
    return fstatvfs(base_fd, st) == 0 ? 0 : -errno;
}

static int slow_flush(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    (void)fi;
    wait_delay();
    return 0;
}

static int slow_release(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int slow_fsync(const char* path, int datasync, struct fuse_file_info* fi)
{
    (void)path;
    wait_delay();
    int r = datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh);
    return r == 0 ? 0 : -errno;
}

static int slow_setxattr(const char* path, const char* name, const char* value, size_t size, int flags)
{
    wait_delay();
    char p[PATH_MAX];
    proc_path(path, p, sizeof p);
    return lsetxattr(p, name, value, size, flags) == 0 ? 0 : -errno;
}

static int slow_getxattr(const char* path, const char* name, char* value, size_t size)
{
    wait_delay();
    char p[PATH_MAX];
    proc_path(path, p, sizeof p);
    ssize_t n = lgetxattr(p, name, value, size);
    return n >= 0 ? (int)n : -errno;
}

static int slow_listxattr(const char* path, char* list, size_t size)
{
    wait_delay();
    char p[PATH_MAX];
    proc_path(path, p, sizeof p);
    ssize_t n = llistxattr(p, list, size);
    return n >= 0 ? (int)n : -errno;
}

static int slow_removexattr(const char* path, const char* name)
{
    wait_delay();
    char p[PATH_MAX];
    proc_path(path, p, sizeof p);
    return lremovexattr(p, name) == 0 ? 0 : -errno;
}

static const struct fuse_operations slow_ops = {
    .getattr = slow_getattr,
    .readlink = slow_readlink,
    .mknod = slow_mknod,
    .mkdir = slow_mkdir,
    .unlink = slow_unlink,
    .rmdir = slow_rmdir,
    .symlink = slow_symlink,
    .rename = slow_rename,
    .link = slow_link,
    .chmod = slow_chmod,
    .chown = slow_chown,
    .truncate = slow_truncate,
    .open = slow_open,
    .read = slow_read,
    .write = slow_write,
    .statfs = slow_statfs,
    .flush = slow_flush,
    .release = slow_release,
    .fsync = slow_fsync,
    .setxattr = slow_setxattr,
    .getxattr = slow_getxattr,
    .listxattr = slow_listxattr,
    .removexattr = slow_removexattr,
    .opendir = slow_opendir,
    .readdir = slow_readdir,
    .releasedir = slow_releasedir,
    .init = slow_init,
    .create = slow_create,
    .utimens = slow_utimens,
};

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: qm_slowfs SOURCE MOUNTPOINT DELAY_US [-f] [fuse options...]\n");
        return 2;
    }
    base_fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base_fd < 0) {
        perror(argv[1]);
        return 1;
    }
    delay_us = strtol(argv[3], NULL, 10);
    umask(0);
    char* args[64];
    int n = 0;
    args[n++] = argv[0];
    args[n++] = argv[2];
    args[n++] = "-o";
    args[n++] = "allow_other,default_permissions,fsname=qm_slowfs,subtype=qm_slowfs";
    for (int i = 4; i < argc && n < 62; i++)
        args[n++] = argv[i];
    args[n] = NULL;
    struct fuse_args fargs = FUSE_ARGS_INIT(n, args);
    struct fuse_cmdline_opts opts;
    if (fuse_parse_cmdline(&fargs, &opts) != 0 || opts.mountpoint == NULL)
        return 2;
    struct fuse* fuse = fuse_new(&fargs, &slow_ops, sizeof slow_ops, NULL);
    if (fuse == NULL)
        return 1;
    int rc = 1;
    if (fuse_mount(fuse, opts.mountpoint) == 0) {
        if (fuse_daemonize(opts.foreground) == 0 && fuse_set_signal_handlers(fuse_get_session(fuse)) == 0) {
            struct fuse_loop_config* loop = fuse_loop_cfg_create();
            fuse_loop_cfg_set_max_threads(loop, 64);
            fuse_loop_cfg_set_idle_threads(loop, 64);
            fuse_loop_cfg_set_clone_fd(loop, 1);
            rc = fuse_loop_mt(fuse, loop) == 0 ? 0 : 1;
            fuse_loop_cfg_destroy(loop);
            fuse_remove_signal_handlers(fuse_get_session(fuse));
        }
        fuse_unmount(fuse);
    }
    fuse_destroy(fuse);
    free(opts.mountpoint);
    fuse_opt_free_args(&fargs);
    return rc;
}
