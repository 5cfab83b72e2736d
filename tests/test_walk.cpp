// The directory-tree walk: order, the counting, consuming and drive-root
// variants, links, limits and large directories.
#include "test_dos_fixture.h"

#include "dos/fs.h"
#include "dos/dir.h"
#include "fileops/walk.h"

namespace {

// Steps that write every event into a log, one line each.
struct Recorder {
    std::string log;
    WalkSteps steps;
    // The lambdas capture this, so copies of steps made later (as the consuming tests do) still
    // write into this Recorder's log, and the Recorder must outlive them.
    Recorder() {
        steps.entering = [this](const WalkDir& d) {
            // reopened marks the return to a parent after one of its subdirectories is done; the
            // start folder is level 1, so TOP logs as 1 and TOP\B as 2.
            log += (d.reopened ? "reopen " : "enter ") + d.path + " " + std::to_string(d.level) + "\n";
            return WalkStep::go_on;
        };
        steps.file = [this](const WalkDir&, const WalkEntry& e) {
            // A link to a folder reaches the file step rather than subdir, and is tagged both "
            // link" and " dir" from its attribute.
            log += "file " + e.name + (e.is_symlink ? " link" : "") +
                   ((e.attr & DOS_ATTR_DIRECTORY) != 0 ? " dir" : "") + "\n";
            return WalkStep::go_on;
        };
        steps.subdir = [this](const WalkDir&, const WalkEntry& e) {
            log += "subdir " + e.name + "\n";
            return WalkStep::go_on;
        };
        steps.leaving = [this](const WalkDir& d) {
            log += "leave " + d.path + "\n";
            return WalkStep::go_on;
        };
    }
};

// A tree with a subdirectory between files, an empty one and a deeper one.
void small_tree(const DosTree& t) {
    t.file("top/a.txt", "1");
    t.file("top/b/b1.txt", "22");
    t.file("top/b/c/c1.txt", "333");
    t.file("top/c.txt", "4444");
    t.dir("top/d");
    t.file("top/e.txt", "55555");
}

// Names come back as upper-case short names; after each subdirectory the parent is reopened at its
// own level before its next entry, and the empty D is still entered and left.
const char* SMALL_TREE_LOG =
    "enter C:\\TOP 1\n"
    "file A.TXT\n"
    "subdir B\n"
    "enter C:\\TOP\\B 2\n"
    "file B1.TXT\n"
    "subdir C\n"
    "enter C:\\TOP\\B\\C 3\n"
    "file C1.TXT\n"
    "leave C:\\TOP\\B\\C\n"
    "reopen C:\\TOP\\B 2\n"
    "leave C:\\TOP\\B\n"
    "reopen C:\\TOP 1\n"
    "file C.TXT\n"
    "subdir D\n"
    "enter C:\\TOP\\D 2\n"
    "leave C:\\TOP\\D\n"
    "reopen C:\\TOP 1\n"
    "file E.TXT\n"
    "leave C:\\TOP\n";

// Deletes what it meets, as the delete command does; names in keep stay.
struct Deleter {
    std::vector<std::string> keep;
    // files counts every file step, kept ones included; enters counts reopenings as well as first
    // entries.
    int files = 0, dirs = 0, enters = 0;
    WalkSteps steps;
    explicit Deleter(std::vector<std::string> k) : keep(std::move(k)) {
        steps.entering = [this](const WalkDir&) {
            ++enters;
            return WalkStep::go_on;
        };
        steps.file = [this](const WalkDir& d, const WalkEntry& e) {
            ++files;
            for (const std::string& k : keep)
                if (k == e.name) return WalkStep::go_on;
            // Removes by long name through the open directory, since e.name may be an 8.3 alias.
            EXPECT_EQ(dos_unlink_at(*d.dir, e.long_name), 0) << d.path << " " << e.name;
            return WalkStep::go_on;
        };
        steps.leaving = [this](const WalkDir& d) {
            ++dirs;
            // A directory holding what was kept stays.
            [[maybe_unused]] const int r = dos_rmdir_at(*d.parent, d.name);
            return WalkStep::go_on;
        };
    }
};

}  // namespace

// The tests loop over these so that one expected log shows the walk's order does not depend on how
// much is read per entry.
const WalkDetail DETAILS[] = {WalkDetail::everything, WalkDetail::sizes, WalkDetail::names};

