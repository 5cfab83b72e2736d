// Listing and walking large trees through the DOS personality, against the
// host's own tools on the same trees. Prints timings and ratios.
//
//   bench_listing [WORK_DIR]      (default: $TMPDIR or /tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fileops/walk.h"
#include "dos/dos.h"

// posix_spawnp below passes this environment to each tool, so the tools see the same PATH and
// variables as this program.
extern char** environ;

namespace {

// Uses steady_clock, so a change of the system clock during a run cannot shift a figure.
double seconds_of(const std::function<void()>& fn) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Keeps the fastest of the runs; the start value of 1e9 loses to any real run, and a count of zero
// or less returns that 1e9.
double best_of(int runs, const std::function<void()>& fn) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) best = std::min(best, seconds_of(fn));
    return best;
}

// Runs a host tool with its output thrown away.
void run_tool(const std::vector<std::string>& argv) {
    // The argument strings stay owned by argv; the pointer list only borrows them and ends with
    // the null that the spawn call requires.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The one file action reopens descriptor 1 on /dev/null in the child, so only the tool's
    // standard output is thrown away and its error output still shows.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH for the bare tool name; a tool that cannot be started ends the
    // whole benchmark with status 1.
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
        fprintf(stderr, "cannot start %s\n", args[0]);
        exit(1);
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    // The exit status is not examined, so only the time the tool takes counts.
    waitpid(pid, &status, 0);
}

// Creates the file if needed and writes one byte at its start; an existing file is not truncated,
// and errors are ignored.
void touch(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (write(fd, "x", 1) != 1) {
        }
        close(fd);
    }
}

// Counts the entries that find first/next returns until either call reports a nonzero code; the
// detail argument sets how much of each entry is filled in.
long list_all(const std::string& pattern, int detail = DOS_FIND_EVERYTHING) {
    long n = 0;
    DosFind f;
    for (int e = dos_find_first(pattern, 0x16, f, false, detail); e == 0; e = dos_find_next(f)) ++n;
    return n;
}

// A ratio above 1 means ours took longer than the tool; both times are printed in milliseconds.
void report(const char* what, double ours, double tool, const char* tool_name) {
    printf("%-44s %9.1f ms   %-10s %8.1f ms   ratio %5.1f\n", what, ours * 1e3, tool_name, tool * 1e3,
           ours / tool);
}

}  // namespace

