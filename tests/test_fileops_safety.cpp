// A user's files are never lost: one folder reached by two letters or a
// link, link names in the target, a folder swapped for a link while a walk
// runs, fixed file names that are links, read-only drives reached another
// way, and the owner's own read-only files and folders handled by an
// ordinary user (a copy killed half way: test_leftovers.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/commands.h"
#include "dos/dir.h"
#include "fileops/copy_engine.h"
#include "platform/hostfile.h"
#include "screen/picture.h"
#include "support/slow_mount.h"
#include "test_fileops_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Safety : FileOpsTest {
    Safety()
    {
        c.file("DOCS/a.txt", "alpha");
        c.file("DOCS/SUB/b.txt", "bravo!");
        c.file("top.txt", "top");
    }
    void panels_at(const std::string& left, const std::string& right)
    {
        show(2, right);
        show(1, left);
        active_panel = 1;
    }
    // C: holds what it held at the start.
    void expect_c_intact() const
    {
        EXPECT_EQ(c.read("top.txt"), "top");
        EXPECT_EQ(c.read("DOCS/a.txt"), "alpha");
        EXPECT_EQ(c.read("DOCS/SUB/b.txt"), "bravo!");
    }
};

}  // namespace

TEST_F(Safety, OneFolderByTwoLettersOrALinkIsNeverLost)
{
    // E: is C: again; D:\HOME is a link to C:'s folder.
    ASSERT_EQ(dos_map_drive("E=" + c.root), 0);
    ASSERT_EQ(symlink(c.root.c_str(), d("home").c_str()), 0);
    struct Case {
        const char* right;
        const char* selected;
        void (*command)();
        const char* status;
    } cases[] = {
        {"E:\\", "top.txt", cmd_move, "Error: Illegal move."},
        {"D:\\HOME", "top.txt", cmd_move, "Error: Illegal move."},
        {"E:\\", "top.txt", cmd_copy, "Status: Copied 0 dirs and 1 files = 3 bytes."},
        {"D:\\HOME", "top.txt", cmd_copy, "Status: Copied 0 dirs and 1 files = 3 bytes."},
        {"E:\\", "DOCS", cmd_copy, "Error: Can't copy whole directory in to itself!"},
        {"E:\\DOCS\\SUB", "DOCS", cmd_move, "Error: Can't move whole directory in to itself!"},
        {"D:\\HOME\\DOCS", "DOCS", cmd_copy, "Error: Can't copy whole directory in to itself!"},
        {"D:\\HOME\\DOCS", "DOCS", cmd_move, "Error: Can't move whole directory in to itself!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.right) + " " + k.selected);
        panels_at("C:\\", k.right);
        select(1, {k.selected});
        k.command();
        EXPECT_EQ(status(), k.status);
        expect_c_intact();
        EXPECT_FALSE(c.exists("DOCS/SUB/DOCS"));
        EXPECT_FALSE(c.exists("DOCS/DOCS"));
    }
}

TEST_F(Safety, ATargetNameThatIsALinkIsNeverWrittenThrough)
{
    c.file("outside/victim.txt", "victim");
    ASSERT_EQ(symlink(c.host("outside").c_str(), d("DOCS").c_str()), 0);
    ASSERT_EQ(symlink(c.host("outside/victim.txt").c_str(), d("top.txt").c_str()), 0);
    panels_at("C:\\", "D:\\");
    // A file: the copy replaces the link itself.
    select(1, {"top.txt"});
    cmd_copy();
    EXPECT_EQ(status(), "Status: Copied 0 dirs and 1 files = 3 bytes.");
    EXPECT_FALSE(fs::is_symlink(d("top.txt")));
    EXPECT_EQ(d_read("top.txt"), "top");
    EXPECT_EQ(c.read("outside/victim.txt"), "victim");
    // A folder: refused as a directory that cannot be made, for copy and move.
    struct Case {
        void (*command)();
        const char* status;
    } cases[] = {
        {cmd_copy, "Error: Can't make directory. Drive is 'read-only'?"},
        {cmd_move, "Error: Can't make directory. 'read-only' drive?"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        panels_at("C:\\", "D:\\");
        select(1, {"DOCS"});
        k.command();
        EXPECT_EQ(status(), k.status);
        EXPECT_EQ(std::vector<std::string>{"victim.txt"}, [&] {
            std::vector<std::string> names;
            for (auto& e : fs::directory_iterator(c.host("outside")))
                names.push_back(e.path().filename().string());
            return names;
        }());
        expect_c_intact();
    }
    // The same into drive C, which tells it as the other drives do.
    d_file("LINKED/a.txt", "a");
    ASSERT_EQ(symlink(c.host("outside").c_str(), c.host("LINKED").c_str()), 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("into C: ") + k.status);
        panels_at("D:\\", "C:\\");
        select(1, {"LINKED"});
        k.command();
        EXPECT_EQ(status(), k.status);
        EXPECT_FALSE(fs::exists(c.host("outside/a.txt")));
        EXPECT_EQ(d_read("LINKED/a.txt"), "a");
    }
}

TEST_F(Safety, AFolderSwappedForALinkMidWalkIsAnError)
{
    c.file("outside/secret.txt", "secret");
    struct Case {
        void (*command)();
        const char* status;
    } cases[] = {
        {cmd_delete, "System error: Unexpected end of dir! Not FAT system?"},
        {cmd_move, "System error: Unexpected end of dir! Not FAT system?"},
        {cmd_copy, "System error: Unexpected end of dir!"},
    };
    settings.ask_delete = 0;
    settings.show_copy_progress = 0;   // the command's own walk meets the swap
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        fs::remove_all(c.host("DOCS"));
        fs::remove_all(d("DOCS"));
        c.file("DOCS/a.txt", "alpha");
        c.file("DOCS/SUB/b.txt", "bravo!");
        // Just before the walk opens SUB it becomes a link to outside.
        dos_inject_fault(DOS_FAULT_SWAP, 0, "DOCS/SUB=" + c.host("outside"));
        panels_at("C:\\", "D:\\");
        select(1, {"DOCS"});
        k.command();
        dos_clear_faults();
        EXPECT_EQ(status(), k.status);
        EXPECT_TRUE(fs::is_symlink(c.host("DOCS/SUB")));
        EXPECT_EQ(c.read("outside/secret.txt"), "secret");
        EXPECT_FALSE(d_exists("DOCS/SUB/secret.txt"));
        EXPECT_EQ(c.read("DOCS/SUB.swapped/b.txt"), "bravo!");
    }
}

