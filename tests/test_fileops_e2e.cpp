// The file commands through the whole program, headless: panels selected
// with clicks, buttons pressed, screenshots read back, the trees on disk
// checked afterwards. C: and D: are temporary folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

// Row r of the left panel (a root has no "." and ".." rows). Two clicks on
// one row within double_click_time passes open the entry; a double click in
// a script needs a pass between its clicks (a click's second pass belongs to
// the row's drag loop).
std::string row(int r)
{
    // The y coordinate is the first row's top at 52, plus 12 pixels per row, plus 5 to land inside
    // the row; row 1, for example, is clicked at y 69.
    return "click 10 " + std::to_string(52 + 12 * r + 5) + "\nwait 1\n";
}

// The right panel shows D:\, the left panel C:\ and is active.
const char* const RIGHT_ON_D =
    "wait 2\nclick 400 20\nwait 1\nclick 320 350\nwait 2\nkey d\nwait 3\nclick 100 20\nwait 1\n";

// COPY, MOVE and DIR_SIZE carry their own settling wait because they finish without a dialog; the
// other buttons open an input box, so callers add waits around the keys they type.
const char* const COPY = "click 300 390\nwait 3\n";
const char* const COPY_AS = "click 370 390\n";
const char* const RENAME = "click 300 410\n";
const char* const DELETE = "click 300 430\n";
const char* const MOVE = "click 300 448\nwait 3\n";
const char* const MAKE_DIR = "click 300 467\n";
const char* const ATTRIBUTES = "click 440 390\n";
const char* const SEARCH = "click 440 410\n";
const char* const DIR_SIZE = "click 570 390\nwait 3\n";

// Each test gets a fresh TempDir whose c and d subfolders are handed to the program as drives C:
// and D:, so the trees start empty and are checked directly on disk after each run.
struct FileOpsE2E : ::testing::Test {
    TempDir dir;
    // c and d are built from dir, so dir must stay declared before them; members initialize in
    // declaration order.
    std::string c = dir.file("c"), d = dir.file("d");

    FileOpsE2E()
    {
        fs::create_directories(c);
        fs::create_directories(d);
    }
    void put(const std::string& root, const std::string& rel, const std::string& data) const
    {
        // Missing parent folders are created first, so a rel path like DOCS/SUB/b.txt works in one
        // call.
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        write_file(root + "/" + rel, data);
    }
    bool exists(const std::string& path) const
    {
        std::error_code ec;
        // The error_code overload turns a missing path into false instead of throwing;
        // symlink_status also counts a dangling link as present.
        return fs::exists(fs::symlink_status(path, ec));
    }
    RunResult run(const std::string& script, std::vector<std::string> extra = {}) const
    {
        // Both drive mappings come first on every run; extra options are appended after them.
        std::vector<std::string> options = {"--drive", "C=" + c, "--drive", "D=" + d};
        options.insert(options.end(), extra.begin(), extra.end());
        RunResult r = run_program(dir.path, script, options);
        // A nonzero exit is recorded with the program's output but does not stop the test, so the
        // file checks still run.
        EXPECT_EQ(r.status, 0) << r.output;
        return r;
    }
    Picture shot(const std::string& name) const
    {
        Picture p;
        // Screenshots are read as 640x480; if reading fails, the failure names the file and an
        // empty Picture is returned.
        EXPECT_TRUE(read_picture(dir.file(name), 640, 480, p)) << name;
        return p;
    }
    std::string status_of(const std::string& name) const { return status_text(shot(name)); }
    // A program folder whose configuration runs in 8.3 mode.
    std::string short_names_program_dir() const
    {
        std::string p = dir.file("prog");
        fs::create_directories(p);
        for (const char* f : {"qmdata1.dat", "qmdata2.dat", "qmdata3.dat"})
            fs::copy_file(std::string(QM_BIN_DIR) + "/" + f, p + "/" + f);
        std::string cfg = read_file(std::string(QM_BIN_DIR) + "/QMANAGER.CFG");
        // The 16 in the replace below is the length of "win_long_names=1", so only the flag's
        // value changes.
        size_t at = cfg.find("win_long_names=1");
        EXPECT_NE(at, std::string::npos);
        cfg.replace(at, 16, "win_long_names=0");
        write_file(p + "/QMANAGER.CFG", cfg);
        return p;
    }
};

}  // namespace

