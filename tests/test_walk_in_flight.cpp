// The walks with several requests in flight: over a folder served by the
// slow file system (every request answered after a delay, as on a network
// mount) and, where FUSE cannot be mounted, over a local folder with the
// pool forced on. What the steps see must not depend on the pool.
#include <atomic>
#include <chrono>
#include <thread>

#include "test_dos_fixture.h"

#include "dos/dir.h"
#include "dos/in_flight.h"
#include "fileops/walk.h"
#include "support/slow_drive.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every step with what it was given, one line each.
struct Trace {
    std::string log;
    WalkSteps steps;
    explicit Trace(WalkDetail detail) {
        steps.detail = detail;
        steps.entering = [this](const WalkDir& d) {
            log += (d.reopened ? "reopen " : "enter ") + d.path + " " + std::to_string(d.level) + "\n";
            return WalkStep::go_on;
        };
        steps.file = [this](const WalkDir&, const WalkEntry& e) {
            log += "file " + e.name + " " + e.long_name + " attr " + std::to_string(e.attr) + " size " +
                   std::to_string(e.size) + (e.is_symlink ? " link" : "") + "\n";
            return WalkStep::go_on;
        };
        steps.subdir = [this](const WalkDir&, const WalkEntry& e) {
            log += "subdir " + e.name + " attr " + std::to_string(e.attr) + "\n";
            return WalkStep::go_on;
        };
        steps.leaving = [this](const WalkDir& d) {
            log += "leave " + d.path + "\n";
            return WalkStep::go_on;
        };
        steps.failed = [this](const WalkDir&, const WalkEntry& e, int error) {
            log += "failed " + e.long_name + " " + std::to_string(error) + "\n";
            return WalkStep::go_on;
        };
    }
};

// Folders of files of different sizes, a read-only file, a hidden one, a
// link to a folder, a dangling link and names that need 8.3 aliases.
void mixed_tree(const DosTree& t, int folders, int files) {
    for (int d = 0; d < folders; d++) {
        const std::string dir = "top/folder " + std::to_string(d);
        for (int f = 0; f < files; f++)
            t.file(dir + "/file number " + std::to_string(f) + ".text", std::string(size_t(f * 7 + d), 'x'));
        t.dir(dir + "/empty");
    }
    t.file("top/ro.txt", "read only");
    chmod(t.host("top/ro.txt").c_str(), 0444);
    t.file("top/hidden.txt", "h");
    EXPECT_EQ(dos_set_attr("C:\\TOP\\HIDDEN.TXT", DOS_ATTR_HIDDEN), 0);
    t.link("folder 0", "top/to folder");
    t.link("nowhere", "top/dangling");
}

struct InFlight : testing::Test {
    ~InFlight() override { dos_set_in_flight(DosInFlight::automatic); }
};

std::string walk_log(const std::string& start, WalkKind kind, WalkDetail detail, DosInFlight mode,
                     WalkResult& result) {
    dos_set_in_flight(mode);
    Trace trace(detail);
    result = walk_tree(start, kind, trace.steps);
    return trace.log;
}

std::string on_drive(std::string log, char from, char to) {
    for (size_t at = 0; (at = log.find(std::string(1, from) + ":\\", at)) != std::string::npos; at += 3)
        log[at] = to;
    return log;
}

TEST_F(InFlight, EveryWalkSeesTheSameWithOrWithoutThePool) {
    DosTree t;
    mixed_tree(t, 3, 40);
    const WalkDetail details[] = {WalkDetail::names, WalkDetail::sizes, WalkDetail::everything};
    SlowDrive slow;
    const bool mounted = slow.start(t, 1000);
    for (WalkDetail detail : details) {
        WalkResult want_result, result;
        const std::string want = walk_log("C:\\TOP", WalkKind::counting, detail, DosInFlight::never, want_result);
        EXPECT_EQ(want_result, WalkResult::done);
        EXPECT_EQ(walk_log("C:\\TOP", WalkKind::counting, detail, DosInFlight::always, result), want)
            << int(detail);
        EXPECT_EQ(result, want_result);
        if (mounted) {
            // The slow mount as a user meets it: the pool is chosen by itself.
            EXPECT_EQ(on_drive(walk_log("S:\\TOP", WalkKind::counting, detail, DosInFlight::automatic, result),
                               'S', 'C'),
                      want)
                << int(detail);
            EXPECT_EQ(result, want_result);
        }
    }
    if (!mounted)
        GTEST_SKIP() << "slow mount not tested: " << slow.why;
}

