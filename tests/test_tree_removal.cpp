// Delete's tree walk with its removals in flight: over a local folder with
// the pool forced on and over the slow file system (every request answered
// after a delay, as on a network mount; skipped with its reason where FUSE
// cannot be mounted). It must end as the one-at-a-time walk over a local
// folder does, and count exactly what it removed when it is stopped.
#include <atomic>
#include <chrono>
#include <thread>

#include "app/commands.h"
#include "dos/in_flight.h"
#include "fileops/tree_removal.h"
#include "support/slow_mount.h"
#include "test_fileops_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How a case reaches the tree: drive C: one request at a time or with the
// pool forced on, or drive S:, the slow file system over C:'s folder.
struct Reach {
    const char* what;
    DosInFlight mode;
    long delay_us;   // < 0: drive C: itself
};

const Reach LOCAL_ONE_AT_A_TIME{"local", DosInFlight::never, -1};
const Reach LOCAL_IN_FLIGHT{"local, in flight", DosInFlight::always, -1};
const Reach SLOW_0MS{"slow mount 0 ms", DosInFlight::automatic, 0};
const Reach SLOW_2MS{"slow mount 2 ms", DosInFlight::automatic, 2000};
const Reach SLOW_5MS{"slow mount 5 ms", DosInFlight::automatic, 5000};

struct TreeRemovalTest : FileOpsTest {
    SlowMount mount;
    std::string point, why_not_mounted;

    ~TreeRemovalTest() override
    {
        mount.stop();
        if (!point.empty())
            fs::remove(point);
        dos_set_in_flight(DosInFlight::automatic);
    }
    // The drive letter the case works on; 0 when the slow mount is not
    // there (why_not_mounted says why).
    char reach(const Reach& r)
    {
        dos_set_in_flight(r.mode);
        if (r.delay_us < 0)
            return 'C';
        mount.stop();
#ifdef QM_SLOWFS
        point = c.root + "-mnt";
        fs::create_directories(point);
        if (!mount.start(QM_SLOWFS, c.root, point, r.delay_us, why_not_mounted))
            return 0;
        EXPECT_EQ(dos_map_drive("S=" + point), 0);
        return 'S';
#else
        why_not_mounted = "the slow file system was not built (libfuse3 missing)";
        return 0;
#endif
    }

    // Files and links, and folders, below a host folder (itself included).
    struct Left {
        int files = 0, dirs = 0;
    };
    static Left left_in(const std::string& host)
    {
        Left n;
        if (!fs::exists(fs::symlink_status(host)))
            return n;
        n.dirs = 1;
        for (auto& e : fs::recursive_directory_iterator(host)) {
            if (e.is_directory() && !e.is_symlink())
                n.dirs++;
            else
                n.files++;
        }
        return n;
    }
};

// A tree of every kind the walk meets: folders of files, an empty one, a
// chain deeper than the folders opened ahead, a read-only folder holding a
// read-only file, a link to a folder outside and a dangling link. 3 + 20 +
// 10 + 1 + 1 + 2 files and links, 1 + 2 + 1 + 10 + 1 folders.
void mixed_tree(const DosTree& c, const std::string& top)
{
    for (int d = 0; d < 2; d++)
        for (int f = 0; f < 10; f++)
            c.file(top + "/folder " + std::to_string(d) + "/file number " + std::to_string(f) + ".text",
                   std::string(size_t(f * 13), 'x'));
    for (int f = 0; f < 3; f++)
        c.file(top + "/top" + std::to_string(f) + ".txt", "t");
    c.dir(top + "/EMPTY");
    std::string deep = top;
    for (int level = 0; level < 10; level++) {
        deep += "/d" + std::to_string(level);
        c.file(deep + "/f.txt", "f");
    }
    c.file(top + "/RO/ro.txt", "r");
    chmod(c.host(top + "/RO/ro.txt").c_str(), 0444);
    chmod(c.host(top + "/RO").c_str(), 0555);
    c.file("outside/kept.txt", "kept");
    c.link(c.host("outside"), top + "/to outside");
    c.link("nowhere", top + "/dangling");
}
constexpr int MIXED_FILES = 3 + 20 + 10 + 1 + 2;
constexpr int MIXED_DIRS = 1 + 2 + 1 + 10 + 1;

// Many folders of a few files (more than wait at once for their removal),
// and one folder of more files than are queued at once.
void wide_tree(const DosTree& c, const std::string& top)
{
    for (int d = 0; d < 90; d++)
        for (int f = 0; f < 3; f++)
            c.file(top + "/w" + std::to_string(d / 10) + "/w" + std::to_string(d) + "/" + std::to_string(f), "w");
    for (int f = 0; f < 2100; f++)
        c.file(top + "/bulk/" + std::to_string(f), "");
}
constexpr int WIDE_FILES = 90 * 3 + 2100;
constexpr int WIDE_DIRS = 1 + 9 + 90 + 1;