TEST_F(FileOpsE2E, CopyFilesAndTreesAcrossDrives)
{
    put(c, "DOCS/a.txt", "alpha");
    put(c, "DOCS/SUB/b.txt", "bravo!");
    put(c, "top.txt", "top");
    // Rows: DOCS, top.txt.
    run(std::string(RIGHT_ON_D) + row(0) + row(1) + COPY + "screenshot done.pcx\n");
    // 14 bytes is 5 + 6 + 3 across a.txt, b.txt and top.txt, and the 2 dirs are DOCS and SUB; the
    // DOCS row later reads 11, which is 5 + 6.
    EXPECT_EQ(status_of("done.pcx"), "Status: Copied 2 dirs and 3 files = 14 bytes.");
    EXPECT_EQ(read_file(d + "/DOCS/SUB/b.txt"), "bravo!");
    EXPECT_EQ(read_file(d + "/top.txt"), "top");
    EXPECT_FALSE(exists(c + "/vizar.tmp"));
    // The selected directory's row shows its bytes.
    EXPECT_EQ(read_text(shot("done.pcx"), 4 + 28 * 8 - 8, 52, 9, 24), "       11");
}

TEST_F(FileOpsE2E, CopyIntoItselfIsRefused)
{
    // Inside a non-root folder the panel lists "." and ".." first, so SUB sits at row 2 (y 81)
    // while DOCS at the root is row 0 (y 57).
    put(c, "DOCS/SUB/b.txt", "b");
    // The right panel enters DOCS and then SUB by double clicks.
    run("wait 2\nclick 400 20\nwait 1\nclick 345 57\nwait 1\nclick 345 57\nwait 3\n"
        "click 345 81\nwait 1\nclick 345 81\nwait 3\nclick 100 20\nwait 1\n" +
        row(0) + COPY + "screenshot done.pcx\n");
    EXPECT_EQ(status_of("done.pcx"), "Error: Can't copy whole directory in to itself!");
    EXPECT_FALSE(exists(c + "/DOCS/SUB/DOCS"));
}

TEST_F(FileOpsE2E, CopyAsUnderANewName)
{
    put(c, "notes.txt", "n");
    // The four backspaces strip ".txt" from the proposed name, and "2.md" is typed in its place.
    run(std::string(RIGHT_ON_D) + row(0) + COPY_AS + "wait 2\n" +
        "key backspace\nwait 2\nkey backspace\nwait 2\nkey backspace\nwait 2\nkey backspace\nwait 2\n"
        "key char 2\nwait 2\nkey char .\nwait 2\nkey char m\nwait 2\nkey char d\nwait 2\n"
        "key enter\nwait 3\nscreenshot done.pcx\n");
    EXPECT_EQ(read_file(d + "/notes2.md"), "n");
    EXPECT_EQ(status_of("done.pcx"), "Status: Copied 0 dirs and 1 files = 1 bytes.");
}

