// Find first / find next: masks, order, dot entries, links, special files.
#include "test_dos_fixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/xattr.h>

#include <set>
#include <vector>

namespace {

std::vector<DosEntry> list(const std::string& pattern, uint8_t mask, bool long_names = false,
                           int* first_error = nullptr) {
    std::vector<DosEntry> out;
    DosFind f;
    int e = dos_find_first(pattern, mask, f, long_names);
    if (first_error != nullptr) *first_error = e;
    for (; e == 0; e = dos_find_next(f)) out.push_back(f);
    return out;
}

std::string names(const std::vector<DosEntry>& v) {
    std::string s;
    for (const DosEntry& e : v) s += (s.empty() ? "" : " ") + e.name;
    return s;
}

}  // namespace

// Checks which entries each attribute mask admits, their order, 8.3 wildcard matching and the code
// each kind of failed search returns; 0x16 asks for hidden, system and directory entries together.
TEST(DosFind, MasksAndOrder) {
    DosTree t;
    t.file("zeta.txt", "zz");
    t.file("Alpha.doc", "a");
    // A leading dot makes the entry hidden: it shows, as HIDDEN~1, only under masks that include
    // DOS_ATTR_HIDDEN.
    t.file(".hidden", "h");
    t.file("system.sys", "s");
    // The stored DOSATTRIB attribute marks this file as system, so it is listed under 0x16 but not
    // under the DOS_ATTR_HIDDEN mask alone.
    ASSERT_EQ(setxattr(t.host("system.sys").c_str(), "user.DOSATTRIB", "0x24", 4, 0), 0);
    // The space in "Sub Dir" forces the alias SUBDIR~1, and inner gives the subdirectory rows a
    // child directory to list.
    t.dir("Sub Dir/inner");
    t.file("Sub Dir/inner/f.txt");
    // expected holds the space-joined aliases in host-name byte order, so ".hidden" comes before
    // "Alpha.doc" and "Sub Dir" before "system.sys" ('.' < 'A' < 'S' < 's').
    struct Case {
        const char* pattern;
        uint8_t mask;
        const char* expected;
    } cases[] = {
        // Normal files always; hidden, system, directories when asked; sorted
        // by host name.
        {"C:\\*.*", 0, "ALPHA.DOC ZETA.TXT"},
        {"C:\\*.*", DOS_ATTR_DIRECTORY, "ALPHA.DOC SUBDIR~1 ZETA.TXT"},
        {"C:\\*.*", 0x16, "HIDDEN~1 ALPHA.DOC SUBDIR~1 SYSTEM.SYS ZETA.TXT"},
        {"C:\\*.*", DOS_ATTR_HIDDEN, "HIDDEN~1 ALPHA.DOC ZETA.TXT"},
        // "." and ".." first below a root.
        {"C:\\SUBDIR~1\\*.*", 0x16, ". .. INNER"},
        {"C:\\SUBDIR~1\\*.*", 0, ""},
        {"C:\\SUBDIR~1\\INNER\\*.*", 0x16, ". .. F.TXT"},
        // DOS 8.3 matching: "*" is a name without extension.
        {"C:\\*.TXT", 0x16, "ZETA.TXT"},
        {"C:\\Z???.*", 0x16, "ZETA.TXT"},
        {"C:\\*", 0x16, "HIDDEN~1 SUBDIR~1"},
        {"C:\\zeta.txt", 0x16, "ZETA.TXT"},
        {"C:\\Sub Dir", 0x16, "SUBDIR~1"},
    };
    // The pattern is streamed on failure so the failing row can be told apart.
    for (const Case& c : cases) EXPECT_EQ(names(list(c.pattern, c.mask)), c.expected) << c.pattern;

    // Every failed search gives an empty list, so only the first call's code separates a missing
    // directory, a directory with no match, a plain name with no match, and drive A:, which
    // reports not ready.
    int e = 0;
    list("C:\\NOPE\\*.*", 0x16, false, &e);
    EXPECT_EQ(e, DOS_PATH_NOT_FOUND);
    list("C:\\*.XYZ", 0x16, false, &e);
    EXPECT_EQ(e, DOS_NO_MORE_FILES);
    list("C:\\nothing.txt", 0x16, false, &e);
    EXPECT_EQ(e, DOS_FILE_NOT_FOUND);
    list("A:\\*.*", 0x16, false, &e);
    EXPECT_EQ(e, DOS_NOT_READY);
}