// A folder's listing as find first/next gives it, one line an entry.
std::string listing(const std::string& pattern, uint8_t mask, int detail, DosInFlight mode) {
    dos_set_in_flight(mode);
    std::string out;
    DosFind f;
    for (int r = dos_find_first(pattern, mask, f, true, detail); r == 0; r = dos_find_next(f))
        out += f.name + " " + f.long_name + " attr " + std::to_string(f.attr) + " size " +
               std::to_string(f.size) + " " + std::to_string(f.date) + " " + std::to_string(f.time) +
               (f.is_symlink ? " link" : "") + "\n";
    dos_find_close(f);
    return out;
}

TEST_F(InFlight, ListingsAreTheSameWithOrWithoutThePool) {
    DosTree t;
    mixed_tree(t, 1, 50);
    t.file("top/SYSTEM.BIN", "s");
    EXPECT_EQ(dos_set_attr("C:\\TOP\\SYSTEM.BIN", DOS_ATTR_SYSTEM), 0);
    SlowDrive slow;
    const bool mounted = slow.start(t, 1000);
    struct Case {
        const char* pattern;
        uint8_t mask;
        int detail;
    };
    const uint8_t all = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
    const Case cases[] = {
        {"TOP\\*.*", all, DOS_FIND_EVERYTHING},
        {"TOP\\*.*", DOS_ATTR_DIRECTORY, DOS_FIND_EVERYTHING},   // hidden and system passed over
        {"TOP\\*.*", all, DOS_FIND_NO_HSA},
        {"TOP\\*.*", all, DOS_FIND_NAMES},
        {"TOP\\FOLDER~1\\FILE*.*", all, DOS_FIND_EVERYTHING},
    };
    for (const Case& c : cases) {
        const std::string want = listing(std::string("C:\\") + c.pattern, c.mask, c.detail, DosInFlight::never);
        EXPECT_NE(want, "");
        EXPECT_EQ(listing(std::string("C:\\") + c.pattern, c.mask, c.detail, DosInFlight::always), want)
            << c.pattern << " " << int(c.mask) << " " << c.detail;
        if (mounted) {
            EXPECT_EQ(listing(std::string("S:\\") + c.pattern, c.mask, c.detail, DosInFlight::automatic), want)
                << c.pattern << " " << int(c.mask) << " " << c.detail;
        }
    }
    if (!mounted)
        GTEST_SKIP() << "slow mount not tested: " << slow.why;
}

TEST_F(InFlight, ADeleteWithThePoolRemovesTheSameTree) {
    for (DosInFlight mode : {DosInFlight::never, DosInFlight::always}) {
        DosTree t;
        mixed_tree(t, 2, 30);
        dos_set_in_flight(mode);
        int files = 0, dirs = 0;
        WalkSteps steps;
        steps.detail = WalkDetail::sizes;
        steps.file = [&](const WalkDir& d, const WalkEntry& e) {
            files += dos_unlink_at(*d.dir, e.long_name) == 0;
            return WalkStep::go_on;
        };
        steps.leaving = [&](const WalkDir& d) {
            dirs += d.parent != nullptr && dos_rmdir_at(*d.parent, d.name) == 0;
            return WalkStep::go_on;
        };
        EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::consuming, steps), WalkResult::done);
        EXPECT_FALSE(t.exists("top"));
        EXPECT_EQ(files, 2 * 30 + 4);
        EXPECT_EQ(dirs, 1 + 2 * 2);
    }
}