TEST_F(FileOpsE2E, MoveOnOneDriveAndAcrossDrives)
{
    put(c, "DOCS/a.txt", "alpha");
    put(c, "DST/keep", "");
    put(c, "z.txt", "zz");
    // On C:, into DST (the right panel enters it by a double click).
    run("wait 2\nclick 400 20\nwait 1\nclick 345 69\nwait 1\nclick 345 69\nwait 3\n"
        "click 100 20\nwait 1\n" +
        row(0) + MOVE + "screenshot same.pcx\n");
    // The right panel's click at y 69 opened row 1, DST, so DOCS with its 5-byte a.txt lands in
    // C:\DST.
    EXPECT_EQ(status_of("same.pcx"), "Status: Moved 1 dirs and 1 files = 5 bytes.");
    EXPECT_FALSE(exists(c + "/DOCS"));
    EXPECT_EQ(read_file(c + "/DST/DOCS/a.txt"), "alpha");
    // To D:.
    run(std::string(RIGHT_ON_D) + row(0) + row(1) + MOVE + "screenshot across.pcx\n");
    // C: now holds DST and z.txt: 2 dirs (DST, DOCS), 3 files (keep, a.txt, z.txt) and 0 + 5 + 2 =
    // 7 bytes.
    EXPECT_EQ(status_of("across.pcx"), "Status: Moved 2 dirs and 3 files = 7 bytes.");
    EXPECT_EQ(read_file(d + "/DST/DOCS/a.txt"), "alpha");
    EXPECT_EQ(read_file(d + "/z.txt"), "zz");
    EXPECT_FALSE(exists(c + "/DST"));
    EXPECT_FALSE(exists(c + "/z.txt"));
}

