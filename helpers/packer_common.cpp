/*
 * Shared runtime for the packer adapters. main installs the stop handlers, runs adapter_main and
 * hands its status to finish, which waits for Enter after a failure when running on a terminal.
 * run_tool forks and execs a packer, which may be confined, have its output captured, or both; an
 * exec failure comes back through a close-on-exec pipe. extract_staged has the tool extract into a
 * locked staging folder inside the target, moves the result in with Merge only on success, and
 * then clears the stage. translate_list rewrites a list file of DOS-style paths into host paths,
 * using folder indexes cached for the life of the process.
 */
#include "packer_common.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "confine.h"
#include "dos/dos.h"
#include "dos/leftovers.h"


// Flushed at once, so the line is not held in the buffer while a tool writes to the same terminal.
void say(const std::string& text)
{
    std::printf("%s: %s\n", adapter_name, text.c_str());
    std::fflush(stdout);
}

namespace {

// Set when the terminal hung up or we were asked to stop: the tool gets the
// same signal, and what it left is cleared away before we end.
volatile sig_atomic_t stop_requested = 0;

// Only sets a sig_atomic_t flag, which is all a signal handler may do here; the flag is read by
// extract_staged and finish.
void note_stop(int) { stop_requested = 1; }

void catch_stops()
{
    // sa_flags stays zero (no SA_RESTART), so blocking calls return EINTR on a stop; run_tool
    // retries its read and waitpid for that reason.
    struct sigaction sa {};
    sa.sa_handler = note_stop;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGHUP, SIGINT, SIGTERM, SIGQUIT})
        sigaction(s, &sa, nullptr);
}

std::string reason() { return std::strerror(errno); }

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// The names of a folder (without "." and ".."); false when it cannot be read.
bool folder_names(int dirfd, std::vector<std::string>& names)
{
    // A close-on-exec duplicate is used because closedir closes the descriptor it was given, and
    // the caller's dirfd must stay open.
    int copy = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    DIR* d = fdopendir(copy);
    if (d == nullptr) {
        close(copy);
        return false;
    }
    // The duplicate shares its offset with dirfd, so an earlier listing of the same folder would
    // otherwise make this one start at its end.
    rewinddir(d);
    // readdir returns null both at the end and on an error; errno is cleared before each call, so
    // only a nonzero errno afterwards marks a failed read.
    errno = 0;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
        errno = 0;
    }
    const bool ok = errno == 0;
    closedir(d);
    return ok;
}