// Entries come back in host-name order, so want is listed in that order; there are no dot entries
// at the root, hence six records.
TEST(DosFind, EntryRecords) {
    DosTree t;
    t.file("data.bin", std::string(1234, 'x'));
    t.dir("Dir");
    t.link("data.bin", "to-file");
    t.link("Dir", "to-dir");
    // A link whose target is missing is still listed, as an archive entry of size 0.
    t.link("nowhere", "dangling");
    // A FIFO is listed like an empty normal file.
    mkfifo(t.host("pipe").c_str(), 0644);
    std::vector<DosEntry> v = list("C:\\*.*", 0x16);
    ASSERT_EQ(v.size(), 6u);
    struct Want {
        const char* long_name;
        const char* name;
        uint8_t attr;
        uint64_t size;
        bool link;
    } want[] = {
        {"Dir", "DIR", DOS_ATTR_DIRECTORY, 0, false},
        {"dangling", "DANGLING", DOS_ATTR_ARCHIVE, 0, true},
        {"data.bin", "DATA.BIN", DOS_ATTR_ARCHIVE, 1234, false},
        {"pipe", "PIPE", DOS_ATTR_ARCHIVE, 0, false},
        {"to-dir", "TO-DIR", DOS_ATTR_DIRECTORY, 0, true},
        {"to-file", "TO-FILE", DOS_ATTR_ARCHIVE, 1234, true},
    };
    // Size and directory bit of a linked entry come from its target, while is_symlink reports the
    // link itself: to-file shows 1234 and to-dir shows DOS_ATTR_DIRECTORY.
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].long_name, want[i].long_name);
        EXPECT_EQ(v[i].name, want[i].name) << want[i].long_name;
        EXPECT_EQ(v[i].attr, want[i].attr) << want[i].long_name;
        EXPECT_EQ(v[i].size, want[i].size) << want[i].long_name;
        EXPECT_EQ(v[i].is_symlink, want[i].link) << want[i].long_name;
    }
    // A linked directory is listed as a directory, so it can be entered.
    EXPECT_EQ(names(list("C:\\TO-DIR\\*.*", 0x16)), ". ..");
}

// truncate sets the size without writing data; 5,000,000,000 lies past 4,294,967,295, so the
// record must carry the exact 64-bit size.
TEST(DosFind, ExactSizeBeyondFourGigabytes) {
    DosTree t;
    t.file("big.img");
    ASSERT_EQ(truncate(t.host("big.img").c_str(), 5000000000LL), 0);
    std::vector<DosEntry> v = list("C:\\BIG.IMG", 0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].size, 5000000000ULL);
}

TEST(DosFind, LongNamePatterns) {
    DosTree t;
    t.file("Annual Report 2023.pdf");
    t.file("notes.txt");
    // With long_names set the pattern is matched against host names and case is ignored ("report"
    // finds "Report"), but the entry is still reported by its alias; without it the same pattern
    // matches no alias.
    EXPECT_EQ(names(list("C:\\*report*", 0, true)), "ANNUAL~1.PDF");
    EXPECT_EQ(names(list("C:\\*report*", 0, false)), "");
    // Under long names "*" also matches names with an extension, unlike the 8.3 row "C:\\*" in
    // MasksAndOrder, which left out ALPHA.DOC and ZETA.TXT.
    EXPECT_EQ(names(list("C:\\*", 0, true)), "ANNUAL~1.PDF NOTES.TXT");
    EXPECT_EQ(names(list("C:\\annual report 2023.PDF", 0, true)), "ANNUAL~1.PDF");
}