TEST_F(FileOpsE2E, DeleteAskedAndAnswered)
{
    struct Case {
        const char* answer;
        bool deleted;
        const char* status;
    } cases[] = {
        {"click 240 170\n", false, ""},
        {"click 300 300 right\n", false, ""},
        {"key esc\n", false, ""},
        {"click 240 140\n", true, "Status: Deleted 2 dirs and 2 files."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        // The tree is rewritten on every pass, so each answer starts from the same two dirs and
        // two files.
        put(c, "DOCS/SUB/b.txt", "b");
        put(c, "DOCS/a.txt", "a");
        run(std::string(RIGHT_ON_D) + row(0) + DELETE + "wait 2\nscreenshot box.pcx\n" +
            k.answer + "wait 3\nscreenshot done.pcx\n");
        EXPECT_EQ(exists(c + "/DOCS"), !k.deleted);
        EXPECT_EQ(status_of("done.pcx"), k.status);
    }
}

TEST_F(FileOpsE2E, DeleteFilesWithoutAQuestion)
{
    put(c, "a.txt", "a");
    put(c, "b.txt", "b");
    // With only files selected, the script answers no question, and the status shows both files
    // were deleted.
    run(std::string(RIGHT_ON_D) + row(0) + row(1) + DELETE + "wait 3\nscreenshot done.pcx\n");
    EXPECT_EQ(status_of("done.pcx"), "Status: Deleted 0 dirs and 2 files.");
    EXPECT_FALSE(exists(c + "/a.txt"));
    EXPECT_FALSE(exists(c + "/b.txt"));
}

TEST_F(FileOpsE2E, RenameInBothModes)
{
    put(c, "Long Name.txt", "L");
    // Home, Del and S turn "Long Name.txt" into "Song Name.txt".
    run(std::string(RIGHT_ON_D) + row(0) + RENAME + "wait 2\n" +
        "key home\nwait 2\nkey del\nwait 2\nkey char S\nwait 2\nkey enter\nwait 3\n");
    EXPECT_EQ(read_file(c + "/Song Name.txt"), "L");

    put(c, "dos.txt", "D");
    std::string prog = short_names_program_dir();
    // Rows: dos.txt, songna~1.txt. 8.3 mode edits at the end only.
    RunResult r = run_program(dir.path,
                              std::string(RIGHT_ON_D) + row(0) + RENAME + "wait 2\n" +
                                  "key backspace\nkey backspace\nkey backspace\ntype doc\n"
                                  "key enter\nwait 3\nscreenshot done.pcx\n",
                              {"--drive", "C=" + c, "--drive", "D=" + d, "--program-dir", prog});
    EXPECT_EQ(r.status, 0);
    // The new extension is written to disk in upper case.
    EXPECT_EQ(read_file(c + "/dos.DOC"), "D");
}

TEST_F(FileOpsE2E, MakeDirectoryAndItsFailure)
{
    put(c, "x", "");
    // The first dialog creates "New D"; the second asks for "..", which fails and leaves the error
    // on the status line.
    run(std::string(RIGHT_ON_D) + MAKE_DIR + "wait 2\n" +
        "key char N\nwait 2\nkey char e\nwait 2\nkey char w\nwait 2\nkey space\nwait 2\n"
        "key char D\nwait 2\nkey enter\nwait 3\n" +
        MAKE_DIR + "wait 2\nkey char .\nwait 2\nkey char .\nwait 2\nkey enter\nwait 3\n"
        "screenshot done.pcx\n");
    EXPECT_TRUE(fs::is_directory(c + "/New D"));
    EXPECT_EQ(status_of("done.pcx"), "Error: Can't make directory!");
}

TEST_F(FileOpsE2E, DirectorySizeOfTenDigits)
{
    fs::create_directories(c + "/BIG");
    int fd = open((c + "/BIG/sparse.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The file is made 1,500,000,000 bytes long without writing data; if the filesystem refuses,
    // the test is skipped.
    if (ftruncate(fd, 1500000000) != 0) {
        close(fd);
        GTEST_SKIP() << "no sparse files here";
    }
    close(fd);
    put(c, "SMALL/x", "12345");
    run(std::string(RIGHT_ON_D) + row(0) + row(1) + DIR_SIZE + "screenshot done.pcx\n");
    Picture p = shot("done.pcx");
    EXPECT_EQ(status_text(p), "Status: Scanned 2 files.");
    // Ten digits do not fit the nine-character size column, so BIG shows 1500000000 / 1024 =
    // 1464843.75, cut to 1464843K; x is 4 + 27 * 8 = 220, the same column as in the copy test.
    EXPECT_EQ(read_text(p, 4 + 27 * 8, 52, 9, 24), " 1464843K");
    EXPECT_EQ(read_text(p, 4 + 27 * 8, 64, 9, 24), "        5");
    // The attribute column at x 180 marks BIG as a directory.
    EXPECT_EQ(read_text(p, 4 + 22 * 8, 52, 5, 24), "----D");
}

TEST_F(FileOpsE2E, AttributesWithAllAndSubdirectories)
{
    put(c, "DOCS/SUB/b.txt", "b");
    put(c, "top.txt", "t");
    // Read-only and subdirectories on the first entry, then All.
    run(std::string(RIGHT_ON_D) + row(0) + row(1) + ATTRIBUTES + "wait 2\n" +
        "goto 324 218\nwait 1\nclick 324 218\nwait 1\ngoto 324 200\nwait 1\nclick 324 200\nwait 1\n"
        "goto 240 230\nwait 1\nclick 240 230\nwait 3\n");
    for (const char* p : {"/DOCS", "/DOCS/SUB", "/DOCS/SUB/b.txt", "/top.txt"}) {
        struct stat st;
        ASSERT_EQ(stat((c + p).c_str(), &st), 0) << p;
        // 0222 covers the owner, group and other write bits; all of them must be cleared on the
        // selected entries and on everything below DOCS.
        EXPECT_EQ(st.st_mode & 0222, 0u) << p;
        // Write permission is put back on each path after the check so the tree is not left
        // read-only.
        chmod((c + p).c_str(), 0755);
    }
}

TEST_F(FileOpsE2E, SearchWithAndWithoutHits)
{
    put(c, "SRC/readme.txt", "r");
    put(c, "other.txt", "o");
    // The report is left with Esc before the second search, so the status line shows the first
    // search's summary.
    run(std::string(SEARCH) + "wait 2\ntype read*\nkey enter\nwait 3\nscreenshot report.pcx\n"
        "key esc\nwait 3\nscreenshot after.pcx\n" +
        SEARCH + "wait 2\ntype *.zz\nkey enter\nwait 3\nscreenshot none.pcx\n");
    Picture p = shot("report.pcx");
    auto line = [&](int k) {
        // Report lines are 12 pixels apart from y 23; the lambda trims trailing spaces, and a line
        // of only spaces becomes empty because npos + 1 wraps to 0.
        std::string t = read_text(p, 5, 23 + 12 * k, 40, 21);
        return t.erase(t.find_last_not_of(' ') + 1);
    };
    // The pattern is echoed in upper case, READ*.
    EXPECT_EQ(line(0), "Search READ* results:");
    EXPECT_EQ(line(2), "C:\\SRC - readme.txt");
    EXPECT_EQ(line(4), "Searched 2 files and 1 dirs. Hits: 1");
    EXPECT_EQ(status_of("after.pcx"), "Scanned 2 files and 1 dirs -> Result: 1 hits.");
    EXPECT_EQ(status_of("none.pcx"), "Scanned 2 files and 1 dirs -> Result: 0 hits.");
    EXPECT_FALSE(exists(c + "/vizar.tmp"));
}

TEST_F(FileOpsE2E, FaultsFromTheEnvironment)
{
    const std::string big(3000000, 'q');
    put(c, "big.bin", big);
    put(d, "big.bin", "old");
    // The variable is set in this process before run, so the program inherits it; it is unset
    // afterwards so later runs start without faults.
    setenv("QM_FAULTS", "diskfull:1000000", 1);
    run(std::string(RIGHT_ON_D) + row(0) + COPY + "screenshot full.pcx\n" + MOVE +
        "screenshot move.pcx\n");
    unsetenv("QM_FAULTS");
    EXPECT_EQ(read_text(shot("full.pcx"), 23, 3, 12, 32), "Write error:");
    EXPECT_EQ(read_text(shot("move.pcx"), 23, 3, 12, 32), "Write error:");
    // After the failed copy and the failed move, D:'s old big.bin is unchanged and the
    // 3,000,000-byte source on C: keeps its full size.
    EXPECT_EQ(read_file(d + "/big.bin"), "old");
    EXPECT_EQ(read_file(c + "/big.bin").size(), big.size());

    setenv("QM_FAULTS", "vanish:big.bin", 1);
    run(std::string(RIGHT_ON_D) + row(0) + COPY + "screenshot gone.pcx\n");
    unsetenv("QM_FAULTS");
    // Under this fault the copy stops at opening the source, and the existing target still holds
    // "old".
    EXPECT_EQ(read_text(shot("gone.pcx"), 23, 3, 23, 32), "Can't open source file:");
    EXPECT_EQ(read_file(d + "/big.bin"), "old");
}

TEST_F(FileOpsE2E, ReadOnlyDrive)
{
    put(c, "a.txt", "a");
    put(d, "x.txt", "x");
    RunResult r = run_program(
        dir.path,
        std::string(RIGHT_ON_D) + row(0) + COPY + "screenshot copy.pcx\n" + MOVE +
            "screenshot move.pcx\nwait 20\nclick 400 20\nwait 1\nclick 520 57\nwait 1\n" + DELETE +
            "wait 3\nscreenshot delete.pcx\n",
        {"--drive", "C=" + c, "--drive", "D=" + d + ",ro"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_text(shot("copy.pcx"), 23, 3, 30, 32), "Can't write destination file: ");
    EXPECT_EQ(read_text(shot("move.pcx"), 23, 3, 29, 32), "Can't write destination file:");
    EXPECT_EQ(status_of("delete.pcx"),
              "Error: Can't delete file. File is locked/in use? Read-only drive?");
    // None of the three operations changed either drive, and no a.txt reached D:.
    EXPECT_EQ(read_file(c + "/a.txt"), "a");
    EXPECT_EQ(read_file(d + "/x.txt"), "x");
    EXPECT_FALSE(exists(d + "/a.txt"));
}
