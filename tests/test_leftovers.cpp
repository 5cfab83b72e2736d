// What a kill leaves: a copy killed half way with and without unnamed files,
// an extraction killed half way, and the sweep by the next copy or
// extraction into that folder, which takes only our own names whose
// program is gone and follows no link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "dos/leftovers.h"
#include "support/archive_files.h"
#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

// Names in a folder, sorted.
std::vector<std::string> names(const std::string& dir)
{
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Runs argv in a process group of its own, output to a file, with extra
// environment variables; returns its process id.
pid_t start(const std::vector<std::string>& argv, const std::string& output,
            const std::vector<std::pair<std::string, std::string>>& env = {})
{
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = open("/dev/null", O_RDONLY);
        if (out < 0 || none < 0)
            _exit(126);
        dup2(none, 0);
        dup2(out, 1);
        dup2(out, 2);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid > 0)
        setpgid(pid, pid);
    return pid;
}

int wait_exit(pid_t pid)
{
    int st = 0;
    if (pid <= 0 || waitpid(pid, &st, 0) != pid)
        return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Kills the whole process group and collects its leader.
int kill_group(pid_t pid)
{
    kill(-pid, SIGKILL);
    return wait_exit(pid);
}

// Waits until ready() or a minute has passed.
bool wait_until(const std::function<bool()>& ready)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The process has a regular file in the folder open (named or not) that
// holds exactly size bytes.
bool has_open_file_of(pid_t pid, const std::string& folder, uintmax_t size)
{
    std::error_code ec;
    for (auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        struct stat st;
        if (fs::read_symlink(e.path(), ec).string().rfind(folder + "/", 0) == 0 &&
            stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && uintmax_t(st.st_size) == size)
            return true;
    }
    return false;
}

// The program on C: and D: running a script (copy of the first row of C:
// into D:), with the given faults.
struct Program {
    TempDir dir;
    std::string c = dir.file("c"), d = dir.file("d");
    Program()
    {
        fs::create_directories(c);
        fs::create_directories(d);
    }
    pid_t copy_first_file(const std::string& from, const std::string& faults, const std::string& tag,
                          bool stay)
    {
        const std::string script =
            std::string("wait 2\nclick 400 20\nwait 1\nclick 320 350\nwait 2\nkey d\nwait 3\n"
                        "click 100 20\nwait 1\nclick 10 57\nwait 1\nclick 300 390\nwait 3\n") +
            (stay ? "wait 100000\n" : "");
        write_file(dir.file(tag + ".txt"), script);
        return start({QM_EXE, "--headless", "--script", dir.file(tag + ".txt"), "--program-dir", QM_BIN_DIR,
                      "--drive", "C=" + from, "--drive", "D=" + d},
                     dir.file(tag + ".out"), {{"QM_FAULTS", faults}});
    }
};

}  // namespace

TEST(Leftovers, AKilledCopyLeavesNothingTheNextCopyCannotClear)
{
    struct Case {
        const char* what;
        const char* faults;    // besides the stall
        bool named;            // the copy's file has a hidden name while it is written
    } cases[] = {
        {"unnamed file", "", false},
        {"no unnamed files", ",notmpfile", true},
    };
    const std::string data(3000000, 'k');
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Program p;
        write_file(p.c + "/big.bin", data);
        const std::string other = p.dir.file("other");
        fs::create_directories(other);
        write_file(other + "/small.txt", "small");

        // The copy stops for good half way.
        const pid_t stalled =
            p.copy_first_file(p.c, std::string("stall:1500000:big.bin") + k.faults, "stalled", true);
        ASSERT_TRUE(wait_until([&] { return has_open_file_of(stalled, p.d, 1500000); }))
            << read_file(p.dir.file("stalled.out"));
        std::vector<std::string> during = names(p.d);
        ASSERT_EQ(during.size(), k.named ? 1u : 0u);
        if (k.named) {
            EXPECT_TRUE(leftover_file_name(during[0])) << during[0];
            EXPECT_EQ(fs::file_size(p.d + "/" + during[0]), 1500000u);
        }
        // Another program copies into the folder meanwhile: the live copy's file stays.
        EXPECT_EQ(wait_exit(p.copy_first_file(other, k.faults + (k.faults[0] ? 1 : 0), "neighbour", false)), 0);
        during.push_back("small.txt");
        EXPECT_EQ(names(p.d), during);

        EXPECT_EQ(kill_group(stalled), 128 + SIGKILL);
        EXPECT_EQ(names(p.d), during);
        EXPECT_FALSE(fs::exists(p.d + "/big.bin"));

        // The next copy into the folder clears what the killed one left.
        EXPECT_EQ(wait_exit(p.copy_first_file(p.c, "", "again", false)), 0) << read_file(p.dir.file("again.out"));
        EXPECT_EQ(names(p.d), (std::vector<std::string>{"big.bin", "small.txt"}));
        EXPECT_TRUE(read_file(p.d + "/big.bin") == data);
    }
}