TEST_F(TreeRemovalTest, ATreeGoesAsOverALocalFolder)
{
    settings.ask_delete = 0;
    struct Case {
        Reach reach;
        void (*make)(const DosTree&, const std::string&);
        int files, dirs;
    };
    const Case cases[] = {
        {LOCAL_ONE_AT_A_TIME, mixed_tree, MIXED_FILES, MIXED_DIRS},
        {LOCAL_IN_FLIGHT, mixed_tree, MIXED_FILES, MIXED_DIRS},
        {SLOW_0MS, mixed_tree, MIXED_FILES, MIXED_DIRS},
        {SLOW_2MS, mixed_tree, MIXED_FILES, MIXED_DIRS},
        {LOCAL_ONE_AT_A_TIME, wide_tree, WIDE_FILES, WIDE_DIRS},
        {LOCAL_IN_FLIGHT, wide_tree, WIDE_FILES, WIDE_DIRS},
        {SLOW_0MS, wide_tree, WIDE_FILES, WIDE_DIRS},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.reach.what) + (k.make == wide_tree ? ", wide" : ", mixed"));
        k.make(c, "TREE");
        c.file("after.txt", "a");
        const char drive = reach(k.reach);
        if (drive == 0)
            continue;
        show(2, "D:\\");
        show(1, std::string(1, drive) + ":\\");
        active_panel = 1;
        select(1, {"TREE", "after.txt"});
        cmd_delete();
        EXPECT_EQ(status(), "Status: Deleted " + std::to_string(k.dirs) + " dirs and " +
                                std::to_string(k.files + 1) + " files.");
        EXPECT_FALSE(c.exists("TREE"));
        EXPECT_FALSE(c.exists("after.txt"));
        EXPECT_EQ(c.read("outside/kept.txt"), "kept");
        mount.stop();
    }
    if (!why_not_mounted.empty())
        GTEST_SKIP() << "slow mount not tested: " << why_not_mounted;
}

// A file that cannot go (held open by the program) ends the command with
// its message; what was counted is exactly what is gone, the rest stays.
TEST_F(TreeRemovalTest, AFileThatCannotGoEndsItAndTheRestStays)
{
    settings.ask_delete = 0;
    for (const Reach& r : {LOCAL_ONE_AT_A_TIME, LOCAL_IN_FLIGHT, SLOW_0MS, SLOW_2MS}) {
        for (bool through_command : {true, false}) {
            SCOPED_TRACE(std::string(r.what) + (through_command ? ", command" : ", walk"));
            mixed_tree(c, "TREE");
            const char drive = reach(r);
            if (drive == 0)
                continue;
            const std::string root = std::string(1, drive) + ":\\TREE";
            int handle = -1;
            const std::string held = (drive == 'S' ? point : c.root) + "/TREE/folder 1/file number 4.text";
            ASSERT_EQ(dos_open(held, DOS_READ, handle), 0);
            TreeRemoval run;
            if (through_command) {
                show(2, "D:\\");
                show(1, std::string(1, drive) + ":\\");
                active_panel = 1;
                select(1, {"TREE"});
                cmd_delete();
            } else {
                remove_tree(root, run, [] { return false; });
            }
            dos_close(handle);
            EXPECT_EQ(c.read("TREE/folder 1/file number 4.text"), std::string(4 * 13, 'x'));
            if (through_command) {
                EXPECT_EQ(status(), "Error: Can't delete file. File is locked/in use? Read-only drive?");
            } else {
                EXPECT_TRUE(run.failed);
                EXPECT_FALSE(run.aborted);
                const Left left = left_in(c.host("TREE"));
                EXPECT_EQ(run.files + left.files, MIXED_FILES);
                EXPECT_EQ(run.dirs + left.dirs, MIXED_DIRS);
            }
            EXPECT_EQ(c.read("outside/kept.txt"), "kept");
            mount.stop();
            std::error_code ec;
            chmod(c.host("TREE/RO").c_str(), 0755);
            fs::remove_all(c.host("TREE"), ec);
        }
    }
    if (!why_not_mounted.empty())
        GTEST_SKIP() << "slow mount not tested: " << why_not_mounted;
}

// Escape over a 5 ms mount, as the first removals come back (the walk
// still reads) or later (while the last removals run): the walk ends within
// 50 ms, and the counts are what is gone. The key comes from another
// thread, at a time counted from the first removal, so a slow build
// presses it as far into the work as a fast one.
TEST_F(TreeRemovalTest, EscapeOnASlowMountEndsPromptlyAndCountsWhatWent)
{
    for (int press_ms : {0, 150}) {
        SCOPED_TRACE(press_ms);
        for (int d = 0; d < 12; d++)
            for (int f = 0; f < 40; f++)
                c.file("TREE/d" + std::to_string(d) + "/" + std::to_string(f), "e");
        if (reach(SLOW_5MS) == 0)
            GTEST_SKIP() << why_not_mounted;
        std::atomic<bool> removing{false}, escape{false};
        Clock::time_point pressed;
        std::thread presser([&] {
            const auto give_up = Clock::now() + std::chrono::seconds(20);
            while (!removing && Clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(press_ms));
            pressed = Clock::now();
            escape = true;
        });
        TreeRemoval run;
        remove_tree("S:\\TREE", run, [&] {
            if (run.files > 0)
                removing = true;
            return escape.load();
        });
        const auto ended = Clock::now();
        presser.join();
        EXPECT_TRUE(run.aborted);
        EXPECT_FALSE(run.failed);
        const double late_ms = std::chrono::duration<double, std::milli>(ended - pressed).count();
        EXPECT_LT(late_ms, 50.0);
        mount.stop();
        const Left left = left_in(c.host("TREE"));
        EXPECT_GT(run.files, 0);
        EXPECT_GT(left.files, 0);
        EXPECT_EQ(run.files + left.files, 12 * 40);
        EXPECT_EQ(run.dirs + left.dirs, 1 + 12);
        std::error_code ec;
        fs::remove_all(c.host("TREE"), ec);
    }
}

}  // namespace