TEST(DosFind, EntriesThatVanishArePassedOver) {
    DosTree t;
    for (const char* n : {"a", "b", "c", "d"}) t.file(n);
    DosFind f;
    ASSERT_EQ(dos_find_first("C:\\*.*", 0x16, f), 0);
    EXPECT_EQ(f.name, "A");
    // Deleting b after find first makes find next pass over it instead of failing.
    ASSERT_EQ(unlink(t.host("b").c_str()), 0);
    ASSERT_EQ(dos_find_next(f), 0);
    EXPECT_EQ(f.name, "C");
    ASSERT_EQ(dos_find_next(f), 0);
    EXPECT_EQ(f.name, "D");
    // Once the end is reached, every further call keeps returning DOS_NO_MORE_FILES.
    EXPECT_EQ(dos_find_next(f), DOS_NO_MORE_FILES);
    EXPECT_EQ(dos_find_next(f), DOS_NO_MORE_FILES);
}

TEST(DosFind, ChangesAreSeen) {
    DosTree t;
    t.file("one");
    DosFind f;
    ASSERT_EQ(dos_find_first("C:\\*.*", 0x16, f), 0);
    // A new entry shows at the next search, even within the same instant.
    t.file("two");
    // dos_find_changed returns 1 once the directory has gained an entry since the search began,
    // and a fresh search then includes it.
    EXPECT_EQ(dos_find_changed(f), 1);
    EXPECT_EQ(names(list("C:\\*.*", 0x16)), "ONE TWO");
}

// The program's own changes are kept in the cached listing without reading
// the directory again; the listing must still show exactly what is there,
// with unique 8.3 names that lead back to their entries.
TEST(DosFind, ListingFollowsTheProgramsOwnChanges) {
    DosTree t;
    t.dir("d");
    std::vector<std::string> live;
    unsigned seed = 12345;
    // A fixed-seed linear congruential generator, so each run repeats the same 400 operations and
    // a failing step can be replayed.
    auto rnd = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 400; ++step) {
        unsigned op = rnd(5);
        // Long names with spaces need aliases while names like x7 may not; with only 40 numbers
        // and an optional .txt, names repeat often, so creates and renames regularly meet taken
        // names.
        std::string name = (rnd(2) ? "Some Long Name " : "x") + std::to_string(rnd(40)) + (rnd(2) ? ".txt" : "");
        std::string dos = "C:\\D\\" + name;
        // Ops 0 and 1 both create, making creation twice as likely as each other operation; a
        // nonzero result leaves no handle to close.
        if (op <= 1) {
            int h = -1;
            if (dos_create_new(dos, h) == 0) dos_close(h);
        } else if (op == 2 && !live.empty()) {
            // live holds the long names of the previous step's listing, so victims are entries the
            // listing showed.
            std::string victim = live[rnd(unsigned(live.size()))];
            // Whichever of the two fits the entry: the listing must follow either way.
            [[maybe_unused]] const int file = dos_unlink("C:\\D\\" + victim);
            [[maybe_unused]] const int dir = dos_rmdir("C:\\D\\" + victim);
        } else if (op == 3 && !live.empty()) {
            [[maybe_unused]] const int r = dos_rename("C:\\D\\" + live[rnd(unsigned(live.size()))], dos);
        } else {
            [[maybe_unused]] const int r = dos_mkdir(dos);   // the name may be taken
        }
        // live is rebuilt from this step's listing for the next step's choices.
        live.clear();
        std::set<std::string> on_disk;
        // The host directory, read directly, is the reference the listing is compared against.
        for (auto& e : std::filesystem::directory_iterator(t.host("d"))) on_disk.insert(e.path().filename());
        std::set<std::string> listed, aliases;
        DosFind f;
        // Each alias must be unique in the listing and resolve back to the host path of its own
        // entry.
        for (int e = dos_find_first("C:\\D\\*.*", 0x16, f); e == 0; e = dos_find_next(f)) {
            if (f.name == "." || f.name == "..") continue;
            listed.insert(f.long_name);
            EXPECT_TRUE(aliases.insert(f.name).second) << f.name;
            std::string host;
            ASSERT_EQ(dos_resolve("C:\\D\\" + f.name, host), 0);
            EXPECT_EQ(host, t.host("d/" + f.long_name)) << f.name;
            live.push_back(f.long_name);
        }
        // After every step the set of listed long names must equal what is on disk, so no stale or
        // missing entry survives.
        ASSERT_EQ(listed, on_disk) << "step " << step;
    }
}