TEST_F(Safety, FixedFilesAreNeverWrittenThroughLinks)
{
    c.file("victim.txt", "precious");
    const std::string victim = c.host("victim.txt");
    auto plant = [&](const char* name) {
        std::error_code ec;
        fs::remove(c.host(name), ec);
        ASSERT_EQ(symlink(victim.c_str(), c.host(name).c_str()), 0) << name;
    };
    // The selection list of a copy with its percentage.
    settings.show_copy_progress = 1;
    plant("vizar.tmp");
    panels_at("C:\\", "D:\\");
    select(1, {"top.txt"});
    cmd_copy();
    EXPECT_EQ(d_read("top.txt"), "top");
    EXPECT_FALSE(c.exists("vizar.tmp"));
    // The search report.
    plant("vizar.tmp");
    panels_at("C:\\", "D:\\");
    script("type *.TXT\nkey enter\nwait 5\nkey esc\n");
    search_files();
    EXPECT_FALSE(c.exists("vizar.tmp"));
    // The screenshot.
    plant("qm.pcx");
    program_dir = std::string(QM_BIN_DIR) + "/";
    save_screenshot(palette);
    program_dir.clear();
    EXPECT_FALSE(fs::is_symlink(c.host("qm.pcx")));
    EXPECT_GT(fs::file_size(c.host("qm.pcx")), 128u);
    // The configuration's temporary file.
    plant("qmanager.tmp");
    EXPECT_EQ(host_write_file_synced(c.host("qmanager.tmp"), "new text", ""), 0);
    EXPECT_EQ(c.read("qmanager.tmp"), "new text");
    EXPECT_FALSE(fs::is_symlink(c.host("qmanager.tmp")));

    EXPECT_EQ(c.read("victim.txt"), "precious");
}

