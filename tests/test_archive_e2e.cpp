// The archive buttons through the whole program, headless: List shows the
// last listing in the reader, Extract and Pack make round trips through the
// real packers, the Pack dialog edits and keeps its name, and missing
// programs, bad or hostile archives and read-only targets end with their
// messages and nothing changed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "support/archive_files.h"
#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

// Row r of the left panel at a drive root.
std::string row(int r) { return "click 10 " + std::to_string(52 + 12 * r + 5) + "\nwait 1\n"; }

// The right panel shows D:\, the left panel C:\ and is active.
const char* const RIGHT_ON_D =
    "wait 2\nclick 400 20\nwait 1\nclick 320 350\nwait 2\nkey d\nwait 3\nclick 100 20\nwait 1\n";
const char* const LIST = "click 440 428\nwait 3\n";
const char* const EXTRACT = "click 440 447\nwait 3\n";
const char* const PACK = "click 440 466\nwait 2\n";
const char* const SELECT_ALL = "click 315 47\nwait 1\n";
// The pointer out of every picture a test compares.
const char* const POINTER_AWAY = "goto 600 300\nwait 2\n";

std::map<std::string, std::string> tree(const std::string& root)
{
    std::map<std::string, std::string> t;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            t[rel] = "L:" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            t[rel] = "D";
        else
            t[rel] = "F:" + read_file(it->path().string());
    }
    return t;
}

struct ArchiveE2E : ::testing::Test {
    TempDir dir;
    std::string c = dir.file("c"), d = dir.file("d"), e = dir.file("e");

    ArchiveE2E()
    {
        fs::create_directories(c);
        fs::create_directories(d);
        fs::create_directories(e);
    }
    void put(const std::string& root, const std::string& rel, const std::string& data) const
    {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        write_file(root + "/" + rel, data);
    }
    // The program with C: and D: on the given folders.
    RunResult run(const std::string& script, const std::string& c_dir, const std::string& d_dir,
                  std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> options = {"--drive", "C=" + c_dir, "--drive", "D=" + d_dir};
        options.insert(options.end(), extra.begin(), extra.end());
        RunResult r = run_program(dir.path, script, options);
        EXPECT_EQ(r.status, 0) << r.output;
        return r;
    }
    RunResult run(const std::string& script, std::vector<std::string> extra = {}) const
    {
        return run(script, c, d, extra);
    }
    Picture shot(const std::string& name) const
    {
        Picture p;
        EXPECT_TRUE(read_picture(dir.file(name), 640, 480, p)) << name;
        return p;
    }
    std::string status_of(const std::string& name) const { return status_text(shot(name)); }
    // The reader's first lines, trailing blanks cut, joined by line feeds.
    std::string reader_lines(const std::string& name, int count) const
    {
        const Picture p = shot(name);
        std::string all;
        for (int k = 0; k < count; k++) {
            std::string t = read_text(p, 5, 23 + 12 * k, 79, 21);
            all += t.erase(t.find_last_not_of(' ') + 1) + "\n";
        }
        return all;
    }
    // A program folder whose configuration sets the program keys given.
    std::string program_dir_with(const std::map<std::string, std::string>& keys) const
    {
        const std::string p = dir.file("prog");
        fs::create_directories(p);
        for (const char* f : {"qmdata1.dat", "qmdata2.dat", "qmdata3.dat"})
            fs::copy_file(std::string(QM_BIN_DIR) + "/" + f, p + "/" + f,
                          fs::copy_options::overwrite_existing);
        std::string cfg = read_file(std::string(QM_BIN_DIR) + "/QMANAGER.CFG");
        for (const auto& [key, value] : keys) {
            const size_t at = cfg.find("\n" + key + "=");
            EXPECT_NE(at, std::string::npos) << key;
            const size_t end = cfg.find('\n', at + 1);
            cfg.replace(at + 1, end - at - 1, key + "=\"" + value + "\"");
        }
        write_file(p + "/QMANAGER.CFG", cfg);
        return p;
    }
};

}  // namespace