TEST(Walk, CountingWalkVisitsEachEntryOnceInOrder) {
    DosTree t;
    small_tree(t);
    for (WalkDetail detail : DETAILS) {
        Recorder r;
        r.steps.detail = detail;
        EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, r.steps), WalkResult::done);
        EXPECT_EQ(r.log, SMALL_TREE_LOG) << int(detail);
    }
}

TEST(Walk, ASubdirectoryThatCannotBeOpenedEndsTheWalk) {
    DosTree t;
    small_tree(t);
    // Makes top/b/c fail to open once the walk reaches it.
    dos_inject_fault(DOS_FAULT_VANISH, 0, "top/b/c");
    Recorder r;
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, r.steps), WalkResult::open_failed);
    // The entering step for C runs before its open fails, and no leave lines follow, so the log
    // ends exactly here.
    const std::string last = "subdir C\nenter C:\\TOP\\B\\C 3\n";
    ASSERT_GE(r.log.size(), last.size());
    EXPECT_EQ(r.log.substr(r.log.size() - last.size()), last);
}

TEST(Walk, ConsumingWalkDeletesATree) {
    DosTree t;
    small_tree(t);
    Recorder r;
    // s starts as a copy of r's steps, whose lambdas still log into r.log; the overrides log
    // first, then delete by full path.
    WalkSteps s = r.steps;
    s.file = [&](const WalkDir& d, const WalkEntry& e) {
        r.steps.file(d, e);
        std::string p = d.path;
        path_append(p, e.name);
        EXPECT_EQ(dos_unlink(p), 0);
        return WalkStep::go_on;
    };
    s.leaving = [&](const WalkDir& d) {
        r.steps.leaving(d);
        // The directory is empty by now, as each of its files was unlinked in its file step.
        EXPECT_EQ(dos_rmdir(d.path), 0) << d.path;
        return WalkStep::go_on;
    };
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::consuming, s), WalkResult::done);
    // Deleting entries during a consuming walk leaves the same sequence of steps as counting over
    // the intact tree.
    EXPECT_EQ(r.log, SMALL_TREE_LOG);
    EXPECT_FALSE(t.exists("top"));
}

TEST(Walk, ConsumingWalkEndsWhenEntriesStayBehind) {
    DosTree t;
    t.file("top/a.txt");
    t.file("top/stuck/keep.txt");     // its directory cannot be removed
    t.file("top/stuck/go.txt");
    t.file("top/t.txt");
    t.file("top/u/keep.txt");
    Deleter d({"KEEP.TXT"});
    // The walk ends done although STUCK and U still hold KEEP.TXT: a directory that only holds
    // entries already passed over is not walked again.
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::consuming, d.steps), WalkResult::done);
    // Five file steps: A.TXT, both files in STUCK, T.TXT and U's KEEP.TXT; kept files are counted
    // too.
    EXPECT_EQ(d.files, 5);
    // Leaving steps for STUCK, U and TOP; the failed removals still count.
    EXPECT_EQ(d.dirs, 3);
    EXPECT_EQ(d.enters, 5);   // top, stuck, top again, u, top again
    EXPECT_TRUE(t.exists("top/stuck/keep.txt"));
    EXPECT_FALSE(t.exists("top/stuck/go.txt"));
    EXPECT_FALSE(t.exists("top/t.txt"));
}

TEST(Walk, ConsumingWalkReadsEntriesThatAppeared) {
    DosTree t;
    t.file("top/a.txt");
    t.file("top/sub/x.txt");
    Deleter d({});
    WalkSteps s = d.steps;
    s.file = [&](const WalkDir& dir, const WalkEntry& e) {
        // Created while the walk is inside SUB; the consuming walk reads TOP's listing again on
        // return, so the new file is met even though it sorts first.
        if (e.name == "X.TXT") t.file("top/0-new.txt");   // sorts before the rest
        return d.steps.file(dir, e);
    };
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::consuming, s), WalkResult::done);
    // A.TXT, X.TXT and the 0-NEW.TXT that appeared.
    EXPECT_EQ(d.files, 3);
    EXPECT_FALSE(t.exists("top"));
}