// A listing that asks for less gives the same entries, with the fields it
// promises equal to the full record's.
TEST(DosFind, DetailLevelsAgreeWithTheFullRecord) {
    DosTree t;
    t.file("d/data.bin", std::string(1234, 'x'));
    t.file("d/locked.txt", "r");
    // A 0444 mode gives the full record DOS_ATTR_READONLY.
    ASSERT_EQ(chmod(t.host("d/locked.txt").c_str(), 0444), 0);
    t.file("d/.hidden", "h");
    t.file("d/system.sys", "s");
    ASSERT_EQ(setxattr(t.host("d/system.sys").c_str(), "user.DOSATTRIB", "0x24", 4, 0), 0);
    t.dir("d/Sub Dir");
    // The directory also gets a stored attribute, so it carries a bit besides DOS_ATTR_DIRECTORY.
    ASSERT_EQ(setxattr(t.host("d/Sub Dir").c_str(), "user.DOSATTRIB", "0x02", 4, 0), 0);
    t.link("data.bin", "d/to-file");
    t.link("Sub Dir", "d/to-dir");
    t.link("nowhere", "d/dangling");
    mkfifo(t.host("d/pipe").c_str(), 0644);
    // bits are the attribute bits a detail level keeps; when times is false size, date and time
    // must all be 0. DOS_FIND_NO_HSA keeps read-only, directory and the times, DOS_FIND_NAMES only
    // the directory bit.
    struct Detail {
        int detail;
        uint8_t bits;
        bool times;
    } details[] = {
        {DOS_FIND_NO_HSA, DOS_ATTR_READONLY | DOS_ATTR_DIRECTORY, true},
        {DOS_FIND_NAMES, DOS_ATTR_DIRECTORY, false},
    };
    // Every mask is tried, so the lighter levels must still select by the hidden and system bits
    // they do not report.
    const uint8_t masks[] = {0x16, 0, DOS_ATTR_DIRECTORY, DOS_ATTR_HIDDEN, DOS_ATTR_SYSTEM};
    for (uint8_t mask : masks) {
        const std::vector<DosEntry> full = list("C:\\D\\*.*", mask);
        ASSERT_FALSE(full.empty());
        for (const Detail& d : details) {
            std::vector<DosEntry> got;
            DosFind f;
            for (int e = dos_find_first("C:\\D\\*.*", mask, f, false, d.detail); e == 0;
                 e = dos_find_next(f))
                got.push_back(f);
            // The same names in the same order, so records can be compared by index.
            ASSERT_EQ(names(got), names(full)) << int(mask) << " " << d.detail;
            for (size_t i = 0; i < got.size(); ++i) {
                const std::string what = full[i].long_name + " mask " + std::to_string(mask);
                EXPECT_EQ(got[i].long_name, full[i].long_name) << what;
                EXPECT_EQ(got[i].is_symlink, full[i].is_symlink) << what;
                // The level's bits cut the full attribute: locked.txt reports DOS_ATTR_READONLY
                // under DOS_FIND_NO_HSA and 0 under DOS_FIND_NAMES.
                EXPECT_EQ(got[i].attr, full[i].attr & d.bits) << what;
                EXPECT_EQ(got[i].size, d.times ? full[i].size : 0) << what;
                EXPECT_EQ(got[i].date, d.times ? full[i].date : 0) << what;
                EXPECT_EQ(got[i].time, d.times ? full[i].time : 0) << what;
            }
        }
    }
}