// How folder top/z changes while a walk runs (what leaves goes to elsewhere/z).
enum class Change { vanishes, to_link, to_other_folder, gains_a_file };
void change_folder_z(const DosTree& t, Change change) {
    if (change == Change::gains_a_file) {
        t.file("top/z/other.txt", "o");
        return;
    }
    std::filesystem::rename(t.host("top/z"), t.host("elsewhere/z"));
    if (change == Change::to_link)
        t.link(t.host("elsewhere/z"), "top/z");
    if (change == Change::to_other_folder)
        t.file("top/z/other.txt", "o");
}

// The trace's file step changes top/z when it reaches the file at, after a
// pause in which what runs ahead has long finished on a local disk.
void change_folder_z_at(Trace& trace, const DosTree& t, const std::string& at, Change change) {
    trace.steps.file = [&t, at, change, file = trace.steps.file](const WalkDir& d, const WalkEntry& e) {
        if (e.long_name == at) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            change_folder_z(t, change);
        }
        return file(d, e);
    };
}

// A folder later in the listing vanishes, becomes a link, is replaced by
// another folder or gains a file while the walk is at a file before it: met
// as it is when the walk reaches it. The change comes at the first file (before anything
// ran ahead for the folder) or at the file just before it (after the pool
// had time to open the folder ahead).
TEST_F(InFlight, AFolderChangedMidWalkIsMetAsItIsThen) {
    struct Case {
        const char* what;
        Change change;
        WalkDetail detail;
        WalkResult result;
        bool visits_folder;   // a file step for the folder's name (a link)
        bool sees_other;      // the new folder's file, or the new file
    };
    const Case cases[] = {
        {"vanishes (sizes)", Change::vanishes, WalkDetail::sizes, WalkResult::done, false, false},
        {"becomes a link (sizes)", Change::to_link, WalkDetail::sizes, WalkResult::done, true, false},
        {"another folder (sizes)", Change::to_other_folder, WalkDetail::sizes, WalkResult::done, false, true},
        {"gains a file (sizes)", Change::gains_a_file, WalkDetail::sizes, WalkResult::done, false, true},
        // Names only: the listing's word that it is a folder is taken, and
        // the folder cannot be opened.
        {"vanishes (names)", Change::vanishes, WalkDetail::names, WalkResult::open_failed, false, false},
        {"becomes a link (names)", Change::to_link, WalkDetail::names, WalkResult::open_failed, false, false},
        {"another folder (names)", Change::to_other_folder, WalkDetail::names, WalkResult::done, false, true},
        {"gains a file (names)", Change::gains_a_file, WalkDetail::names, WalkResult::done, false, true},
    };
    for (const Case& c : cases) {
        for (const char* at : {"a.txt", "m9.txt"}) {
            for (DosInFlight mode : {DosInFlight::never, DosInFlight::always}) {
                DosTree t;
                t.file("top/a.txt", "a");
                for (int f = 0; f < 20; f++)
                    t.file("top/m" + std::to_string(f) + ".txt", "m");
                t.file("top/z/inside.txt", "secret");
                t.dir("elsewhere");
                dos_set_in_flight(mode);
                Trace trace(c.detail);
                change_folder_z_at(trace, t, at, c.change);
                const std::string why = std::string(c.what) + " at " + at + " pool " +
                                        std::to_string(mode == DosInFlight::always);
                EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, trace.steps), c.result) << why;
                EXPECT_EQ(trace.log.find("INSIDE.TXT") != std::string::npos, c.change == Change::gains_a_file)
                    << why << "\n" << trace.log;
                EXPECT_EQ(trace.log.find("OTHER.TXT") != std::string::npos, c.sees_other) << why << "\n"
                                                                                           << trace.log;
                EXPECT_EQ(trace.log.find("file Z z") != std::string::npos, c.visits_folder) << why << "\n"
                                                                                               << trace.log;
            }
        }
    }
}

