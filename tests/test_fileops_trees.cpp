// Copy, copy as, move and delete on real trees, run in process with panels
// read from two drives: what lands on disk, what the status line says, what
// the panels show, and what faults leave behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "app/commands.h"
#include "fileops/copy_engine.h"
#include "test_fileops_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Trees : FileOpsTest {
    Trees()
    {
        c.file("DOCS/a.txt", "alpha");
        c.file("DOCS/SUB/b.txt", "bravo!");
        c.dir("DOCS/EMPTY");
        c.file("top.txt", "top");
    }
    // Left panel on a C: directory, right panel on another, left active.
    void panels_at(const std::string& left, const std::string& right)
    {
        show(2, right);
        show(1, left);
        active_panel = 1;
    }
    // Every path below a host directory, "/" after directories, sorted.
    static std::vector<std::string> tree(const std::string& root)
    {
        std::vector<std::string> out;
        // recursive_directory_iterator does not descend into symlinked directories, so a link
        // shows up as one entry.
        for (auto& e : fs::recursive_directory_iterator(root)) {
            std::string rel = fs::relative(e.path(), root).string();
            // is_directory follows a link but is_symlink looks at the entry itself, so a link to a
            // directory gets no trailing "/".
            out.push_back(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static Picture shot(const std::string& name)
    {
        Picture p;
        EXPECT_TRUE(read_picture(testing::TempDir() + name, 640, 480, p));
        return p;
    }
    // A status line of a message, a name drawn at name_x and text right after
    // the name, as "message|name|rest".
    static std::string pieces(const Picture& p, int name_x, size_t name_len)
    {
        std::string t = status_text(p);
        // Assumes 8-pixel character cells and takes the cells between x 23 and name_x as the
        // message. With name_x 216 that is (216 - 23) / 8 = 24 characters, which is exactly "Can't
        // open source file: ".
        std::string message = t.substr(0, std::min<size_t>(t.size(), (name_x - 23) / 8));
        std::string name = read_text(p, name_x, 3, static_cast<int>(name_len), PAPER);
        const int rest_x = name_x + 8 * static_cast<int>(name_len);
        // The rest is read from just after the name up to x 593. With name_x 216 and a 5-letter
        // name, rest_x is 256 and (593 - 256) / 8 = 42 cells are read.
        std::string rest = read_text(p, rest_x, 3, (593 - rest_x) / 8, PAPER);
        // If the rest is all blanks, find_last_not_of gives npos, npos + 1 wraps to 0, and the
        // whole string is erased.
        rest.erase(rest.find_last_not_of(' ') + 1);
        return message + "|" + name + "|" + rest;
    }
};

// What a full copy of DOCS must leave on the target, already in the sorted order that tree()
// produces.
const std::vector<std::string> DOCS_TREE = {"DOCS/", "DOCS/EMPTY/", "DOCS/SUB/", "DOCS/SUB/b.txt",
                                            "DOCS/a.txt"};

}  // namespace

TEST_F(Trees, CopyFilesAndTrees)
{
    panels_at("C:\\", "D:\\");
    select(1, {"DOCS", "top.txt"});
    cmd_copy();
    std::vector<std::string> want = DOCS_TREE;
    want.push_back("top.txt");
    EXPECT_EQ(tree(d_root), want);
    EXPECT_EQ(d_read("DOCS/SUB/b.txt"), "bravo!");
    // The 3 dirs are DOCS, SUB and EMPTY. The 14 bytes are 5 + 6 + 3 from a.txt, b.txt and
    // top.txt.
    EXPECT_EQ(status(), "Status: Copied 3 dirs and 3 files = 14 bytes.");
    // The selected directory's size field holds its tree's bytes.
    EXPECT_EQ(size_field(1, "DOCS"), "       11");
    EXPECT_EQ(panels[1].sizes[find(1, "DOCS")], 11u);
    // The other panel was read again and shows the copies.
    EXPECT_GE(find(2, "DOCS"), 0);
    // No temporary file may be left behind in C:'s root after the copy.
    EXPECT_FALSE(c.exists("vizar.tmp"));

    // Again: the directories exist, only new ones are counted.
    d_file("DOCS/SUB/b.txt", "old");
    reread(1);
    select(1, {"DOCS"});
    cmd_copy();
    // The 11 bytes are a.txt and b.txt again. The directories already exist on D:, so none count.
    EXPECT_EQ(status(), "Status: Copied 0 dirs and 2 files = 11 bytes.");
    EXPECT_EQ(d_read("DOCS/SUB/b.txt"), "bravo!");
}

TEST_F(Trees, CopyIntoItselfIsRefusedButASiblingIsNot)
{
    // DOCSX starts with the letters DOCS but is not inside DOCS, so copying there must not be
    // refused.
    c.dir("DOCSX");
    struct Case {
        const char* right;
        const char* status;
    } cases[] = {
        {"C:\\DOCS\\SUB", "Error: Can't copy whole directory in to itself!"},
        {"C:\\", "Error: Can't copy whole directory in to itself!"},
        {"C:\\DOCSX", "Status: Copied 3 dirs and 2 files = 11 bytes."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.right);
        panels_at("C:\\", k.right);
        select(1, {"DOCS"});
        cmd_copy();
        EXPECT_EQ(status(), k.status);
    }
    // The refused cases must create nothing inside the source tree.
    EXPECT_FALSE(c.exists("DOCS/SUB/DOCS"));
    EXPECT_EQ(c.read("DOCSX/DOCS/SUB/b.txt"), "bravo!");
}

TEST_F(Trees, CopyWithBothPanelsOnOneDirectoryPassesFilesOver)
{
    panels_at("C:\\", "C:\\");
    select(1, {"top.txt"});
    cmd_copy();
    // Copying a file onto itself still reports one file of 3 bytes, and the content is unchanged.
    EXPECT_EQ(status(), "Status: Copied 0 dirs and 1 files = 3 bytes.");
    EXPECT_EQ(c.read("top.txt"), "top");
}

TEST_F(Trees, CopyKeepsLinksAndReadOnlyDirectories)
{
    c.file("outside/secret.txt", "not to be copied");
    // An absolute link to a directory outside DOCS. Its target's file must not be followed into
    // the copy.
    c.link(c.host("outside"), "DOCS/to_outside");
    c.link("a.txt", "DOCS/a_link");
    c.file("DOCS/LOCKED/inner.txt", "inner");
    // Makes LOCKED unwritable on the host. The copy must still fill it and mark the target
    // directory read-only.
    ASSERT_EQ(chmod(c.host("DOCS/LOCKED").c_str(), 0555), 0);
    panels_at("C:\\", "D:\\");
    select(1, {"DOCS"});
    cmd_copy();
    // The 4 dirs are DOCS, SUB, EMPTY and LOCKED. The 5 files include both links, which add no
    // bytes: 5 + 6 + 5 = 16.
    EXPECT_EQ(status(), "Status: Copied 4 dirs and 5 files = 16 bytes.");
    EXPECT_TRUE(fs::is_symlink(d("DOCS/to_outside")));
    // The link is copied as a link, keeping its absolute host target.
    EXPECT_EQ(fs::read_symlink(d("DOCS/to_outside")), c.host("outside"));
    EXPECT_TRUE(fs::is_symlink(d("DOCS/a_link")));
    EXPECT_EQ(d_read("DOCS/LOCKED/inner.txt"), "inner");
    uint8_t attr = 0;
    ASSERT_EQ(dos_get_attr("D:\\DOCS\\LOCKED", attr), 0);
    EXPECT_TRUE(attr & DOS_ATTR_READONLY);
    // Gives the source directory write permission back; without it, its entries cannot be removed
    // afterwards.
    chmod(c.host("DOCS/LOCKED").c_str(), 0755);
}

TEST_F(Trees, CopyOfUnusualNamesKeepsThem)
{
    // The names mix blanks, high bytes, a leading dot, a 255-byte name, two names differing only
    // in case, and shell and wildcard characters.
    const std::vector<std::string> names = {
        "with blank.txt", "bytes\xe9\xff.bin", ".leading", std::string(255, 'n'),
        "Case.txt", "case.TXT", "semi;colon", "dollar$sign", "it's \"quoted\"", "star*",
    };
    for (const std::string& n : names)
        c.file("ODD/" + n, n);
    panels_at("C:\\", "D:\\");
    select(1, {"ODD"});
    cmd_copy();
    EXPECT_EQ(status(), "Status: Copied 1 dirs and " + std::to_string(names.size()) + " files = " +
                            std::to_string([&] {
                                size_t b = 0;
                                for (auto& n : names)
                                    b += n.size();
                                return b;
                            }()) +
                            " bytes.");
    for (const std::string& n : names)
        EXPECT_EQ(d_read("ODD/" + n), n) << n;
}

TEST_F(Trees, FileErrorsInsideATreeAskAndGoOn)
{
    c.file("DOCS/c.txt", "charlie");
    // The fault is tied to a.txt only, so the other files of the tree copy normally.
    dos_inject_fault(DOS_FAULT_VANISH, 0, "DOCS/a.txt");
    panels_at("C:\\", "D:\\");
    select(1, {"DOCS"});
    // The script captures the prompt while it waits, then answers "a" so the command goes on.
    script("screenshot prompt.pcx\nkey a\n");
    cmd_copy();
    dos_clear_faults();
    EXPECT_EQ(pieces(shot("prompt.pcx"), 216, 5),
              "Can't open source file: |A.TXT|     Press any key to continue.");
    EXPECT_FALSE(d_exists("DOCS/a.txt"));
    EXPECT_EQ(d_read("DOCS/c.txt"), "charlie");
    EXPECT_EQ(d_read("DOCS/SUB/b.txt"), "bravo!");
    // The last file copied well: the summary stands, the failed file counted.
    EXPECT_EQ(status(), "Status: Copied 3 dirs and 3 files = 18 bytes.");

    // Escape at the prompt ends the command.
    fs::remove_all(d("DOCS"));
    dos_inject_fault(DOS_FAULT_READ_ERROR, 2, "DOCS/a.txt");
    select(1, {"DOCS"});
    script("screenshot prompt2.pcx\nkey esc\n");
    cmd_copy();
    dos_clear_faults();
    // "Read error: " is 12 characters, and (120 - 23) / 8 = 12.
    EXPECT_EQ(pieces(shot("prompt2.pcx"), 120, 5), "Read error: |A.TXT|       Press any key to continue.");
    EXPECT_EQ(status(), "Aborted by user.");
    EXPECT_FALSE(d_exists("DOCS/a.txt"));
}

TEST_F(Trees, DiskFillingUpInATreeAndAtThePanel)
{
    // A 3,000,000-byte source. The disk-full fault is set at 1,500,000, halfway through it.
    const std::string big(3000000, 'b');
    c.file("DOCS/big.bin", big);
    c.file("big.bin", big);
    d_file("big.bin", "old");
    dos_inject_fault(DOS_FAULT_DISK_FULL, 1500000);
    panels_at("C:\\", "D:\\");
    select(1, {"big.bin"});
    cmd_copy();
    // With a single file selected, the error stays in the status line with no prompt. "Write
    // error: " is 13 characters, matching (128 - 23) / 8.
    EXPECT_EQ(pieces(frame(), 128, 7), "Write error: |big.bin|");
    // The target file that existed before keeps its old content instead of a partial copy.
    EXPECT_EQ(d_read("big.bin"), "old");

    dos_clear_faults();
    // This time the fault is tied to big.bin inside DOCS.
    dos_inject_fault(DOS_FAULT_DISK_FULL, 1500000, "big.bin");
    select(1, {"DOCS"});
    script("screenshot full.pcx\nkey a\n");
    cmd_copy();
    dos_clear_faults();
    EXPECT_EQ(pieces(shot("full.pcx"), 128, 7), "Write error: |BIG.BIN|     Press any key to continue.");
    // The partly written target is gone, and the source still has its full size.
    EXPECT_FALSE(d_exists("DOCS/big.bin"));
    EXPECT_EQ(c.read("DOCS/big.bin").size(), big.size());
}

TEST_F(Trees, OutOfSpaceInATreeEndsTheCommand)
{
    DosDiskFree space;
    ASSERT_EQ(dos_disk_free('D', space), 0);
    // D:'s free space in bytes, from its free clusters.
    const uint64_t free_bytes = space.free_clusters * space.sectors_per_cluster * space.bytes_per_sector;
    int fd = open(c.host("DOCS/huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // A sparse file 1 GiB larger than D:'s free space, so the copy cannot fit without filling C:.
    // If the host refuses the size, the test is skipped.
    if (ftruncate(fd, static_cast<off_t>(free_bytes + (1ull << 30))) != 0) {
        close(fd);
        GTEST_SKIP() << "no sparse file of that size here";
    }
    close(fd);
    // Progress display is switched off for this run.
    settings.show_copy_progress = 0;
    panels_at("C:\\", "D:\\");
    select(1, {"DOCS"});
    script("screenshot nospace.pcx\nkey a\n");
    cmd_copy();
    EXPECT_EQ(status_text(shot("nospace.pcx")),
              "Out of free space! (Note file system)     Press any key to abort.");
    EXPECT_EQ(status(), "Aborted by user.");
    EXPECT_FALSE(d_exists("DOCS/huge.bin"));
}

TEST_F(Trees, WriteProtectedTargets)
{
    // E and A are mapped to empty host directories below D's root, both read-only, and A also as a
    // floppy.
    std::string e_root = d_root + "/e";
    std::string a_root = d_root + "/a";
    fs::create_directories(e_root);
    fs::create_directories(a_root);
    ASSERT_EQ(dos_map_drive("E=" + e_root + ",ro"), 0);
    ASSERT_EQ(dos_map_drive("A=" + a_root + ",ro,floppy"), 0);
    struct Case {
        const char* target;
        const char* entry;
        const char* status;
    } cases[] = {
        {"E:\\", "top.txt", "Can't write destination file: |top.txt|"},
        {"A:\\", "top.txt", "Write error! Write protected disk?"},
        {"E:\\", "DOCS", "Error: Can't make directory. Drive is 'read-only'?"},
        {"A:\\", "DOCS", "Error: Disk in drive A is write protected."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.target) + k.entry);
        panels_at("C:\\", k.target);
        select(1, {k.entry});
        cmd_copy();
        // Only expectations containing "|" are compared through pieces(); the others are plain
        // status lines.
        const std::string got = std::string(k.status).find('|') != std::string::npos
                                    ? pieces(frame(), 264, 7)
                                    : status();
        EXPECT_EQ(got, k.status);
    }
    // None of the four attempts may leave anything on the read-only drives.
    EXPECT_TRUE(fs::is_empty(e_root));
    EXPECT_TRUE(fs::is_empty(a_root));
}

TEST_F(Trees, EscapeDuringALargeCopy)
{
    // A file of 3 * 1024000 bytes, so that it is copied in more than one chunk.
    const std::string big(3 * 1024000, 'e');
    c.file("big.bin", big);
    d_file("big.bin", "old");
    panels_at("C:\\", "D:\\");
    select(1, {"big.bin"});
    // Escape is polled before every panel entry (DOCS, big.bin); other keys
    // pass. The third key arrives after the first chunk.
    keys({KEY_A, KEY_A, KEY_ESC});
    cmd_copy();
    EXPECT_EQ(status(), "Aborted by user.");
    // The aborted file leaves the earlier target content in place.
    EXPECT_EQ(d_read("big.bin"), "old");
    // The engine's abort ends only that file; the next one is copied.
    reread(1);
    select(1, {"big.bin", "top.txt"});
    keys({KEY_A, KEY_A, KEY_ESC});
    cmd_copy();
    EXPECT_EQ(d_read("big.bin"), "old");
    EXPECT_EQ(d_read("top.txt"), "top");
    // No temporary file is left on D: after the abort.
    EXPECT_FALSE(d_exists("qswap_x.tmp"));
}

TEST_F(Trees, CopyAsUnderNewNames)
{
    panels_at("C:\\", "D:\\");
    select(1, {"DOCS", "top.txt"});
    // The box offers the long name; Backspace clears it.
    script(backspaces(4) + slow_keys("New Docs") + "key enter\nwait 1\n" + backspaces(7) +
           slow_keys("Top Copy.txt") + "key enter\n");
    cmd_copy_as();
    EXPECT_EQ(d_read("New Docs/SUB/b.txt"), "bravo!");
    EXPECT_EQ(d_read("Top Copy.txt"), "top");
    // Renaming does not change the counts: 3 dirs, 3 files, 14 bytes, as in a plain copy.
    EXPECT_EQ(status(), "Status: Copied 3 dirs and 3 files = 14 bytes.");
    EXPECT_FALSE(d_exists("qswap_x.tmp"));
}

TEST_F(Trees, CopyAsCancelEscapeAndNamesThatAreNotPlain)
{
    panels_at("C:\\", "D:\\");
    select(1, {"DOCS", "top.txt"});
    // An empty name cancels that entry only.
    script(backspaces(4) + "key enter\nwait 1\n" + slow_keys("x") + "key enter\n");
    cmd_copy_as();
    EXPECT_FALSE(d_exists("DOCS"));
    EXPECT_EQ(d_read("top.txtx"), "top");

    // Escape ends the command.
    reread(1);
    select(1, {"DOCS", "top.txt"});
    script("key esc\n");
    cmd_copy_as();
    EXPECT_EQ(status(), "Aborted by user.");
    EXPECT_FALSE(d_exists("DOCS"));

    // A name is not a path.
    fs::create_directories(d("sub"));
    reread(1);
    select(1, {"top.txt"});
    // The typed backslashes and ".." are not followed as a path, so the write fails and sub stays
    // empty.
    script(backspaces(7) + slow_keys("\\..\\sub\\x") + "key enter\n");
    cmd_copy_as();
    EXPECT_EQ(pieces(frame(), 264, 7), "Can't write destination file: |top.txt|");
    reread(1);
    select(1, {"DOCS"});
    // A name starting with a colon cannot become a directory either.
    script(backspaces(4) + slow_keys(":x") + "key enter\n");
    cmd_copy_as();
    EXPECT_EQ(status(), "Error: Can't make directory. Drive is 'read-only'?");
    EXPECT_TRUE(fs::is_empty(d("sub")));
    // Only sub and the earlier top.txtx exist on D:, so none of the failed names created anything.
    EXPECT_EQ(tree(d_root), (std::vector<std::string>{"sub/", "top.txtx"}));
}

TEST_F(Trees, MoveOnOneDrive)
{
    c.dir("DST");
    c.file("DOCS/ro.txt", "ro");
    // A read-only source file must still be moved.
    ASSERT_EQ(dos_set_attr("C:\\DOCS\\RO.TXT", DOS_ATTR_READONLY), 0);
    panels_at("C:\\", "C:\\DST");
    select(1, {"DOCS", "top.txt"});
    struct stat before;
    ASSERT_EQ(stat(c.host("DOCS/a.txt").c_str(), &before), 0);
    cmd_move();
    // The 4 files are a.txt, b.txt, ro.txt and top.txt: 5 + 6 + 2 + 3 = 16 bytes.
    EXPECT_EQ(status(), "Status: Moved 3 dirs and 4 files = 16 bytes.");
    EXPECT_FALSE(c.exists("DOCS"));
    EXPECT_FALSE(c.exists("top.txt"));
    EXPECT_EQ(c.read("DST/DOCS/SUB/b.txt"), "bravo!");
    EXPECT_TRUE(c.exists("DST/DOCS/EMPTY"));
    // A rename: the same file, not a copy.
    struct stat after;
    ASSERT_EQ(stat(c.host("DST/DOCS/a.txt").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(Trees, MoveAcrossDrives)
{
    c.file("DOCS/ro.txt", "ro");
    // The read-only and archive attributes must arrive on the other drive.
    ASSERT_EQ(dos_set_attr("C:\\DOCS\\RO.TXT", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE), 0);
    c.file("elsewhere/x.txt", "x");
    // The link must be moved as a link, and its target directory left where it is.
    c.link(c.host("elsewhere"), "DOCS/linked");
    panels_at("C:\\", "D:\\");
    select(1, {"DOCS", "top.txt"});
    cmd_move();
    // The link counts as a fifth file that adds no bytes.
    EXPECT_EQ(status(), "Status: Moved 3 dirs and 5 files = 16 bytes.");
    EXPECT_FALSE(c.exists("DOCS"));
    EXPECT_FALSE(c.exists("top.txt"));
    EXPECT_EQ(c.read("elsewhere/x.txt"), "x");
    EXPECT_EQ(d_read("DOCS/SUB/b.txt"), "bravo!");
    EXPECT_TRUE(fs::is_symlink(d("DOCS/linked")));
    uint8_t attr = 0;
    ASSERT_EQ(dos_get_attr("D:\\DOCS\\RO.TXT", attr), 0);
    // The mask keeps only some attribute bits, and among them exactly read-only and archive must
    // be set.
    EXPECT_EQ(attr & 0x27, DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);
}

TEST_F(Trees, MoveAcrossDrivesKeepsWhatFailedAndEnds)
{
    // Two subdirectories, a failing file in the first one and before it.
    c.file("DOCS/AAA/bad.txt", "bad");
    c.file("DOCS/AAA/good.txt", "good");
    c.file("DOCS/BBB/more.txt", "more");
    c.file("DOCS/aaa_bad.txt", "bad too");
    // The filter "bad" matches both bad.txt and aaa_bad.txt.
    dos_inject_fault(DOS_FAULT_READ_ERROR, 1, "bad");
    panels_at("C:\\", "D:\\");
    select(1, {"DOCS"});
    // Four "a" answers, enough for every prompt the failures raise.
    script("key a\nkey a\nkey a\nkey a\n");
    cmd_move();
    dos_clear_faults();
    // What failed stays in the source, complete; the rest moved.
    EXPECT_EQ(c.read("DOCS/AAA/bad.txt"), "bad");
    EXPECT_EQ(c.read("DOCS/aaa_bad.txt"), "bad too");
    // AAA stays in the source because bad.txt is still in it, while BBB, whose files all moved, is
    // removed.
    EXPECT_FALSE(c.exists("DOCS/AAA/good.txt"));
    EXPECT_FALSE(c.exists("DOCS/BBB"));
    EXPECT_EQ(d_read("DOCS/AAA/good.txt"), "good");
    EXPECT_EQ(d_read("DOCS/BBB/more.txt"), "more");
    EXPECT_FALSE(d_exists("DOCS/AAA/bad.txt"));
    EXPECT_FALSE(d_exists("DOCS/aaa_bad.txt"));
}

TEST_F(Trees, MoveFaultsLoseNothing)
{
    const std::string big(3000000, 'm');
    c.file("big.bin", big);
    panels_at("C:\\", "D:\\");
    struct Case {
        int kind;
        int name_x;
        const char* status;
    } cases[] = {
        {DOS_FAULT_DISK_FULL, 128, "Write error: |big.bin|"},
        {DOS_FAULT_READ_ERROR, 120, "Read error: |big.bin|"},
    };
    // In each case the move fails at the fault, and the source must keep its full size with no
    // target left.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        select(1, {"big.bin"});
        dos_inject_fault(k.kind, 1000000);
        cmd_move();
        dos_clear_faults();
        EXPECT_EQ(pieces(frame(), k.name_x, 7), k.status);
        EXPECT_EQ(c.read("big.bin").size(), big.size());
        EXPECT_FALSE(d_exists("big.bin"));
    }
    // Escape between chunks: the source stays.
    select(1, {"big.bin"});
    keys({KEY_A, KEY_A, KEY_ESC});
    cmd_move();
    EXPECT_EQ(status(), "Aborted by user.");
    EXPECT_EQ(c.read("big.bin").size(), big.size());
    EXPECT_FALSE(d_exists("big.bin"));
}

TEST_F(Trees, MoveRefusals)
{
    c.dir("DST");
    c.file("DST/top.txt", "existing");
    c.dir("DOCSY");
    struct Case {
        const char* right;
        const char* entry;
        const char* status;
    } cases[] = {
        {"C:\\", "top.txt", "Error: Illegal move."},
        {"C:\\DOCS\\SUB", "DOCS", "Error: Can't move whole directory in to itself!"},
        // On one drive a name that is taken in the target is not silently kept.
        {"C:\\DST", "top.txt", "Can't write destination file:|top.txt|"},
        {"C:\\DOCSY", "DOCS", "Status: Moved 3 dirs and 2 files = 11 bytes."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        panels_at("C:\\", k.right);
        select(1, {k.entry});
        cmd_move();
        const std::string got = std::string(k.status).find('|') != std::string::npos
                                    ? pieces(frame(), 256, 7)
                                    : status();
        EXPECT_EQ(got, k.status);
    }
    EXPECT_EQ(c.read("top.txt"), "top");
    EXPECT_EQ(c.read("DST/top.txt"), "existing");
    EXPECT_EQ(c.read("DOCSY/DOCS/SUB/b.txt"), "bravo!");
}

TEST_F(Trees, DeleteWithTheQuestion)
{
    settings.ask_delete = 1;
    struct Case {
        const char* answer;
        bool deleted;
    } cases[] = {
        {"click 240 170\n", false},          // cancel button
        {"click 300 300 right\n", false},    // right button
        {"key esc\n", false},
        {"click 240 140\n", true},           // confirm
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        panels_at("C:\\", "D:\\");
        // Blanks the status line so the cancelled cases can expect it to be empty rather than
        // holding the previous case's text.
        fill_rect(18, 1, 575, 15, PAPER);
        select(1, {"DOCS", "top.txt"});
        script(std::string("wait 1\n") + k.answer);
        cmd_delete();
        EXPECT_EQ(c.exists("DOCS"), !k.deleted);
        EXPECT_EQ(c.exists("top.txt"), !k.deleted);
        // The 3 dirs are DOCS, SUB and EMPTY. The 3 files are a.txt, b.txt and top.txt.
        EXPECT_EQ(status(), k.deleted ? "Status: Deleted 3 dirs and 3 files." : "");
    }
}

TEST_F(Trees, DeleteFilesReadOnlyLinksAndFailures)
{
    settings.ask_delete = 1;
    c.file("ro.txt", "ro");
    // A file that is read-only and hidden, which the delete must still remove.
    ASSERT_EQ(dos_set_attr("C:\\RO.TXT", DOS_ATTR_READONLY | DOS_ATTR_HIDDEN), 0);
    c.file("keep/kept.txt", "kept");
    c.link(c.host("keep"), "LINKDIR");
    panels_at("C:\\", "D:\\");
    // Files only, and a link to a directory: no question.
    select(1, {"ro.txt", "top.txt"});
    // No script is given, so the command must not stop to ask.
    cmd_delete();
    EXPECT_EQ(status(), "Status: Deleted 0 dirs and 2 files.");
    EXPECT_FALSE(c.exists("ro.txt"));
    settings.ask_delete = 0;
    select(1, {"LINKDIR"});
    cmd_delete();
    EXPECT_FALSE(c.exists("LINKDIR"));
    // Deleting the link leaves the directory it points to and that directory's file.
    EXPECT_EQ(c.read("keep/kept.txt"), "kept");

    // A file that cannot go (it is open) ends the command.
    int handle = -1;
    // Keeps B.TXT open through the DOS layer until the delete has run.
    ASSERT_EQ(dos_open("C:\\DOCS\\SUB\\B.TXT", DOS_READ, handle), 0);
    select(1, {"DOCS"});
    cmd_delete();
    dos_close(handle);
    EXPECT_EQ(status(), "Error: Can't delete file. File is locked/in use? Read-only drive?");
    EXPECT_TRUE(c.exists("DOCS/SUB/b.txt"));
    // EMPTY was removed before the open file ended the command.
    EXPECT_FALSE(c.exists("DOCS/EMPTY"));

    std::string a_root = d_root + "/a";
    fs::create_directories(a_root + "/x");
    std::ofstream(a_root + "/f.txt") << "f";
    ASSERT_EQ(dos_map_drive("A=" + a_root + ",ro,floppy"), 0);
    panels_at("A:\\", "D:\\");
    select(1, {"f.txt"});
    cmd_delete();
    EXPECT_EQ(status(), "Error: Disk in drive A is write protected.");
}

TEST_F(Trees, DeleteEndsWhenADirectoryCannotGo)
{
    // Drive E's current directory lies inside the tree: it cannot be removed.
    c.file("DOCS/SUB/deeper/x.txt", "x");
    // E: is rooted at DOCS/SUB, and its current directory is set to deeper.
    ASSERT_EQ(dos_map_drive("E=" + c.host("DOCS/SUB")), 0);
    ASSERT_EQ(dos_chdir("E:\\DEEPER"), 0);
    settings.ask_delete = 0;
    panels_at("C:\\", "D:\\");
    select(1, {"DOCS"});
    cmd_delete();
    // The 4 dirs are DOCS, SUB, EMPTY and deeper, and the 3 files are a.txt, b.txt and x.txt, even
    // though deeper is still there.
    EXPECT_EQ(status(), "Status: Deleted 4 dirs and 3 files.");
    EXPECT_TRUE(c.exists("DOCS/SUB/deeper"));
    EXPECT_FALSE(c.exists("DOCS/a.txt"));
    EXPECT_FALSE(c.exists("DOCS/SUB/deeper/x.txt"));
}

TEST_F(Trees, UnusualNamesThroughEveryCommand)
{
    const std::vector<std::string> names = {
        "with blank.txt", "bytes\xe9\xff.bin", ".leading", std::string(255, 'n'),
        "Case.txt", "case.TXT", "semi;colon", "dollar$sign", "it's \"quoted\"", "star*",
    };
    size_t bytes = 0;
    for (const std::string& n : names) {
        c.file("ODD/" + n, n);
        c.file("ODD/SUB DIR/" + n, n);
        // Every name appears twice, in ODD and in ODD/SUB DIR, so there are 20 files and twice the
        // name bytes.
        bytes += 2 * n.size();
    }
    settings.ask_delete = 0;
    settings.show_copy_progress = 1;

    // Directory size and search see every file.
    panels_at("C:\\", "D:\\");
    select(1, {"ODD"});
    cmd_dir_size();
    EXPECT_EQ(status(), "Status: Scanned 20 files.");
    EXPECT_EQ(panels[1].sizes[find(1, "ODD")], bytes);
    script("wait 1\ntype *\nkey enter\nwait 3\nkey esc\n");
    search_files();
    // The whole panel is searched: the fixture's DOCS tree and top.txt too.
    EXPECT_EQ(status(), "Scanned 23 files and 5 dirs -> Result: 23 hits.");

    // Attributes with subdirectories reach every file.
    reread(1);
    select(1, {"ODD"});
    script("goto 324 218\nwait 1\nclick 324 218\nwait 1\ngoto 324 200\nwait 1\nclick 324 200\n"
           "wait 1\ngoto 240 200\nwait 1\nclick 240 200\n");
    attributes_command();
    for (const std::string& n : names) {
        struct stat st;
        ASSERT_EQ(stat(c.host("ODD/SUB DIR/" + n).c_str(), &st), 0) << n;
        // After the clicks, no file in the subdirectory keeps the owner's write bit.
        EXPECT_EQ(st.st_mode & 0200, 0u) << n;
    }
    // The same clicks are made once more; their result is not checked.
    script("goto 324 218\nwait 1\nclick 324 218\nwait 1\ngoto 324 200\nwait 1\nclick 324 200\n"
           "wait 1\ngoto 240 200\nwait 1\nclick 240 200\n");
    reread(1);
    select(1, {"ODD"});
    attributes_command();

    // Move across drives, then on one drive, then delete.
    reread(1);
    select(1, {"ODD"});
    cmd_move();
    EXPECT_EQ(status(), "Status: Moved 2 dirs and 20 files = " + std::to_string(bytes) + " bytes.");
    EXPECT_FALSE(c.exists("ODD"));
    // Creates D:\HERE by writing an empty file in it.
    d_file("HERE/x", "");
    panels_at("D:\\", "D:\\HERE");
    select(1, {"ODD"});
    cmd_move();
    // The same-drive move reports the same 2 dirs, 20 files and bytes as the move across drives.
    EXPECT_EQ(status(), "Status: Moved 2 dirs and 20 files = " + std::to_string(bytes) + " bytes.");
    for (const std::string& n : names)
        EXPECT_EQ(d_read("HERE/ODD/SUB DIR/" + n), n) << n;
    panels_at("D:\\HERE", "C:\\");
    select(1, {"ODD"});
    cmd_delete();
    EXPECT_EQ(status(), "Status: Deleted 2 dirs and 20 files.");
    EXPECT_FALSE(d_exists("HERE/ODD"));
}

TEST_F(Trees, IntoItselfThroughAnotherDriveLetter)
{
    // E: maps C:'s DOCS: E:\SUB is C:\DOCS\SUB.
    ASSERT_EQ(dos_map_drive("E=" + c.host("DOCS")), 0);
    panels_at("C:\\", "E:\\SUB");
    select(1, {"DOCS"});
    cmd_copy();
    // The check compares the real places, so a second drive letter for the same directory is still
    // refused.
    EXPECT_EQ(status(), "Error: Can't copy whole directory in to itself!");
    select(1, {"DOCS"});
    cmd_move();
    EXPECT_EQ(status(), "Error: Can't move whole directory in to itself!");
    // Both refusals leave the source tree exactly as the fixture built it.
    EXPECT_EQ(tree(c.host("DOCS")), (std::vector<std::string>{"EMPTY/", "SUB/", "SUB/b.txt", "a.txt"}));
}