// Attributes a listing read before are read again once they change, by
// this program or another.
TEST(DosFind, StoredAttributesFollowChanges) {
    DosTree t;
    t.file("a.txt");
    t.file("b.txt");
    struct timespec pause {0, 40'000'000};
    nanosleep(&pause, nullptr);   // older than the instant of a listing
    auto attrs = [&](uint8_t mask) {
        std::string s;
        for (const DosEntry& e : list("C:\\*.*", mask)) s += e.name + ":" + std::to_string(e.attr) + " ";
        return s;
    };
    // 32 is DOS_ATTR_ARCHIVE alone, the attribute of a plain file with nothing stored.
    EXPECT_EQ(attrs(0x16), "A.TXT:32 B.TXT:32 ");
    // The attribute is written directly on the host; the next listing reads 34, so a value read
    // before is not reused once the file changes.
    ASSERT_EQ(setxattr(t.host("a.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    EXPECT_EQ(attrs(0x16), "A.TXT:34 B.TXT:32 ");
    // With mask 0 the now-hidden A.TXT is left out.
    EXPECT_EQ(attrs(0), "B.TXT:32 ");
    // dos_set_attr replaces the attribute, so B.TXT goes from 32 to 4 and loses the archive bit.
    ASSERT_EQ(dos_set_attr("C:\\B.TXT", DOS_ATTR_SYSTEM), 0);
    EXPECT_EQ(attrs(0x16), "A.TXT:34 B.TXT:4 ");
    nanosleep(&pause, nullptr);
    EXPECT_EQ(attrs(0x16), "A.TXT:34 B.TXT:4 ");
    ASSERT_EQ(removexattr(t.host("a.txt").c_str(), "user.DOSATTRIB"), 0);
    // The read-only mode is combined with the stored attribute: 4 + 1 gives 5, while A.TXT returns
    // to 32 without its stored value.
    ASSERT_EQ(chmod(t.host("b.txt").c_str(), 0444), 0);
    EXPECT_EQ(attrs(0x16), "A.TXT:32 B.TXT:5 ");
}

// A subdirectory opened through its parent's listing lists what its path
// names, also after the parent changed.
TEST(DosFind, BelowListsWhatThePathNames) {
    DosTree t;
    t.file("p/Sub Dir/x.txt");
    t.file("p/zz.txt");
    struct timespec pause {0, 40'000'000};
    nanosleep(&pause, nullptr);
    // Finds sub in the parent's listing, then opens its directory through dos_find_first_below
    // with that parent state, and returns the names each followed by a space.
    auto below = [&](const char* sub, int* error = nullptr) {
        DosFind parent, f;
        std::string out;
        for (int e = dos_find_first("C:\\P\\*.*", 0x16, parent); e == 0; e = dos_find_next(parent))
            if (parent.name == sub) break;
        int e = dos_find_first_below(parent, std::string("C:\\P\\") + sub + "\\*.*", 0x16, f);
        if (error != nullptr) *error = e;
        for (; e == 0; e = dos_find_next(f)) out += f.name + " ";
        return out;
    };
    EXPECT_EQ(below("SUBDIR~1"), ". .. X.TXT ");
    // The alias now names another directory: the path decides.
    DosFind parent, f;
    for (int e = dos_find_first("C:\\P\\*.*", 0x16, parent); e == 0; e = dos_find_next(parent))
        if (parent.name == "SUBDIR~1") break;
    ASSERT_EQ(parent.long_name, "Sub Dir");
    // After the rename the parent record still holds "Sub Dir", which is gone, while SUBDIR~1 now
    // resolves to "Sub Dir 2"; listing x.txt and the new y.txt shows the path was followed.
    ASSERT_EQ(rename(t.host("p/Sub Dir").c_str(), t.host("p/Sub Dir 2").c_str()), 0);
    t.file("p/Sub Dir 2/y.txt");
    std::string out;
    for (int e = dos_find_first_below(parent, "C:\\P\\SUBDIR~1\\*.*", 0x16, f); e == 0;
         e = dos_find_next(f))
        out += f.name + " ";
    EXPECT_EQ(out, ". .. X.TXT Y.TXT ");
    // A directory missing for every call is missing here too.
    dos_inject_fault(DOS_FAULT_VANISH, 0, "Sub Dir");
    int e = 0;
    EXPECT_EQ(below("SUBDIR~1", &e), "");
    EXPECT_EQ(e, DOS_PATH_NOT_FOUND);
}