int main(int argc, char** argv) {
    // The work folder comes from the first argument, else from TMPDIR, else /tmp.
    std::string base = argc > 1 ? argv[1] : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    std::string root = base + "/qm_bench_XXXXXX";
    // mkdtemp replaces the XXXXXX in root's own buffer, so root holds the real folder name from
    // here on.
    if (mkdtemp(root.data()) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    printf("building trees in %s ...\n", root.c_str());
    const std::string files = root + "/files";
    mkdir(files.c_str(), 0755);
    for (int i = 0; i < 20000; ++i) touch(files + "/Document number " + std::to_string(i) + ".text");
    // A separate folder, so the names-only figure labelled first is taken on a directory not
    // listed before.
    const std::string names = root + "/names";   // the same again, for a first names-only listing
    mkdir(names.c_str(), 0755);
    for (int i = 0; i < 20000; ++i) touch(names + "/Document number " + std::to_string(i) + ".text");
    const std::string tree = root + "/tree";
    mkdir(tree.c_str(), 0755);
    // 100 folders of 1,000 files give the 100,000 files, and many adds 20,000 empty subdirectories
    // under the same tree.
    for (int d = 0; d < 100; ++d) {
        std::string dir = tree + "/Folder " + std::to_string(d);
        mkdir(dir.c_str(), 0755);
        for (int i = 0; i < 1000; ++i) touch(dir + "/file" + std::to_string(i) + ".dat");
    }
    const std::string many = tree + "/many";
    mkdir(many.c_str(), 0755);
    for (int i = 0; i < 20000; ++i) mkdir((many + "/sub" + std::to_string(i)).c_str(), 0755);
    // Flushes the building writes so that their writing back does not fall into the timings.
    sync();
    sleep(1);   // let the directories' times settle

    dos_reset_drives();
    // The uppercase DOS paths below, such as C:\FILES, name the lowercase host folders under root.
    dos_map_drive("C=" + root);

    // Listing a directory of 20,000 files.
    long n = 0;
    // The first listing is timed once, not as a best of several, so it keeps whatever the first
    // pass costs; the later figures are the best of 5.
    double first = seconds_of([&] { n = list_all("C:\\FILES\\*.*"); });
    double warm = best_of(5, [&] { n = list_all("C:\\FILES\\*.*"); });
    double ls = best_of(5, [&] { run_tool({"ls", "-f", files}); });
    // ls -l is timed as well because it fetches each entry's details, unlike ls -f.
    double ls_l = best_of(3, [&] { run_tool({"ls", "-l", files}); });
    printf("%ld entries listed\n", n);
    report("find first/next, 20,000 files (first)", first, ls, "ls -f");
    report("find first/next, 20,000 files (again)", warm, ls, "ls -f");
    report("find first/next, 20,000 files (again)", warm, ls_l, "ls -l");
    // A caller that needs only names (and the directory bit).
    double names_first = seconds_of([&] { n = list_all("C:\\NAMES\\*.*", DOS_FIND_NAMES); });
    double names_warm = best_of(5, [&] { n = list_all("C:\\NAMES\\*.*", DOS_FIND_NAMES); });
    report("names only, 20,000 files (first)", names_first, ls, "ls -f");
    report("names only, 20,000 files (again)", names_warm, ls, "ls -f");

    // Counting walk over 100,000 files and a directory of 20,000 subdirectories.
    long files_seen = 0, dirs_seen = 0;
    WalkSteps steps;
    steps.file = [&](const WalkDir&, const WalkEntry&) {
        ++files_seen;
        return WalkStep::go_on;
    };
    // A directory the walk enters again is reported as reopened and is not counted twice.
    steps.entering = [&](const WalkDir& d) {
        if (!d.reopened) ++dirs_seen;
        return WalkStep::go_on;
    };
    auto walk_all = [&] {
        // The result is what the figures show: a failing walk ends early.
        [[maybe_unused]] const WalkResult r = walk_tree("C:\\TREE", WalkKind::counting, steps);
    };
    // The walk is timed once, while find gets the best of 3 runs.
    double walk = seconds_of(walk_all);
    printf("walk: %ld files, %ld directories\n", files_seen, dirs_seen);
    double find = best_of(3, [&] { run_tool({"find", tree}); });
    double find_ls = best_of(1, [&] { run_tool({"find", tree, "-ls"}); });
    report("counting walk, 100,000 files + 20,000 dirs", walk, find, "find");
    report("counting walk, 100,000 files + 20,000 dirs", walk, find_ls, "find -ls");
    // Only the first walk's counts are printed; these resets do not feed any later output.
    files_seen = dirs_seen = 0;
    steps.detail = WalkDetail::names;
    double walk_names = seconds_of(walk_all);
    report("counting walk, names only", walk_names, find, "find");
    steps.detail = WalkDetail::sizes;
    double walk_sizes = seconds_of(walk_all);
    report("counting walk, sizes without H/S/A", walk_sizes, find, "find");

    // Consuming walk removing the 20,000 subdirectories, against find -delete
    // on a second copy.
    WalkSteps remove;
    // The removal happens when the walk leaves a directory, after its contents; the walk's own
    // start has no parent, so C:\TREE\MANY itself stays.
    remove.leaving = [](const WalkDir& d) {
        // A directory that cannot go shows in the tree left behind.
        if (d.parent != nullptr && dos_rmdir_at(*d.parent, d.name) != 0) {
        }
        return WalkStep::go_on;
    };
    sync();   // the trees' own writing back is not part of either figure
    double consume = seconds_of([&] {
        [[maybe_unused]] const WalkResult r = walk_tree("C:\\TREE\\MANY", WalkKind::consuming, remove);
    });
    // A fresh tree of the same shape, 20,000 empty subdirectories, since the walk has already
    // removed those of many.
    const std::string many2 = root + "/many2";
    mkdir(many2.c_str(), 0755);
    for (int i = 0; i < 20000; ++i) mkdir((many2 + "/sub" + std::to_string(i)).c_str(), 0755);
    sync();
    double del = seconds_of([&] { run_tool({"find", many2, "-delete"}); });
    report("consuming walk removing 20,000 dirs", consume, del, "find -del");

    // The error_code overload does not throw if the tree cannot be fully removed.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