TEST_F(Safety, AReadOnlyDriveHoldsWhateverLeadsThere)
{
    fs::create_directories(d("ro"));
    ASSERT_EQ(dos_map_drive("E=" + d("ro") + ",ro"), 0);
    ASSERT_EQ(symlink(d("ro").c_str(), c.host("INTO").c_str()), 0);
    for (const char* right : {"C:\\INTO", "D:\\RO"}) {
        SCOPED_TRACE(right);
        panels_at("C:\\", right);
        select(1, {"top.txt"});
        cmd_copy();
        EXPECT_EQ(status().rfind("Can't write destination file:", 0), 0u) << status();
        panels_at("C:\\", right);
        select(1, {"DOCS"});
        cmd_copy();
        panels_at("C:\\", right);
        select(1, {"top.txt"});
        cmd_move();
        EXPECT_TRUE(fs::is_empty(d("ro")));
        expect_c_intact();
    }
    int handle = -1;
    EXPECT_EQ(dos_create("C:\\INTO\\NEW.TXT", handle), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_mkdir("D:\\RO\\NEW"), DOS_WRITE_PROTECTED);
    EXPECT_TRUE(fs::is_empty(d("ro")));
    // A read-only drive around a writable one: the nearer root decides.
    ASSERT_EQ(dos_map_drive("G=" + fs::path(c.root).parent_path().string() + ",ro"), 0);
    EXPECT_EQ(dos_mkdir("C:\\NEW"), 0);
    EXPECT_TRUE(c.exists("NEW"));
}

namespace {

// The program run as a separate process, with a script.
struct Spawned {
    pid_t pid = -1;
    int wait_for_exit()
    {
        int st = 0;
        if (pid > 0 && waitpid(pid, &st, 0) == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return -1;
    }
};

Spawned spawn(const std::vector<std::string>& args, const std::string& output)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    Spawned s;
    if (posix_spawnp(&s.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        s.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return s;
}

// Row r of the left panel, the right panel on D:\, and the buttons.
std::string row(int r)
{
    return "click 10 " + std::to_string(52 + 12 * r + 5) + "\nwait 1\n";
}
const char* const RIGHT_ON_D =
    "wait 2\nclick 400 20\nwait 1\nclick 320 350\nwait 2\nkey d\nwait 3\nclick 100 20\nwait 1\n";
const char* const COPY = "click 300 390\nwait 3\n";
const char* const DELETE = "click 300 430\n";
const char* const MOVE = "click 300 448\nwait 3\n";
const char* const ATTRIBUTES = "click 440 390\n";

}  // namespace

namespace {

// Runs the program as the unprivileged user nobody (we run as root in CI,
// whose override of permissions would hide what an ordinary owner meets):
// a copy of the program and its pictures in a folder that user can reach,
// the drives in folders it owns. Where we are no root the program runs as
// we are; where nobody cannot be taken on, the tests say so and skip.
struct AsOwner {
    TempDir dir;
    std::string prog, c, d;
    std::string why_not;
    // Paths that stay root's when the rest is handed to nobody.
    std::vector<std::string> roots_own;

    AsOwner()
    {
        prog = dir.file("prog");
        c = dir.file("c");
        d = dir.file("d");
        for (const std::string& p : {prog, c, d})
            fs::create_directories(p);
        // The program with everything built beside it: the configuration
        // names the helper programs, and a missing one stops the start-up
        // at a question.
        for (const auto& e : fs::directory_iterator(QM_BIN_DIR)) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name == "qm_tests" || name.rfind("bench_", 0) == 0)
                continue;
            fs::copy_file(e.path(), prog + "/" + e.path().filename().string(),
                          fs::copy_options::copy_symlinks);
        }
        if (geteuid() != 0)
            return;
        if (access("/usr/bin/setpriv", X_OK) != 0) {
            why_not = "setpriv is not installed: the permission cases need an unprivileged user";
            return;
        }
        // The folders reachable for nobody, the drives and the script folder its own.
        for (const std::string& p : {dir.path, prog})
            chmod(p.c_str(), 0755);
    }
    // Hands every file below the drives to nobody (after the fixture is made).
    void give_away() const
    {
        if (geteuid() != 0)
            return;
        for (const std::string& p : {dir.path, c, d}) {
            if (chown(p.c_str(), 65534, 65534) != 0)
                ADD_FAILURE() << p;
            for (auto& e : fs::recursive_directory_iterator(p))
                if (lchown(e.path().c_str(), 65534, 65534) != 0)
                    ADD_FAILURE() << e.path();
        }
        for (const std::string& p : roots_own)
            if (lchown(p.c_str(), 0, 0) != 0)
                ADD_FAILURE() << p;
    }
    void put(const std::string& path, const std::string& data, mode_t mode) const
    {
        fs::create_directories(fs::path(path).parent_path());
        write_file(path, data);
        chmod(path.c_str(), mode);
    }
    int run(const std::string& script) const
    {
        give_away();
        write_file(dir.file("script.txt"), script);
        std::vector<std::string> args;
        if (geteuid() == 0)
            args = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        for (const std::string& a : {prog + "/qmanager", std::string("--headless"), std::string("--script"),
                                     dir.file("script.txt"), std::string("--program-dir"), prog,
                                     std::string("--drive"), "C=" + c, std::string("--drive"), "D=" + d})
            args.push_back(a);
        return spawn(args, dir.file("output.txt")).wait_for_exit();
    }
    std::string status_of(const std::string& name) const
    {
        Picture p;
        EXPECT_TRUE(read_picture(dir.file(name), 640, 480, p)) << read_file(dir.file("output.txt"));
        return status_text(p);
    }
    static bool exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }
};

