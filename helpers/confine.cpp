/*
 * Builds a Landlock ruleset covering every write-type access known to the running kernel's
 * Landlock version, then applies it to the calling process. confine_writes asks
 * confinement_version for that version and picks the handled rights from it. It then uses allow to
 * add one path-beneath rule for each writable folder, plus a file-only rule for /dev/null and
 * /dev/tty. Last it sets no_new_privs and restricts the process. Accesses outside the handled set
 * are never restricted, so reading stays open everywhere.
 */
#include "confine.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#ifndef LANDLOCK_ACCESS_FS_REFER
// Defined here only when the system headers lack them; each is added to the handled set only when
// the version the kernel reports knows it.
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace {

// Everything that changes the file system, as the first version knows it.
constexpr uint64_t WRITES_V1 =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;

// What a rule on a single file (not a folder) may grant.
constexpr uint64_t FILE_RIGHTS = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE;

struct RuleFd {
    int fd;
    ~RuleFd()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Grants rights beneath path; a path that does not exist is no error (the
// terminal may be missing), any other failure is.
bool allow(int ruleset, const std::string& path, uint64_t rights, std::string& why)
{
    // O_PATH gives a descriptor for the rule without opening the file for reading or writing.
    RuleFd target{open(path.c_str(), O_PATH | O_CLOEXEC)};
    if (target.fd < 0) {
        if (errno == ENOENT || errno == ENXIO)
            return true;
        why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = target.fd;
    if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
        why = "cannot allow writing in " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

int confinement_version()
{
    // With a null attribute and the version flag, the call returns the kernel's Landlock version,
    // or -1 when there is none; anything not positive becomes 0.
    const long v = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return v > 0 ? static_cast<int>(v) : 0;
}

int confine_writes(const std::vector<std::string>& writable, std::string& why)
{
    const int version = confinement_version();
    if (version == 0)
        return 0;
    uint64_t handled = WRITES_V1;
    if (version >= 2)
        handled |= LANDLOCK_ACCESS_FS_REFER;   // else a move between folders is always refused
    if (version >= 3)
        handled |= LANDLOCK_ACCESS_FS_TRUNCATE;
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = handled;
    // RuleFd closes the ruleset on every return, including after restrict_self, whose restriction
    // does not depend on the descriptor staying open.
    RuleFd ruleset{static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0))};
    if (ruleset.fd < 0) {
        why = std::string("cannot make a confinement: ") + std::strerror(errno);
        return -1;
    }
    for (const std::string& dir : writable)
        if (!allow(ruleset.fd, dir, handled, why))
            return -1;
    // A rule on a non-folder may carry file rights only, so the handled set is masked: on version
    // 1 that leaves WRITE_FILE alone, on version 3 and later WRITE_FILE and TRUNCATE.
    for (const char* device : {"/dev/null", "/dev/tty"})
        if (!allow(ruleset.fd, device, handled & FILE_RIGHTS, why))
            return -1;
    // no_new_privs must be set before landlock_restrict_self, or an unprivileged process is
    // refused.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(SYS_landlock_restrict_self, ruleset.fd, 0) != 0) {
        why = std::string("cannot confine: ") + std::strerror(errno);
        return -1;
    }
    return 1;
}