TEST(Leftovers, AKilledExtractionIsClearedByTheNextOne)
{
    // The stand-in unzip writes part of the archive and waits the first
    // time; the next time it extracts done.txt at once.
    TempDir dir;
    const std::string bin = dir.file("bin"), t = dir.file("t");
    fs::create_directories(bin);
    fs::create_directories(t);
    write_file(bin + "/unzip", "#!/bin/sh\nif [ -e " + dir.file("started") +
                                   " ]; then echo done > done.txt; exit 0; fi\n"
                                   "echo partial > partial.txt\n: > " +
                                   dir.file("started") + "\nexec /bin/sleep 60\n");
    fs::permissions(bin + "/unzip", fs::perms::owner_all);
    write_file(dir.file("a.zip"), zip_archive({{"done.txt", "done\n"}}));
    write_file(t + "/keep.txt", "keep");
    const std::string qmunzip = std::string(QM_BIN_DIR) + "/qmunzip";
    auto extract = [&](const std::string& out) {
        return start({qmunzip, "-d", "-o", dir.file("a.zip"), t}, dir.file(out), {{"PATH", bin}});
    };

    const pid_t stalled = extract("stalled.out");
    ASSERT_TRUE(wait_until([&] { return fs::exists(dir.file("started")); }));
    const std::vector<std::string> during = names(t);
    ASSERT_EQ(during.size(), 2u);
    const std::string stage = during[0];
    EXPECT_TRUE(leftover_folder_name(stage)) << stage;

    // Another extraction into the folder meanwhile leaves the live stage alone.
    EXPECT_EQ(wait_exit(extract("neighbour.out")), 0) << read_file(dir.file("neighbour.out"));
    EXPECT_EQ(names(t), (std::vector<std::string>{stage, "done.txt", "keep.txt"}));
    EXPECT_EQ(read_file(t + "/" + stage + "/partial.txt"), "partial\n");

    // Killed with its packer: the stage stays, until the next extraction.
    EXPECT_EQ(kill_group(stalled), 128 + SIGKILL);
    EXPECT_TRUE(fs::exists(t + "/" + stage + "/partial.txt"));
    fs::remove(t + "/done.txt");
    EXPECT_EQ(wait_exit(extract("again.out")), 0) << read_file(dir.file("again.out"));
    EXPECT_EQ(names(t), (std::vector<std::string>{"done.txt", "keep.txt"}));
}

TEST(Leftovers, TheSweepTakesOnlyOurNamesWhoseLockIsFree)
{
    TempDir dir;
    const std::string w = dir.file("w"), outside = dir.file("outside");
    fs::create_directories(w);
    fs::create_directories(outside);
    write_file(outside + "/precious.txt", "precious");
    const int w_fd = open(w.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(w_fd, 0);

    // Leftovers of programs that are gone: a copy's file, and a stage with a
    // read-only folder holding a read-only file and a link leading out.
    write_file(w + "/.qm-Gone01.tmp", "partial");
    fs::create_directories(w + "/.qm-extract-Gone02/RO");
    write_file(w + "/.qm-extract-Gone02/RO/f.txt", "f");
    fs::create_directory_symlink(outside, w + "/.qm-extract-Gone02/RO/out");
    chmod((w + "/.qm-extract-Gone02/RO/f.txt").c_str(), 0444);
    chmod((w + "/.qm-extract-Gone02/RO").c_str(), 0555);
    // Held by a live process (this one): made as the program makes them.
    std::string held_file, held_folder;
    const int file_fd = leftover_create_file(w_fd, held_file);
    const int folder_fd = leftover_make_folder(w_fd, held_folder);
    ASSERT_GE(file_fd, 0);
    ASSERT_GE(folder_fd, 0);
    write_file(w + "/" + held_folder + "/part.txt", "part");
    // What is not ours, or not what our names are made for.
    const std::vector<std::string> kept = {".qm-1234-5.tmp", ".qm-ABCDEF.tmp.x", ".qm-extract-ABCDE", "user.txt"};
    for (const std::string& name : kept)
        write_file(w + "/" + name, "the user's");
    fs::create_directory(w + "/.qm-DirAaa.tmp");
    fs::create_symlink(outside + "/precious.txt", w + "/.qm-LnkBbb.tmp");
    fs::create_directory_symlink(outside, w + "/.qm-extract-LnkCcc");
    ASSERT_EQ(mkfifo((w + "/.qm-FifoDd.tmp").c_str(), 0644), 0);

    // Swept by an ordinary user, as owner of the folder: root's override
    // would hide a read-only folder.
    auto sweep_as_owner = [&]() {
        if (geteuid() == 0) {
            for (auto& e : fs::recursive_directory_iterator(dir.path))
                if (lchown(e.path().c_str(), 65534, 65534) != 0)
                    ADD_FAILURE() << e.path();
            chmod(dir.path.c_str(), 0755);
        }
        const pid_t pid = fork();
        if (pid == 0) {
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                _exit(255);
            _exit(leftovers_sweep(w_fd));
        }
        return wait_exit(pid);
    };
    EXPECT_EQ(sweep_as_owner(), 2);
    std::vector<std::string> expected = kept;
    for (const char* name : {".qm-DirAaa.tmp", ".qm-LnkBbb.tmp", ".qm-extract-LnkCcc", ".qm-FifoDd.tmp"})
        expected.push_back(name);
    expected.push_back(held_file);
    expected.push_back(held_folder);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(w), expected);
    EXPECT_EQ(read_file(w + "/" + held_folder + "/part.txt"), "part");
    EXPECT_EQ(read_file(outside + "/precious.txt"), "precious");

    // Their process ends: the next sweep takes them.
    close(file_fd);
    close(folder_fd);
    EXPECT_EQ(sweep_as_owner(), 2);
    EXPECT_FALSE(fs::exists(w + "/" + held_file));
    EXPECT_FALSE(fs::exists(w + "/" + held_folder));
    EXPECT_EQ(names(outside), std::vector<std::string>{"precious.txt"});
    close(w_fd);
}