mode_t mode_of(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(SafetyProcess, TheOwnersReadOnlyFilesAndFolders)
{
    AsOwner o;
    if (!o.why_not.empty())
        GTEST_SKIP() << o.why_not;
    // A read-only folder holding a read-only file and a read-only folder,
    // and a read-only file: delete takes them all.
    o.put(o.c + "/RO/f.txt", "f", 0444);
    o.put(o.c + "/RO/SUB/g.txt", "g", 0444);
    chmod((o.c + "/RO/SUB").c_str(), 0555);
    chmod((o.c + "/RO").c_str(), 0555);
    o.put(o.c + "/ro.txt", "r", 0444);
    EXPECT_EQ(o.run(std::string(RIGHT_ON_D) + row(0) + row(1) + DELETE +
                    "wait 2\nclick 240 140\nwait 3\nscreenshot delete.pcx\n"),
              0);
    EXPECT_EQ(o.status_of("delete.pcx"), "Status: Deleted 2 dirs and 3 files.");
    EXPECT_FALSE(o.exists(o.c + "/RO"));
    EXPECT_FALSE(o.exists(o.c + "/ro.txt"));

    // A copy replaces a read-only file; a move across drives leaves the
    // read-only source in one place only.
    o.put(o.c + "/new.txt", "new", 0644);
    o.put(o.d + "/new.txt", "old", 0444);
    EXPECT_EQ(o.run(std::string(RIGHT_ON_D) + row(0) + COPY + "screenshot copy.pcx\n"), 0);
    EXPECT_EQ(o.status_of("copy.pcx"), "Status: Copied 0 dirs and 1 files = 3 bytes.");
    EXPECT_EQ(read_file(o.d + "/new.txt"), "new");
    fs::remove(o.c + "/new.txt");
    o.put(o.c + "/moved.txt", "m", 0444);
    EXPECT_EQ(o.run(std::string(RIGHT_ON_D) + row(0) + MOVE + "screenshot move.pcx\n"), 0);
    EXPECT_EQ(o.status_of("move.pcx"), "Status: Moved 0 dirs and 1 files = 1 bytes.");
    EXPECT_FALSE(o.exists(o.c + "/moved.txt"));
    EXPECT_EQ(read_file(o.d + "/moved.txt"), "m");
    EXPECT_EQ(mode_of(o.d + "/moved.txt") & 0222, 0u);

    // The attributes dialog clears R and sets it again on a hidden file
    // (its H is stored beside it, which takes the write permission).
    fs::remove(o.c + "/moved.txt");
    const std::string attr = o.c + "/attr.txt";
    o.put(attr, "a", 0644);
    ASSERT_EQ(setxattr(attr.c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    chmod(attr.c_str(), 0444);
    const std::string toggle_r_and_ok = "wait 2\ngoto 324 218\nwait 1\nclick 324 218\nwait 1\ngoto 250 200\n"
                                        "wait 1\nclick 250 200\nwait 3\nscreenshot attr.pcx\n";
    for (mode_t write_bit : {0200, 0}) {
        SCOPED_TRACE(write_bit);
        EXPECT_EQ(o.run(std::string(RIGHT_ON_D) + row(0) + ATTRIBUTES + toggle_r_and_ok), 0);
        EXPECT_EQ(o.status_of("attr.pcx"), "");
        EXPECT_EQ(mode_of(attr) & 0222 & ~mode_t(022), write_bit);
        char stored[8] = {};
        EXPECT_EQ(getxattr(attr.c_str(), "user.DOSATTRIB", stored, sizeof stored - 1), 4);
        EXPECT_STREQ(stored, "0x22");
    }
}

// Delete on a network drive (the slow file system mounted as C:, 1 ms a
// request) run by an ordinary user: the removals run in several folders at
// once, a folder of root's in the tree keeps every file, the command says
// that a file could not go, and nothing outside the tree is touched.
TEST(SafetyProcess, DeleteOnANetworkDriveKeepsWhatTheUserCannotRemove)
{
    AsOwner o;
    if (!o.why_not.empty())
        GTEST_SKIP() << o.why_not;
#ifndef QM_SLOWFS
    GTEST_SKIP() << "the slow file system was not built (libfuse3 missing)";
#else
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting the slow file system needs root";
    const std::string served = o.dir.file("served");
    for (const char* folder : {"A", "B", "Z"})
        for (int f = 0; f < 30; f++)
            o.put(served + "/T/" + folder + "/f" + std::to_string(f) + ".txt", "x", 0644);
    o.put(served + "/keep.txt", "keep", 0644);
    o.roots_own = {served + "/T/B"};
    for (int f = 0; f < 30; f++)
        o.roots_own.push_back(served + "/T/B/f" + std::to_string(f) + ".txt");
    chmod(served.c_str(), 0755);
    // The run hands what is served to nobody through the mount.
    SlowMount mount;
    std::string why;
    if (!mount.start(QM_SLOWFS, served, o.c, 1000, why))
        GTEST_SKIP() << "slow mount not tested: " << why;
    EXPECT_EQ(o.run(std::string(RIGHT_ON_D) + row(0) + DELETE +
                    "wait 2\nclick 240 140\nwait 3\nscreenshot delete.pcx\n"),
              0);
    EXPECT_EQ(o.status_of("delete.pcx"), "Error: Can't delete file. File is locked/in use? Read-only drive?");
    mount.stop();
    int left_in_b = 0, left_elsewhere = 0;
    for (const auto& e : fs::recursive_directory_iterator(served + "/T"))
        if (e.is_regular_file())
            (e.path().parent_path().filename() == "B" ? left_in_b : left_elsewhere)++;
    EXPECT_EQ(left_in_b, 30);
    EXPECT_LT(left_elsewhere, 60) << "nothing went";
    EXPECT_EQ(read_file(served + "/keep.txt"), "keep");
#endif
}

TEST(SafetyProcess, AFolderWithoutSearchPermissionIsAnError)
{
    AsOwner o;
    if (!o.why_not.empty())
        GTEST_SKIP() << o.why_not;
    o.put(o.c + "/NOX/f.txt", "f", 0644);
    chmod((o.c + "/NOX").c_str(), 0644);   // names can be read, entries not reached
    EXPECT_EQ(o.run(std::string(RIGHT_ON_D) + row(0) + COPY + "screenshot prompt.pcx\nkey a\nwait 3\n" +
                    "screenshot copy.pcx\n" + DELETE + "wait 2\nclick 240 140\nwait 3\n" +
                    "screenshot delete.pcx\n"),
              0);
    EXPECT_EQ(o.status_of("prompt.pcx").rfind("Can't open source file:", 0), 0u) << o.status_of("prompt.pcx");
    EXPECT_EQ(o.status_of("copy.pcx").rfind("Status: Copied", 0), std::string::npos);
    EXPECT_FALSE(o.exists(o.d + "/NOX/f.txt"));
    EXPECT_EQ(o.status_of("delete.pcx"), "Error: Can't delete file. File is locked/in use? Read-only drive?");
    chmod((o.c + "/NOX").c_str(), 0755);
    EXPECT_EQ(read_file(o.c + "/NOX/f.txt"), "f");
}

// A file system that keeps no extended attributes (ramfs, mounted in a
// mount namespace of a child process): R still changes through the mode;
// asking for H/S/A there is the call's error, with R done all the same.
TEST(SafetyProcess, ReadOnlyWhereTheFileSystemKeepsNoAttributes)
{
    TempDir dir;
    const std::string mnt = dir.file("ramfs");
    fs::create_directories(mnt);
    struct Case {
        uint8_t attr;
        int result;
        bool read_only;
    } cases[] = {
        {DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE, 0, true},
        {DOS_ATTR_ARCHIVE, 0, false},
        {DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_ARCHIVE, DOS_ACCESS_DENIED, true},
        {DOS_ATTR_ARCHIVE, 0, false},
    };
    constexpr int NO_NAMESPACE = 77;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mnt.c_str(), "ramfs", 0, nullptr) != 0)
            _exit(NO_NAMESPACE);
        write_file(mnt + "/f.txt", "f");
        dos_reset_drives();
        if (dos_map_drive("C=" + mnt) != 0)
            _exit(100);
        int failed = 0;
        for (size_t i = 0; i < std::size(cases) && failed == 0; i++) {
            struct stat st {};
            if (dos_set_attr("C:\\F.TXT", cases[i].attr) != cases[i].result ||
                stat((mnt + "/f.txt").c_str(), &st) != 0 || ((st.st_mode & 0200) == 0) != cases[i].read_only)
                failed = int(i) + 1;
        }
        _exit(failed);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    if (WEXITSTATUS(st) == NO_NAMESPACE)
        GTEST_SKIP() << "no mount namespace here (needs root): no file system without attributes to try";
    EXPECT_EQ(WEXITSTATUS(st), 0) << "the first case that failed, counted from 1";
}

namespace {

// Every name below root, as relative paths (read as root: the modes of the
// owner's folders do not hide anything from the test).
std::vector<std::string> tree_of(const std::string& root)
{
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(e.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A folder its owner cannot list (mode 000) inside a selected folder: every
// command that walks the tree ends with its listing error, writes, removes
// and counts nothing it did not do, and leaves the locked folder as it was.
// TOP lists as LOCK (read first: capitals sort first), then a.txt.
TEST(SafetyProcess, AFolderThatCannotBeListedEndsEveryWalk)
{
    const std::string type_and_enter = "wait 2\ntype f.txt\nkey enter\nwait 5\n";
    struct Case {
        const char* command;
        std::string script;
        std::string message;
        std::vector<std::string> on_d;
    } cases[] = {
        {"copy", COPY, "System error: Unexpected end of dir!", {"TOP"}},
        {"move", MOVE, "System error: Unexpected end of dir! Not FAT system?", {"TOP"}},
        {"delete", std::string(DELETE) + "wait 2\nclick 240 140\nwait 3\n",
         "System error: Unexpected end of dir! Not FAT system?", {}},
        {"dir size", "click 520 390\nwait 3\n", "System error: Unexpected end of dir!!!", {}},
        {"search", "click 440 409\n" + type_and_enter, "System error: Unexpected end of dir!", {}},
        // The subdirectories box, then OK.
        {"attributes",
         std::string(ATTRIBUTES) + "wait 2\ngoto 324 200\nwait 1\nclick 324 200\nwait 1\ngoto 250 200\nwait 1\n"
                                   "click 250 200\nwait 3\n",
         "Can't open subdirectory!", {}},
        {"list export", "key f4\nwait 3\ntype d:\\list.txt\nkey enter\nwait 3\n", "Unexpected end of dir!", {}},
        {"pack's list", "click 440 466\nwait 2\ntype x.arj\nkey enter\nwait 3\n",
         "Can't make list file C:\\VIZAR.TMP", {}},
        // The report shows without the file figures; closing it shows why.
        {"drive information", "click 520 409\nwait 5\nkey esc\nwait 3\n",
         "System error: Unexpected end of dir!!!", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        AsOwner o;
        if (!o.why_not.empty())
            GTEST_SKIP() << o.why_not;
        o.put(o.c + "/TOP/a.txt", "a", 0644);
        o.put(o.c + "/TOP/LOCK/f.txt", "f", 0644);
        chmod((o.c + "/TOP/LOCK").c_str(), 0);
        EXPECT_EQ(o.run(std::string(RIGHT_ON_D) + row(0) + c.script + "screenshot end.pcx\n"), 0);
        EXPECT_EQ(o.status_of("end.pcx"), c.message);
        EXPECT_EQ(tree_of(o.c + "/TOP"), (std::vector<std::string>{"LOCK", "LOCK/f.txt", "a.txt"}));
        EXPECT_EQ(mode_of(o.c + "/TOP/LOCK"), 0u);
        EXPECT_EQ(tree_of(o.d), c.on_d);
        chmod((o.c + "/TOP/LOCK").c_str(), 0755);   // for the fixture's removal
    }
}