TEST(Walk, CountingWalkAfterAChangeSkipsByCount) {
    // As a reopening does: the listing is read again and the counter's
    // number of entries passed over.
    DosTree t;
    t.file("top/b.txt");
    t.dir("top/c");
    t.file("top/d.txt");
    Recorder r;
    WalkSteps s = r.steps;
    s.file = [&](const WalkDir& d, const WalkEntry& e) {
        if (e.name == "B.TXT") t.file("top/e.txt");   // after the position: seen
        return r.steps.file(d, e);
    };
    s.subdir = [&](const WalkDir& d, const WalkEntry& e) {
        t.file("top/z.txt");                          // also after it
        return r.steps.subdir(d, e);
    };
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, s), WalkResult::done);
    // Reopening after C passes over the two entries already handled (B.TXT, C) and reads on:
    // D.TXT, then the E.TXT and Z.TXT added after that position.
    EXPECT_NE(r.log.find("file D.TXT\nfile E.TXT\nfile Z.TXT\n"), std::string::npos) << r.log;
}

TEST(Walk, DriveRootWalk) {
    DosTree t;
    t.file("r1.txt", "1");
    t.file("dir/f.txt", "22");
    t.file("dir/sub/g.txt", "333");
    t.file("zz.txt", "4444");
    uint64_t total = 0;
    int files = 0;
    WalkSteps s;
    s.file = [&](const WalkDir&, const WalkEntry& e) {
        total += e.size;
        ++files;
        return WalkStep::go_on;
    };
    int top_level = -1;
    s.entering = [&](const WalkDir& d) {
        // Only the first entering call is kept: a drive-root walk starts at level 0, one below a
        // folder start.
        if (top_level < 0) top_level = d.level;
        return WalkStep::go_on;
    };
    EXPECT_EQ(walk_tree("C:\\", WalkKind::drive_root, s), WalkResult::done);
    EXPECT_EQ(top_level, 0);
    EXPECT_EQ(files, 4);
    // 1 + 2 + 3 + 4 bytes across the four files, two of them below the root.
    EXPECT_EQ(total, 10u);
}

TEST(Walk, LinksAreNeverFollowed) {
    DosTree t;
    t.file("top/real/f.txt");
    // Were links followed, ".." would loop through TOP forever and AWAY would bring in
    // outside/secret.txt; the expected log holds neither.
    t.link("..", "top/real/loop");          // a loop back up
    t.link(t.host("outside"), "top/away");  // a directory elsewhere
    t.file("outside/secret.txt");
    t.link("missing", "top/dangling");
    for (WalkDetail detail : DETAILS) {
        Recorder r;
        r.steps.detail = detail;
        EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, r.steps), WalkResult::done);
        EXPECT_EQ(r.log,
                  "enter C:\\TOP 1\n"
                  "file AWAY link dir\n"
                  "file DANGLING link\n"
                  "subdir REAL\n"
                  "enter C:\\TOP\\REAL 2\n"
                  "file F.TXT\n"
                  "file LOOP link dir\n"
                  "leave C:\\TOP\\REAL\n"
                  "reopen C:\\TOP 1\n"
                  "leave C:\\TOP\n")
            << int(detail);
    }
}

TEST(Walk, StepsCanStopAndSkip) {
    DosTree t;
    small_tree(t);
    int files = 0;
    WalkSteps s;
    // A stop from any step ends the whole walk at once with stopped; no further file is seen.
    s.file = [&](const WalkDir&, const WalkEntry&) { return ++files == 2 ? WalkStep::stop : WalkStep::go_on; };
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, s), WalkResult::stopped);
    EXPECT_EQ(files, 2);

    files = 0;
    s.file = [&](const WalkDir&, const WalkEntry&) {
        ++files;
        return WalkStep::go_on;
    };
    // skip passes over B without entering it, leaving A.TXT, C.TXT and E.TXT: 3 files.
    s.subdir = [](const WalkDir&, const WalkEntry& e) { return e.name == "B" ? WalkStep::skip : WalkStep::go_on; };
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, s), WalkResult::done);
    EXPECT_EQ(files, 3);

    // A start folder that does not exist gives open_failed before any step runs.
    EXPECT_EQ(walk_tree("C:\\NOWHERE", WalkKind::counting, s), WalkResult::open_failed);
    // Returning stop from opened on a reopening ends the walk when TOP is reopened after B.
    s.opened = [](const WalkDir& d) { return d.reopened ? WalkStep::stop : WalkStep::go_on; };
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, s), WalkResult::stopped);
}