// Removes everything below dirfd, never following a link.
void empty_folder(int dirfd)
{
    std::vector<std::string> names;
    // A failed listing or removal is not reported; whatever cannot be removed stays in place.
    folder_names(dirfd, names);
    for (const std::string& n : names) {
        struct stat st;
        if (fstatat(dirfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            Fd sub(openat(dirfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.fd >= 0) {
                // The descriptor was opened with O_NOFOLLOW, so the mode change reaches the folder
                // itself and never the target of a link put in its place.
                fchmod(sub.fd, st.st_mode | S_IRWXU);   // a tool may leave it unwritable
                empty_folder(sub.fd);
            }
            unlinkat(dirfd, n.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirfd, n.c_str(), 0);
        }
    }
}

// rename without replacing; EEXIST when the new name is taken.
int rename_new(int from_dir, const char* name, int to_dir)
{
    // RENAME_NOREPLACE performs the existence check and the move as one step.
    if (renameat2(from_dir, name, to_dir, name, RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the flag is not supported; the fallback below checks first and
    // renames afterwards, in two separate steps.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: test first.
    struct stat st;
    if (fstatat(to_dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(from_dir, name, to_dir, name);
}

// Moves the staged tree into the target. left_out counts the entries that stayed behind, and
// extract_staged turns any count above zero into result 1.
struct Merge {
    bool overwrite = false;
    int left_out = 0;

    void leave_out(const std::string& shown, const std::string& why)
    {
        say("left out " + shown + ": " + why);
        left_out++;
    }

    void folder(int from, int to, const std::string& prefix)
    {
        std::vector<std::string> names;
        if (!folder_names(from, names)) {
            leave_out(prefix.empty() ? std::string(".") : prefix, "cannot read the extracted folder");
            return;
        }
        for (const std::string& n : names)
            entry(from, to, n, prefix + n);
    }

    // When the rename succeeds, a whole subtree moves at once. Only on a name clash does entry
    // descend: stage a/x against an existing target a/ fails with EEXIST, so x is then merged into
    // the existing a/.
    void entry(int from, int to, const std::string& n, const std::string& shown)
    {
        struct stat st;
        // An entry that has vanished since the listing is skipped without a message.
        if (fstatat(from, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (rename_new(from, n.c_str(), to) == 0)
            return;
        if (errno != EEXIST && errno != ENOTEMPTY) {
            leave_out(shown, reason());
            return;
        }
        struct stat old;
        if (fstatat(to, n.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
            leave_out(shown, reason());
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!S_ISDIR(old.st_mode)) {
                leave_out(shown, S_ISLNK(old.st_mode) ? "a link of that name is in the way"
                                                      : "a file of that name is in the way");
                return;
            }
            Fd sub_from(openat(from, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            Fd sub_to(openat(to, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub_from.fd < 0 || sub_to.fd < 0) {
                leave_out(shown, reason());
                return;
            }
            // Moving entries out of a folder needs write permission on that folder, so the owner
            // is given rwx first.
            fchmod(sub_from.fd, st.st_mode | S_IRWXU);   // its entries move out of it
            folder(sub_from.fd, sub_to.fd, shown + "/");
            return;
        }
        if (S_ISDIR(old.st_mode)) {
            leave_out(shown, "a folder of that name is in the way");
            return;
        }
        // When overwrite is off, an existing file or link is kept and the clash is reported as a
        // left-out entry.
        if (!overwrite) {
            leave_out(shown, "it exists and was kept");
            return;
        }
        // Replaces the old file or link itself in one step.
        if (renameat(from, n.c_str(), to, n.c_str()) != 0)
            leave_out(shown, reason());
    }
};

}  // namespace

namespace {

// In the child between fork and exec: reports errno through the pipe and ends.
[[noreturn]] void child_failed(int report, int error)
{
    // The write's result cannot be acted on in the child. _exit skips the parent's atexit handlers
    // and the stdio buffers copied by fork.
    if (write(report, &error, sizeof error) < 0) {
    }
    _exit(127);
}

// The child's side of run_tool: working folder, descriptors, confinement,
// then the tool itself.
[[noreturn]] void become_tool(char* const* args, const ToolRun& how, int report, int output)
{
    // Each step reports its own errno. The parent prints it as "cannot start", and no exec is
    // attempted after a failed step.
    if (!how.dir.empty() && chdir(how.dir.c_str()) != 0)
        child_failed(report, errno);
    if (how.stdin_null) {
        const int null = open("/dev/null", O_RDONLY);
        if (null < 0 || dup2(null, 0) < 0)
            child_failed(report, errno);
        close(null);
    }
    // output is the write end of the capture pipe, or -1 when stdout is left as it is.
    if (output >= 0 && dup2(output, 1) < 0)
        child_failed(report, errno);
    // This runs after stdout is redirected, so stderr follows it into the capture.
    if (how.errors_to_output && dup2(1, 2) < 0)
        child_failed(report, errno);
    // Confinement comes last before exec, after the descriptors are set, so the packer and
    // everything it starts inherit it.
    if (how.confined) {
        std::string why;
        if (confine_writes(how.writable, why) < 0) {
            const std::string line = std::string(adapter_name) + ": " + why + "\n";
            if (write(2, line.data(), line.size()) < 0) {
            }
            child_failed(report, EPERM);
        }
    }
    execvp(args[0], args);
    child_failed(report, errno);
}

}  // namespace

int run_tool(const std::vector<std::string>& argv, const ToolRun& how)
{
    // execvp takes non-const pointers; the strings stay valid in the child because fork copies the
    // whole address space.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Both pipes are close-on-exec. After a successful exec, the report pipe's write end closes
    // with nothing written, so the parent reads 0 bytes; a failure writes an int errno first.
    int report[2], output[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0 || (how.output != nullptr && pipe2(output, O_CLOEXEC) != 0)) {
        say("cannot start " + argv[0] + ": " + reason());
        return -1;
    }
    // Flushing before fork keeps buffered text from being written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0)
        become_tool(args.data(), how, report[1], output[1]);
    // The parent drops its write ends, so its reads see end of file once the child has execed,
    // exited or failed.
    close(report[1]);
    if (output[1] >= 0)
        close(output[1]);
    if (pid < 0) {
        say("cannot start " + argv[0] + ": " + reason());
        close(report[0]);
        if (output[0] >= 0)
            close(output[0]);
        return -1;
    }
    // The tool's output is read before waiting, so that a long listing
    // never blocks it.
    if (how.output != nullptr) {
        how.output->clear();
        char buf[65536];
        for (;;) {
            const ssize_t n = read(output[0], buf, sizeof buf);
            if (n > 0)
                how.output->append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        close(output[0]);
    }
    int error = 0;
    ssize_t got;
    // got equals sizeof error only when child_failed wrote a code; 0 means the exec succeeded.
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    // A stop signal reaches the tool as well (it shares our process group);
    // we wait for it to end.
    int status = 0;
    // Retried on EINTR because the handlers lack SA_RESTART; any other error returns -1 without a
    // message.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (got == static_cast<ssize_t>(sizeof error)) {
        say("cannot start " + argv[0] + ": " + std::strerror(error));
        return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A tool killed by a signal yields 128 plus its number, e.g. SIGINT (2) gives 130.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int finish(int status)
{
    // Pauses only after a failure that was not a stop request, and only when both stdin and stdout
    // are terminals, so runs from a script never wait.
    if (status != 0 && !stop_requested && isatty(0) && isatty(1)) {
        std::printf("Press Enter to go on.");
        std::fflush(stdout);
        int c;
        while ((c = std::getchar()) != EOF && c != '\n' && c != '\r') {
        }
        std::printf("\n");
    }
    return status;
}

std::string find_on_path(const std::string& name)
{
    const char* env = std::getenv("PATH");
    // This default applies only when PATH is unset.
    std::string path = env != nullptr ? env : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH element means the current folder, so with PATH ":/bin" the name is looked
        // for in "./" first.
        if (dir.empty())
            dir = ".";
        const std::string full = dir + "/" + name;
        struct stat st;
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
            return full;
        if (end == std::string::npos)
            return "";
        start = end + 1;
    }
}

std::string operand(const std::string& path)
{
    // A name such as "-x.zip" becomes "./-x.zip", so the tool does not take it for an option.
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

std::string absolute_path(const std::string& path)
{
    // When getcwd fails, the path is returned unchanged and still relative.
    if (!path.empty() && path[0] == '/')
        return path;
    char buf[4096];
    if (getcwd(buf, sizeof buf) == nullptr)
        return path;
    std::string dir = buf;
    if (path.empty())
        return dir;
    // At the root this gives "/name" rather than "//name".
    return dir == "/" ? "/" + path : dir + "/" + path;
}

std::string without_trailing_separators(std::string path)
{
    // A lone "/" is kept: "a//" becomes "a", while "/" stays "/".
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

// Creates each prefix in turn: for "out/a/b" it makes "out", then "out/a", then "out/a/b". The
// empty prefix of an absolute path is skipped, and EEXIST is accepted. The final stat makes an
// existing non-folder of that name fail.
int make_folders(const std::string& path)
{
    std::string done;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        done = path.substr(0, next);
        pos = next + 1;
        if (done.empty() || done == "." )
            continue;
        if (mkdir(done.c_str(), 0777) != 0 && errno != EEXIST) {
            say("cannot make the folder " + done + ": " + reason());
            return -1;
        }
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        say(path + " is not a folder");
        return -1;
    }
    return 0;
}

int extract_staged(const std::string& target, bool overwrite,
                   const std::function<int(const std::string& stage)>& extract,
                   const std::function<bool(int status)>& succeeded)
{
    // Returns 2 when the target or the stage cannot be set up, and 1 when the extraction or the
    // merge left something out.
    if (make_folders(target) != 0)
        return 2;
    Fd to(open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (to.fd < 0) {
        say("cannot open the folder " + target + ": " + reason());
        return 2;
    }
    // Stages of extractions whose adapter is gone go first; ours stays
    // locked until it is removed.
    [[maybe_unused]] const int swept = leftovers_sweep(to.fd);
    std::string stage_name;
    const Fd stage_lock(leftover_make_folder(to.fd, stage_name));
    if (stage_lock.fd < 0) {
        say("cannot make a folder in " + target + ": " + reason());
        return 2;
    }
    const std::string stage = target + (target.back() == '/' ? "" : "/") + stage_name;
    // A stop that arrived earlier skips the tool; succeeded then receives -1.
    const int status = stop_requested ? -1 : extract(stage);
    Fd from(openat(to.fd, stage_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    int result = 0;
    // Nothing is merged after a failure or a stop. The full-drive hint appears when fewer than 256
    // KiB are available to unprivileged users.
    if (!succeeded(status) || stop_requested) {
        struct statvfs space;
        if (fstatvfs(to.fd, &space) == 0 && space.f_bavail * space.f_frsize < 256 * 1024)
            say("the target drive is full");
        say("the archive could not be extracted completely; nothing of it was placed in " + target);
        result = 1;
    } else if (from.fd < 0) {
        say("the extracted files are gone: " + reason());
        result = 1;
    } else {
        Merge m;
        m.overwrite = overwrite;
        // Entries moved before a clash stay in the target even when others are left out.
        m.folder(from.fd, to.fd, "");
        result = m.left_out > 0 ? 1 : 0;
    }
    // Whatever remains in the stage, from a failed run or from left-out entries, is removed, and
    // then the stage itself. The lock descriptor closes when the function returns.
    if (from.fd >= 0)
        empty_folder(from.fd);
    unlinkat(to.fd, stage_name.c_str(), AT_REMOVEDIR);
    return result;
}

namespace {

std::string upper_ascii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// One folder's names looked up three ways; built once per folder, since a
// list names many files of the same folders.
struct FolderIndex {
    bool readable = false;
    std::unordered_map<std::string, std::string> exact, by_short, by_upper;
};

// The cache is static and keyed by the folder path, and entries are never refreshed, so each
// folder is read once per process. A folder that could not be read stays cached with readable
// false.
const FolderIndex& folder_index(const std::string& here)
{
    static std::unordered_map<std::string, FolderIndex> cache;
    auto [it, fresh] = cache.try_emplace(here);
    if (!fresh)
        return it->second;
    FolderIndex& index = it->second;
    Fd fd(open(here.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (fd.fd < 0 || !folder_names(fd.fd, names))
        return index;
    index.readable = true;
    // Sorting fixes the order that dos_assign_short_names sees. It also makes by_upper keep the
    // first name in byte order, since emplace never replaces: "README" (0x45) wins over "Readme"
    // (0x65).
    std::sort(names.begin(), names.end());
    const std::vector<std::string> shorts = dos_assign_short_names(names);
    for (size_t i = 0; i < names.size(); i++) {
        index.exact.emplace(names[i], names[i]);
        index.by_short.emplace(shorts[i], names[i]);
        index.by_upper.emplace(upper_ascii(names[i]), names[i]);   // the first in byte order
    }
    return index;
}

}  // namespace

// Resolves each part inside the folder found so far, trying the exact name, then the short name,
// then an ASCII case-insensitive match. It returns "" for a "..", an unreadable folder or an
// unknown part.
std::string resolve_dos_relative(const std::string& dir, const std::string& dos_path)
{
    std::string host;
    size_t pos = 0;
    while (pos <= dos_path.size()) {
        size_t next = dos_path.find_first_of("\\/", pos);
        if (next == std::string::npos)
            next = dos_path.size();
        const std::string part = dos_path.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return "";   // a list names entries below its folder only
        const FolderIndex& index = folder_index(host.empty() ? dir : dir + "/" + host);
        if (!index.readable)
            return "";
        const std::string upper = upper_ascii(part);
        const std::string* found = nullptr;
        for (const auto* table : {&index.exact, &index.by_short, &index.by_upper}) {
            // The exact table is searched with the part as written; the short-name and upper-case
            // tables are searched with its upper-case form.
            const auto hit = table->find(table == &index.exact ? part : upper);
            if (hit != table->end()) {
                found = &hit->second;
                break;
            }
        }
        if (found == nullptr)
            return "";
        host = host.empty() ? *found : host + "/" + *found;
    }
    return host;
}

// Writes the host paths, one per line, into a mkstemp file whose name goes to host_list. The
// caller must remove that file. Lines that cannot be resolved are reported and skipped.
int translate_list(const std::string& list, const std::string& dir, std::string& host_list)
{
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        say("cannot read the list " + list + ": " + reason());
        return -1;
    }
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string name = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qm-list-XXXXXX";
    Fd out(mkstemp(name.data()));
    if (out.fd < 0) {
        say("cannot make a temporary list: " + reason());
        return -1;
    }
    std::string text, line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty())
            continue;
        const std::string host = resolve_dos_relative(dir, line);
        // A host name containing a newline is dropped, because the new list is newline-separated.
        if (host.empty() || host.find('\n') != std::string::npos) {
            say("left out " + line + ": no such file");
            continue;
        }
        text += host;
        text += '\n';
    }
    size_t done = 0;
    // Loops to finish partial writes; on failure the temporary file is removed before returning.
    while (done < text.size()) {
        const ssize_t n = write(out.fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            say("cannot write a temporary list: " + reason());
            unlink(name.c_str());
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    host_list = name;
    return 0;
}

int main(int argc, char** argv)
{
    catch_stops();
    // Stop signals are caught before the adapter starts any tool.
    return finish(adapter_main(argc, argv));
}

// Skips operands[0]. An operand made of the marker followed by a path is replaced by the marker
// followed by the translated temporary list, resolved against the current folder; a lone marker
// passes through unchanged. Each temporary name is added to lists for the caller to remove, and a
// bad list returns 2.
int append_operands(std::vector<std::string>& args, const std::vector<std::string>& operands,
                    char marker, std::vector<std::string>& lists)
{
    for (size_t i = 1; i < operands.size(); i++) {
        const std::string& a = operands[i];
        if (a.size() > 1 && a[0] == marker) {
            std::string host_list;
            if (translate_list(a.substr(1), absolute_path(""), host_list) != 0)
                return 2;
            lists.push_back(host_list);
            args.push_back(marker + host_list);
        } else {
            args.push_back(a);
        }
    }
    return 0;
}