TEST_F(ArchiveE2E, ListShowsTheLastArchiveListed)
{
    put(c, "a.zip", zip_archive({{"first-member.txt", "1"}}));
    put(c, "b.zip", zip_archive({{"second-member.txt", "2"}}));
    put(c, "c.txt", "not an archive");
    // All three selected: the text file is passed over.
    run(std::string(SELECT_ALL) + LIST + "screenshot list.pcx\nkey esc\nwait 3\n");
    const std::string shown = reader_lines("list.pcx", 8);
    // The header names the archive by its DOS path.
    EXPECT_EQ(shown.substr(0, shown.find('\n')), "Archive: C:\\B.ZIP") << shown;
    EXPECT_NE(shown.find("second-member.txt"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("first-member.txt"), std::string::npos) << shown;
    // The listing stays in the scratch file.
    EXPECT_NE(read_file(c + "/vizar.tmp").find("second-member.txt"), std::string::npos);

    // No archive among the selection: the old listing is deleted and nothing shown.
    run(std::string(row(2)) + POINTER_AWAY + "screenshot before.pcx\n" + LIST + POINTER_AWAY +
        "screenshot none.pcx\n");
    EXPECT_FALSE(fs::exists(c + "/vizar.tmp"));
    // Below the status line nothing changed: no reader, the button released.
    const Picture none = shot("none.pcx"), before = shot("before.pcx");
    EXPECT_TRUE(std::equal(none.pixels.begin() + 17 * 640, none.pixels.end(),
                           before.pixels.begin() + 17 * 640));
}

TEST_F(ArchiveE2E, PackAndExtractRoundTrips)
{
    put(c, "top.txt", "top\n");
    put(c, "DOCS/a.txt", "alpha");
    std::string bytes;
    for (int b = 0; b < 256; b++)
        bytes += static_cast<char>(b);
    put(c, "DOCS/SUB/bin.dat", bytes + "\r\n" + bytes);
    put(c, "Long Folder/x y.txt", "long");
    fs::create_directories(c + "/DOCS/EMPTY");
    struct Case {
        const char* typed;
        const char* file;
        bool keeps_empty_folders;   // a file list names no folders
    };
    for (const Case& k : {Case{"pack.zip", "PACK.ZIP", true}, Case{"pack.arj", "PACK.ARJ", false}}) {
        SCOPED_TRACE(k.typed);
        fs::remove_all(d);
        fs::remove_all(e);
        fs::create_directories(d);
        fs::create_directories(e);
        run(std::string(RIGHT_ON_D) + SELECT_ALL + PACK + "type " + k.typed +
            "\nkey enter\nwait 3\nscreenshot packed.pcx\n");
        ASSERT_TRUE(fs::exists(d + "/" + k.file)) << k.file;
        EXPECT_FALSE(fs::exists(c + "/vizar.tmp"));
        // The left panel, read again after packing, lists what is on C:\ now.
        const Picture packed = shot("packed.pcx");
        for (int r = 0; r < 25; r++)
            for (int paper : {21, 24})
                EXPECT_NE(read_text(packed, 4, 52 + 12 * r, 12, paper), "vizar.tmp   ") << "row " << r;
        // The archive's folder is the left panel now, E: the target.
        run(std::string(RIGHT_ON_D) + row(0) + EXTRACT + "screenshot extracted.pcx\n", d, e);
        auto expected = tree(c);
        if (!k.keeps_empty_folders)
            expected.erase("DOCS/EMPTY");
        EXPECT_EQ(tree(e), expected);
    }
}

TEST_F(ArchiveE2E, PackDialogEditsAndKeepsItsName)
{
    put(c, "a.txt", "a");
    struct Case {
        const char* typed;
        const char* field;
    };
    for (const Case& k : {Case{"report.arj", "REPORT.ARJ"}, Case{"abcdefghi", "ABCDEFGH"},
                          Case{"a.b.c", "A.BC"}, Case{"a b/c", "ABC"}, Case{"x.abcd", "X.ABC"}}) {
        SCOPED_TRACE(k.typed);
        // Typed, left with Esc; the next dialog offers the same name.
        run(std::string(row(0)) + PACK + "type " + k.typed + "\nwait 2\nkey esc\nwait 3\n" + PACK +
            "screenshot again.pcx\nkey esc\nwait 3\n");
        const std::string field = read_text(shot("again.pcx"), 303, 169, 13, 0);
        EXPECT_EQ(field, std::string(k.field) + static_cast<char>(128) +
                             std::string(12 - std::string(k.field).size(), ' '));
        EXPECT_TRUE(fs::is_empty(d));
    }
}

TEST_F(ArchiveE2E, CancelledPackChangesNothing)
{
    put(c, "a.txt", "a");
    for (const char* leave : {"type x.zip\nkey esc\n", "type x.zip\nclick 250 173\n",
                              "type x.zip\nclick 400 300 right\n", "key enter\n"}) {
        SCOPED_TRACE(leave);
        run(std::string(RIGHT_ON_D) + row(0) + POINTER_AWAY + "screenshot before.pcx\n" + PACK +
            leave + "wait 3\n" + POINTER_AWAY + "screenshot after.pcx\n");
        EXPECT_EQ(shot("before.pcx").pixels, shot("after.pcx").pixels);
        EXPECT_TRUE(fs::is_empty(d));
    }
}

TEST_F(ArchiveE2E, MissingPackersGiveTheirMessages)
{
    put(c, "a.txt", "a");
    put(c, "arc.zip", zip_archive({{"z.txt", "z"}}));
    put(c, "vizar.tmp", "an old listing");
    const std::string prog = program_dir_with(
        {{"PKZIP", "none"}, {"PKUNZIP", "none"}, {"P_ARJ", "none"}, {"P_RAR", "none"}, {"P_LHA", "none"}});
    struct Case {
        const char* typed;
        const char* message;
    };
    for (const Case& k : {Case{"x.zip", "Can't find PKZIP packer!"}, Case{"x", "Can't find PKZIP packer!"},
                          Case{"x.arj", "Can't find ARJ packer!"}, Case{"x.rar", "Can't find RAR packer!"}}) {
        SCOPED_TRACE(k.typed);
        run(std::string(RIGHT_ON_D) + row(0) + PACK + "type " + k.typed +
                "\nkey enter\nwait 3\nscreenshot pack.pcx\n",
            {"--program-dir", prog});
        EXPECT_EQ(status_of("pack.pcx"), k.message);
        EXPECT_TRUE(fs::is_empty(d));
    }
    // List and Extract pass over archives without their program.
    run(std::string(RIGHT_ON_D) + row(1) + EXTRACT + LIST + POINTER_AWAY +
            "screenshot unpack.pcx\n",
        {"--program-dir", prog});
    EXPECT_EQ(status_of("unpack.pcx"), "");
    EXPECT_TRUE(fs::is_empty(d));
    EXPECT_FALSE(fs::exists(c + "/vizar.tmp"));
}

TEST_F(ArchiveE2E, RarPackingWithoutRarLeavesTheTargetAlone)
{
    put(c, "a.txt", "a");
    RunResult r = run(std::string(RIGHT_ON_D) + row(0) + PACK + "type x.rar\nkey enter\nwait 3\n");
    EXPECT_NE(r.output.find("needs the program rar, which is not installed"), std::string::npos)
        << r.output;
    EXPECT_TRUE(fs::is_empty(d));
    EXPECT_FALSE(fs::exists(c + "/vizar.tmp"));
}

TEST_F(ArchiveE2E, ThePackersGetTheirArgumentVectors)
{
    // A stand-in unar records what reaches it through the program and the
    // adapters, in its staging folder, which lands in D:; the real lister
    // reads the archives first.
    const std::string bin = dir.file("bin");
    fs::create_directories(bin);
    fs::create_symlink("/usr/bin/lsar", bin + "/lsar");
    write_file(bin + "/unar", "#!/bin/sh\nfor a in \"$@\"; do last=$a; done\n"
                              "n=$(basename \"$last\")\n"
                              "{ echo unar; for a in \"$@\"; do echo \"[$a]\"; done; } > \"calls-$n\"\n"
                              "echo made > \"made-by-$n\"\n");
    fs::permissions(bin + "/unar", fs::perms::owner_all);
    put(c, "a.arj", arj_archive({{"a", "a"}}));
    put(c, "b.lzh", lha_archive({{"b", "b"}}));
    put(c, "c.rar", rar4_archive({{"c", "c"}}));
    put(c, "d.zip", zip_archive({{"d", "d"}}));
    put(c, "e.lha", lha_archive({{"e", "e"}}));
    // A file named like a command letter stays a plain name.
    put(c, "x", "");
    const char* old_path = getenv("PATH");
    const std::string saved = old_path != nullptr ? old_path : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    run(std::string(RIGHT_ON_D) + SELECT_ALL + EXTRACT);
    setenv("PATH", saved.c_str(), 1);
    const std::string unar = "unar\n[-q]\n[-nr]\n[-D]\n[-f]\n[-k]\n[skip]\n[-o]\n[";
    // A RAR archive is read through a link of its own.
    for (const char* name : {"a.arj", "b.lzh", "archive.rar", "d.zip", "e.lha"}) {
        SCOPED_TRACE(name);
        const std::string calls = read_file(d + "/calls-" + name);
        EXPECT_EQ(calls.rfind(unar + d + "/.qm-extract-", 0), 0u) << calls;
        const std::string archive = std::string(name) == "archive.rar" ? "/archive.rar]\n" : "/" + c.substr(c.rfind('/') + 1) + "/" + name + "]\n";
        EXPECT_NE(calls.find("]\n[--]\n["), std::string::npos) << calls;
        EXPECT_EQ(calls.substr(calls.size() - archive.size()), archive) << calls;
        EXPECT_EQ(read_file(d + "/made-by-" + name), "made\n");
    }
}

TEST_F(ArchiveE2E, BadArchivesAndAnEscapeLeaveEverythingElseAlone)
{
    put(c, "bad.zip", "this is no archive");
    put(c, "evil.zip", zip_archive({{"../up.txt", "up"}, {dir.file("abs.txt"), "abs"}, {"in.txt", "in"}}));
    put(d, "keep.txt", "keep");
    // Each adapter that failed waits for Enter on the console.
    RunResult r = run(std::string(RIGHT_ON_D) + SELECT_ALL + EXTRACT + "key enter\nwait 5\nkey enter\nwait 5\n" +
                      POINTER_AWAY + "screenshot done.pcx\n");
    EXPECT_NE(r.output.find("Press Enter to go on."), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir.file("up.txt")));
    EXPECT_FALSE(fs::exists(dir.file("abs.txt")));
    EXPECT_FALSE(fs::exists(c + "/up.txt"));
    // The archive with escaping names is refused whole, and said so; D:
    // keeps exactly what it had.
    EXPECT_NE(r.output.find("refused evil.zip: its entry ../up.txt leads out of its folder; "
                            "nothing was extracted"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("bad.zip cannot be read"), std::string::npos) << r.output;
    EXPECT_EQ(tree(d), (std::map<std::string, std::string>{{"keep.txt", "F:keep"}}));

    // A selected archive that cannot be opened stops the command.
    setenv("QM_FAULTS", "vanish:bad.zip", 1);
    run(std::string(RIGHT_ON_D) + row(0) + EXTRACT + "screenshot gone.pcx\n" + row(0) + LIST +
        "screenshot gone-list.pcx\n");
    unsetenv("QM_FAULTS");
    EXPECT_EQ(status_of("gone.pcx"), "Undefined error!? Drive not ready?");
    EXPECT_EQ(status_of("gone-list.pcx"), "Undefined error!? Drive not ready?");
}

TEST_F(ArchiveE2E, ReadOnlyTargetIsRefused)
{
    put(c, "arc.zip", zip_archive({{"z.txt", "z"}}));
    put(c, "a.txt", "a");
    run(std::string(RIGHT_ON_D) + row(1) + EXTRACT + "screenshot extract.pcx\n" + row(1) + row(0) + PACK +
            "type x.zip\nkey enter\nwait 3\nscreenshot pack.pcx\n",
        c, d + ",ro");
    EXPECT_EQ(status_of("extract.pcx"), "Error: Disk in drive D is write protected.");
    EXPECT_EQ(status_of("pack.pcx"), "Error: Disk in drive D is write protected.");
    EXPECT_TRUE(fs::is_empty(d));
}

TEST_F(ArchiveE2E, ArchiveNamesThatAreNoPlainNamesAreRefused)
{
    put(c, "a.txt", "a");
    for (const char* typed : {"a*b.zip", "a?.arj", "x:y", "a\\b.zip", "a<b.zip"}) {
        SCOPED_TRACE(typed);
        run(std::string(RIGHT_ON_D) + row(0) + PACK + "type " + typed +
            "\nkey enter\nwait 3\nscreenshot pack.pcx\n");
        EXPECT_EQ(status_of("pack.pcx"), "Error: Can't use this name for an archive!");
        EXPECT_TRUE(fs::is_empty(d));
        EXPECT_TRUE(tree(c) == (std::map<std::string, std::string>{{"a.txt", "F:a"}}));
    }
}

TEST_F(ArchiveE2E, FullTargetDriveDuringExtract)
{
    // D: is a 128 KB drive of its own (a mount in a user namespace) that
    // already holds keep.txt; the archive brings a new keep.txt and 300 KB.
    if (system("unshare -Urm true 2>/dev/null") != 0)
        GTEST_SKIP() << "no user namespaces here";
    std::string big;
    for (uint32_t x = 2463534242u; big.size() < 300 * 1024;) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        big += static_cast<char>(x & 0xFF);
    }
    put(c, "full.zip", zip_archive({{"keep.txt", "new"}, {"big.bin", big}}));
    write_file(dir.file("script.txt"), std::string(RIGHT_ON_D) + row(0) + EXTRACT +
                                           "key enter\nwait 5\nscreenshot done.pcx\n");
    const std::string inner =
        "mount -t tmpfs -o size=128k tmpfs \"$0\" && printf old > \"$0/keep.txt\" && \"$@\" > \"$0.out\" 2>&1 "
        "< /dev/null; echo \"== $?\"; ls -A \"$0\"; cat \"$0/keep.txt\"";
    const std::string command = "unshare -Urm sh -c '" + inner + "' '" + d + "' '" + QM_EXE +
                                "' --headless --script '" + dir.file("script.txt") + "' --program-dir '" +
                                QM_BIN_DIR + "' --drive 'C=" + c + "' --drive 'D=" + d + "'";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string listing;
    char buf[256];
    while (fgets(buf, sizeof buf, out) != nullptr)
        listing += buf;
    pclose(out);
    const std::string console = read_file(d + ".out");
    EXPECT_EQ(listing, "== 0\nkeep.txt\nold") << console;
    EXPECT_NE(console.find("the target drive is full"), std::string::npos) << console;
    EXPECT_TRUE(fs::is_empty(d));   // the drive's own folder outside the mount
}