// The same when the change comes while the walk is inside the folder before
// it (deep in it, or at its last file): the walk comes back up, reads the
// changed listing again, and the next folder is met as it is then (a link
// as a link); a folder that only gained a file is entered with it.
TEST_F(InFlight, AFolderChangedWhileTheWalkIsInTheOneBeforeIt) {
    struct Case {
        const char* what;
        Change change;
        bool visits_folder, sees_inside, sees_other;
    };
    const Case cases[] = {
        {"becomes a link", Change::to_link, true, false, false},
        {"another folder", Change::to_other_folder, false, false, true},
        {"gains a file", Change::gains_a_file, false, true, true},
    };
    for (const Case& c : cases) {
        for (const char* at : {"d3.txt", "y9.txt"}) {
            for (DosInFlight mode : {DosInFlight::never, DosInFlight::always}) {
                DosTree t;
                for (int f = 0; f < 10; f++) {
                    t.file("top/y/y" + std::to_string(f) + ".txt", "y");
                    t.file("top/y/deep/d" + std::to_string(f) + ".txt", "d");
                }
                t.file("top/z/inside.txt", "secret");
                t.dir("elsewhere");
                dos_set_in_flight(mode);
                Trace trace(WalkDetail::names);
                change_folder_z_at(trace, t, at, c.change);
                const std::string why = std::string(c.what) + " at " + at + " pool " +
                                        std::to_string(mode == DosInFlight::always);
                EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, trace.steps), WalkResult::done) << why;
                EXPECT_EQ(trace.log.find("file Z z") != std::string::npos, c.visits_folder) << why << "\n"
                                                                                               << trace.log;
                EXPECT_EQ(trace.log.find("INSIDE.TXT") != std::string::npos, c.sees_inside) << why << "\n"
                                                                                             << trace.log;
                EXPECT_EQ(trace.log.find("OTHER.TXT") != std::string::npos, c.sees_other) << why << "\n"
                                                                                           << trace.log;
            }
        }
    }
}

// Escape (a step returning stop) over a 5 ms mount ends the walk promptly,
// and a delete stopped there has removed exactly what it counted.
TEST_F(InFlight, StoppingOnASlowMountEndsTheWalkPromptly) {
    DosTree t;
    mixed_tree(t, 4, 60);
    SlowDrive slow;
    if (!slow.start(t, 5000))
        GTEST_SKIP() << slow.why;
    for (WalkKind kind : {WalkKind::counting, WalkKind::consuming}) {
        std::atomic<bool> escape{false};
        Clock::time_point pressed;
        std::thread presser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            pressed = Clock::now();
            escape = true;
        });
        int removed = 0;
        WalkSteps steps;
        steps.detail = WalkDetail::everything;
        steps.before_entry = [&](const WalkDir&) { return escape ? WalkStep::stop : WalkStep::go_on; };
        steps.file = [&](const WalkDir& d, const WalkEntry& e) {
            if (kind == WalkKind::consuming && !e.is_symlink)
                removed += dos_unlink_at(*d.dir, e.long_name) == 0;
            return WalkStep::go_on;
        };
        const WalkResult r = walk_tree("S:\\TOP", kind, steps);
        const auto ended = Clock::now();
        presser.join();
        EXPECT_EQ(r, WalkResult::stopped);
        const double late_ms = std::chrono::duration<double, std::milli>(ended - pressed).count();
        EXPECT_LT(late_ms, 50.0);
        if (kind == WalkKind::consuming) {
            int left = 0;
            for (auto& e : std::filesystem::recursive_directory_iterator(t.host("top")))
                left += e.is_regular_file() && !e.is_symlink();
            EXPECT_GT(removed, 0);
            EXPECT_EQ(left + removed, 4 * 60 + 2);
        }
    }
}

}  // namespace