TEST(Walk, DepthLimit) {
    DosTree t;
    std::string rel = "top";
    // 52 nested d folders below TOP, so deep.txt lies beyond WALK_MAX_LEVEL.
    for (int i = 0; i < 52; ++i) rel += "/d";
    t.file(rel + "/deep.txt");
    t.file("top/d/shallow.txt");
    int deepest = 0, limits = 0, files = 0;
    WalkSteps s;
    s.entering = [&](const WalkDir& d) {
        deepest = std::max(deepest, d.level);
        return WalkStep::go_on;
    };
    // Called once, at the folder at WALK_MAX_LEVEL whose subfolder cannot be entered; the walk
    // keeps going after it but still returns too_deep.
    s.limit = [&](const WalkDir& d, const WalkEntry&, WalkResult code) {
        EXPECT_EQ(code, WalkResult::too_deep);
        EXPECT_EQ(d.level, WALK_MAX_LEVEL);
        ++limits;
        return WalkStep::go_on;
    };
    s.file = [&](const WalkDir&, const WalkEntry&) {
        ++files;
        return WalkStep::go_on;
    };
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::counting, s), WalkResult::too_deep);
    EXPECT_EQ(deepest, WALK_MAX_LEVEL);
    EXPECT_EQ(limits, 1);
    // Only shallow.txt; deep.txt is below the folder not entered.
    EXPECT_EQ(files, 1);
}

TEST(Walk, PathLimit) {
    DosTree t;
    std::string rel = "top";
    // Each level adds 12 characters, a full 8.3 name, so paths grow by 13 with the separator.
    for (int i = 0; i < 40; ++i) rel += "/dddddddd.ddd";
    t.file(rel + "/f.txt");
    size_t longest = 0;
    int limits = 0;
    WalkSteps s;
    s.entering = [&](const WalkDir& d) {
        longest = std::max(longest, d.path.size());
        return WalkStep::go_on;
    };
    s.limit = [&](const WalkDir&, const WalkEntry&, WalkResult code) {
        EXPECT_EQ(code, WalkResult::path_too_long);
        ++limits;
        return WalkStep::go_on;
    };
    EXPECT_EQ(walk_tree("C:\\TOP", WalkKind::consuming, s), WalkResult::path_too_long);
    EXPECT_EQ(limits, 1);
    // The deepest path entered still leaves room for a separator, a full 12-character name and one
    // more character, while one more 13-character level would not.
    EXPECT_LE(longest + 1 + 12 + 1, WALK_MAX_PATH);
    EXPECT_GT(longest + 13 + 1 + 12 + 1, WALK_MAX_PATH);
}

// Reopening a directory after each of its subdirectories must not cost a
// reading of the whole directory: each directory is read about once (a
// directory changed in the instant of its reading may be read once more).
TEST(Walk, ManySubdirectoriesStayLinear) {
    DosTree t;
    // If each reopening after a subdirectory re-read BIG from the start, 10000 subdirectories
    // would cost about 10000 reads of BIG instead of one.
    const int n = 10000;
    t.dir("big");
    // Created on the host directly to keep setup fast.
    for (int i = 0; i < n; ++i) ASSERT_EQ(mkdir(t.host("big/sub" + std::to_string(i)).c_str(), 0755), 0);
    int entered = 0;
    WalkSteps s;
    s.entering = [&](const WalkDir& d) {
        if (!d.reopened) ++entered;
        return WalkStep::go_on;
    };
    // dos_listing_reads counts directory readings; the bound allows one per directory plus 100 for
    // re-reads of a directory changed while being read.
    uint64_t before = dos_listing_reads();
    EXPECT_EQ(walk_tree("C:\\BIG", WalkKind::counting, s), WalkResult::done);
    EXPECT_EQ(entered, n + 1);
    EXPECT_LE(dos_listing_reads() - before, uint64_t(n + 1) + 100);
    Deleter d({});
    before = dos_listing_reads();
    // The consuming walk removes each subdirectory as it leaves it, yet must stay within the same
    // bound.
    EXPECT_EQ(walk_tree("C:\\BIG", WalkKind::consuming, d.steps), WalkResult::done);
    EXPECT_LE(dos_listing_reads() - before, uint64_t(n + 1) + 100);
    // Every one of the 10000 subdirectories plus BIG itself.
    EXPECT_EQ(d.dirs, n + 1);
    EXPECT_FALSE(t.exists("big"));
}
