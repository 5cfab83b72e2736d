// The name entry box and the commands that ask: rename, make directory,
// attributes and search; directory size and the selection listing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/commands.h"
#include "drives/drive_info.h"
#include "fileops/attributes.h"
#include "fileops/dir_size.h"
#include "fileops/name_entry.h"
#include "fileops/search.h"
#include "launch/reader.h"
#include "fileops/selection_list.h"
#include "test_fileops_fixture.h"

namespace {

namespace fs = std::filesystem;

// Fixture helpers for driving dialogs by script and reading the 640×480 screenshots they leave.
struct Dialogs : FileOpsTest {
    // The attributes dialog tests the pointer's place before it reads the
    // button: the pointer rests there a pass before the click.
    static std::string press(int x, int y)
    {
        return "goto " + std::to_string(x) + " " + std::to_string(y) + "\nwait 1\nclick " +
               std::to_string(x) + " " + std::to_string(y) + "\nwait 1\n";
    }
    // A picture that cannot be read fails the check but is still returned, so later checks fail
    // instead of crashing.
    static Picture shot(const std::string& name)
    {
        Picture p;
        EXPECT_TRUE(read_picture(testing::TempDir() + name, 640, 480, p));
        return p;
    }
    // Whether the screen rectangle shows the main picture's rectangle.
    static bool shows_piece(const Picture& s, int x, int y, int px, int py, int w, int h)
    {
        // Compares pixel by pixel with the same-sized rectangle of the main picture and stops at
        // the first difference. A zero width or height counts as a match.
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                if (s.at(x + c, y + r) != main_picture().at(px + c, py + r))
                    return false;
        return true;
    }
    static bool filled(const Picture& s, int x, int y, int w, int h, int colour)
    {
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                if (s.at(x + c, y + r) != colour)
                    return false;
        return true;
    }
    // The name box's text field starts at 303,169; `cells` characters are read from there.
    static std::string field(const Picture& s, int cells) { return read_text(s, 303, 169, cells, 0); }
    static uint8_t attr_of(const std::string& dos_path)
    {
        uint8_t a = 0;
        EXPECT_EQ(dos_get_attr(dos_path, a), 0) << dos_path;
        // 0x27 keeps read-only, hidden, system and archive and drops the directory and volume
        // bits, so only the bits the dialog sets are compared.
        return a & 0x27;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// The name entry box

TEST_F(Dialogs, LongNameFieldScrollsWithHomeAndEnd)
{
    std::string name = "abcdefghijklmnopqrst";
    // The 20-character name opens with the cursor at its end; Home and End then move the 13-cell
    // window.
    script("wait 1\nscreenshot nb1.pcx\nkey home\nwait 1\nscreenshot nb2.pcx\nkey end\nwait 1\n"
           "screenshot nb3.pcx\nkey enter\n");
    EXPECT_EQ(name_entry_box(name, NAME_FOR_MAKE_DIR), NAME_ACCEPTED);
    EXPECT_EQ(name, "abcdefghijklmnopqrst");
    Picture a = shot("nb1.pcx"), b = shot("nb2.pcx"), c3 = shot("nb3.pcx");
    // Characters 8 to 20, the cursor after the last, the left arrow.
    EXPECT_EQ(field(a, 13), "hijklmnopqrst");
    EXPECT_TRUE(filled(a, 303 + 8 * 13, 177, 7, 4, INK));
    EXPECT_TRUE(shows_piece(a, 300, 159, 164, 101, 35, 5));
    // Home: the start, no left arrow, the right arrow.
    EXPECT_EQ(read_text(b, 311, 169, 13, 0), "bcdefghijklmn");
    EXPECT_TRUE(filled(b, 300, 159, 35, 5, PAPER));
    EXPECT_TRUE(shows_piece(b, 380, 159, 164, 107, 35, 5));
    EXPECT_TRUE(filled(b, 303, 177, 7, 4, INK));
    // End: back again.
    EXPECT_EQ(field(c3, 13), "hijklmnopqrst");
    EXPECT_TRUE(shows_piece(c3, 300, 159, 164, 101, 35, 5));
    EXPECT_TRUE(filled(c3, 380, 159, 35, 5, PAPER));
}

TEST_F(Dialogs, LongNameEditing)
{
    struct Case {
        const char* initial;
        std::string keys;
        const char* result;
    } cases[] = {
        {"name.txt", "key left\nwait 1\nkey left\nwait 1\nkey left\nwait 1\nkey left\nwait 1\n" +
                         slow_keys(" 2"),
         "name 2.txt"},
        {"name.txt", "key home\nwait 1\nkey del\nwait 1\nkey right\nwait 1\nkey backspace\nwait 1\n",
         "me.txt"},
        // The slash and bytes from 127 up are not taken.
        {"", slow_keys("a/b") + "key 0x2BF5\nwait 1\n", "ab"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        std::string name = k.initial;
        script(k.keys + "key enter\n");
        EXPECT_EQ(name_entry_box(name, NAME_FOR_RENAME), NAME_ACCEPTED);
        EXPECT_EQ(name, k.result);
    }
    // At most 254 characters.
    std::string name(252, 'x');
    script(slow_keys("abc") + "key enter\n");
    EXPECT_EQ(name_entry_box(name, NAME_FOR_MAKE_DIR), NAME_ACCEPTED);
    // 252 + 3 would be 255, so only "ab" fits under the 254-character limit.
    EXPECT_EQ(name, std::string(252, 'x') + "ab");
}

// A script's typed text reaches every box whole, doubled letters too: each
// character is queued once the box has taken the one before.
TEST_F(Dialogs, TypedTextReachesEveryNameBox)
{
    // Each caller's box must take the double letters and the two blanks unchanged.
    for (int caller : {NAME_FOR_COPY_DIR, NAME_FOR_COPY_FILE, NAME_FOR_RENAME, NAME_FOR_MAKE_DIR}) {
        SCOPED_TRACE(caller);
        std::string name;
        script("type aabb  cc.dddd e\nkey enter\n");
        EXPECT_EQ(name_entry_box(name, caller), NAME_ACCEPTED);
        EXPECT_EQ(name, "aabb  cc.dddd e");
    }
}

TEST_F(Dialogs, ShortNameEditing)
{
    // With long names off the box keeps short names: capitals, at most 8 characters before the dot
    // and 3 after it, no blanks.
    settings.win_long_names = 0;
    struct Case {
        const char* initial;
        int caller;
        const char* typed;
        const char* result;
    } cases[] = {
        {"", NAME_FOR_MAKE_DIR, "readme.text", "README.TEX"},
        {"", NAME_FOR_MAKE_DIR, "abcdefghi", "ABCDEFGH"},
        {"", NAME_FOR_MAKE_DIR, "a b", "AB"},
        {"", NAME_FOR_MAKE_DIR, "ab.c\b\b.d", "AB.D"},
        {"notes.txt", NAME_FOR_COPY_FILE, "", "NOTES.TXT"},
        {"notes.txt", NAME_FOR_RENAME, "\b\b\bdoc", "notes.DOC"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        std::string lines;
        // Backspace and space are sent as their own keys; every other character is sent as typed
        // text.
        for (const char* t = k.typed; *t; t++)
            lines += *t == '\b' ? std::string("key backspace\n")
                                : *t == ' ' ? std::string("key space\n")
                                            : std::string("key char ") + *t + "\n";
        std::string name = k.initial;
        script(lines + "key enter\n");
        EXPECT_EQ(name_entry_box(name, k.caller), NAME_ACCEPTED);
        EXPECT_EQ(name, k.result);
    }
}

TEST_F(Dialogs, HowTheBoxEnds)
{
    struct Case {
        const char* lines;
        // Both clicks are inside the box: 240,140 accepts and 240,170 cancels. A right click
        // anywhere cancels. Escape has its own result, and an accepted empty name counts as a
        // cancel.
        int result;
    } cases[] = {
        {"click 240 140\n", NAME_ACCEPTED},
        {"click 240 170\n", NAME_CANCELLED},
        {"click 100 400 right\n", NAME_CANCELLED},
        {"key esc\n", NAME_ESCAPED},
        {"key backspace\nwait 1\nkey enter\n", NAME_CANCELLED},   // accepted empty
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lines);
        // The screen under the box, 220×69 at 210,125, is saved before each case to compare
        // afterwards.
        get_block(work.data() + 500000, 210, 125, 220, 69);
        std::string name = "x";
        script(k.lines);
        EXPECT_EQ(name_entry_box(name, NAME_FOR_MAKE_DIR), k.result);
        // The screen under the box is back.
        std::vector<uint8_t> now(220 * 69);
        get_block(now.data(), 210, 125, 220, 69);
        EXPECT_EQ(0, memcmp(now.data(), work.data() + 500000, now.size()));
    }
}

TEST_F(Dialogs, RenameBoxKeepsTheStatusTimerRunning)
{
    status_show("an old message");
    // The timer starts 3 short of the delay. The 5 passes spent in the box must carry it past the
    // delay and clear the message.
    status_timer = settings.status_delay - 3;
    get_block(work_buffer, 210, 125, 220, 69);
    std::string name = "x";
    script("wait 5\nkey esc\n");
    name_entry_box(name, NAME_FOR_RENAME);
    EXPECT_EQ(status(), "");
    EXPECT_GT(status_timer, settings.status_delay);
}

// ---------------------------------------------------------------------------
// Rename

TEST_F(Dialogs, RenameEachSelectedEntryInTurn)
{
    settings.win_long_names = 0;
    c.file("one.txt", "1");
    c.file("two.txt", "2");
    c.file("three.txt", "3");
    show(2, "D:\\");
    show(1, "C:\\");
    select(1, {"one.txt", "two.txt", "three.txt"});
    // Panel order: one, three, two. The second box is cancelled.
    script("key backspace\nkey backspace\nkey backspace\n"
           "key backspace\nkey backspace\nkey backspace\nkey backspace\ntype uno.txt\nkey enter\n"
           "wait 2\nclick 240 170\nwait 2\n"
           "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
           "key backspace\nkey backspace\ntype dos.txt\nkey enter\n");
    cmd_rename();
    EXPECT_EQ(c.read("UNO.TXT"), "1");
    EXPECT_EQ(c.read("three.txt"), "3");
    EXPECT_EQ(c.read("DOS.TXT"), "2");
    // The panel is read again and shows the new name.
    EXPECT_GE(find(1, "uno.txt"), 0);
}

TEST_F(Dialogs, RenameFailures)
{
    c.file("a.txt", "a");
    c.file("b.txt", "b");
    std::string a_root = d_root + "/floppy";
    fs::create_directories(a_root);
    std::ofstream(a_root + "/f.txt") << "f";
    ASSERT_EQ(dos_map_drive("A=" + a_root + ",ro,floppy"), 0);
    struct Case {
        int long_names;
        int side;
        const char* path;
        const char* entry;
        const char* status;
    } cases[] = {
        {0, 1, "C:\\", "a.txt", "Error: Can't rename a.txt to B.TXT."},
        {0, 2, "C:\\", "a.txt", "Error: Can't rename a.txt to B.TXT"},
        {1, 1, "C:\\", "a.txt", "Error: Can't rename!"},
        {1, 1, "A:\\", "f.txt", "Error: Can't rename! Write protected disk?"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        settings.win_long_names = k.long_names;
        // The other panel shows D:, and the status line is blanked so each case reads only its own
        // message.
        show(3 - k.side, "D:\\");
        show(k.side, k.path);
        active_panel = k.side;
        fill_rect(18, 1, 575, 15, PAPER);
        select(k.side, {k.entry});
        // Five backspaces clear "a.txt" or "f.txt" before the new name is typed.
        script(backspaces(5) + slow_keys(k.long_names ? "b.txt" : "B.TXT") + "key enter\n");
        cmd_rename();
        EXPECT_EQ(status(), k.status);
    }
    EXPECT_EQ(c.read("a.txt"), "a");
    EXPECT_EQ(c.read("b.txt"), "b");
}

TEST_F(Dialogs, RenameLongNamesAndNamesThatAreNotPlain)
{
    c.file("long file name.txt", "L");
    c.file("readme.txt", "R");
    c.dir("SUB");
    show(2, "D:\\");
    show(1, "C:\\");
    // Offered under its long name; a name with blanks and more than 8 characters.
    select(1, {"longfi~1.txt"});
    script(backspaces(8) + slow_keys("a new name") + "key enter\n");
    cmd_rename();
    EXPECT_EQ(c.read("long file a new name"), "L");
    // A change of case only.
    reread(1);
    select(1, {"readme.txt"});
    script(backspaces(10) + slow_keys("README.txt") + "key enter\n");
    cmd_rename();
    EXPECT_EQ(c.read("README.txt"), "R");
    // Not a name: nothing moves out of the directory.
    for (const char* bad : {"..", ".", "SUB\\x.txt", "C:x.txt", "..\\x.txt"}) {
        SCOPED_TRACE(bad);
        reread(1);
        select(1, {"readme.txt"});
        fill_rect(18, 1, 575, 15, PAPER);
        script(backspaces(10) + slow_keys(bad) + "key enter\n");
        cmd_rename();
        EXPECT_EQ(status(), "Error: Can't rename!");
        EXPECT_EQ(c.read("README.txt"), "R");
    }
    EXPECT_TRUE(fs::is_empty(c.host("SUB")));
}

// ---------------------------------------------------------------------------
// Make directory

TEST_F(Dialogs, MakeDirectory)
{
    show(2, "C:\\");
    show(1, "C:\\");
    script(slow_keys("My New Dir") + "key enter\n");
    cmd_make_dir();
    EXPECT_TRUE(fs::is_directory(c.host("My New Dir")));
    // Both panels show the same directory: both show it.
    EXPECT_EQ(panels[1].entry_count, panels[2].entry_count);
    EXPECT_EQ(panels[1].entry_count, 1);
    // The short alias MYNEWD~1 is derived from the long name "My New Dir".
    EXPECT_GE(find(2, "MYNEWD~1"), 0);

    // Characters a DOS path cannot hold are fine in a name.
    script(slow_keys(".a*b;$'\"q") + "key enter\n");
    cmd_make_dir();
    EXPECT_TRUE(fs::is_directory(c.host(".a*b;$'\"q")));

    settings.win_long_names = 0;
    script("type abcdefghi\nkey enter\n");
    cmd_make_dir();
    // Short names cut "abcdefghi" to 8 characters and "x.longer" to an extension of 3.
    EXPECT_TRUE(fs::is_directory(c.host("ABCDEFGH")));
    script("type x.longer\nkey enter\n");
    cmd_make_dir();
    EXPECT_TRUE(fs::is_directory(c.host("X.LON")));
}

TEST_F(Dialogs, MakeDirectoryFailures)
{
    c.dir("SUB");
    std::string a_root = d_root + "/floppy";
    fs::create_directories(a_root);
    ASSERT_EQ(dos_map_drive("B=" + a_root + ",ro,floppy"), 0);
    struct Case {
        int long_names;
        const char* path;
        const char* typed;
        const char* status;
    } cases[] = {
        {1, "C:\\", "SUB", "Error: Can't make directory!"},
        {1, "C:\\", "..", "Error: Can't make directory!"},
        {1, "C:\\", "SUB\\x", "Error: Can't make directory!"},
        {0, "C:\\", "SUB\\X", "Error: Can't make directory!"},
        {1, "C:\\", "C:x", "Error: Can't make directory!"},
        {1, "B:\\", "new", "Error: Can't make directory! Write protected disk?"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        settings.win_long_names = k.long_names;
        show(2, "D:\\");
        show(1, k.path);
        fill_rect(18, 1, 575, 15, PAPER);
        script(slow_keys(k.typed) + "key enter\n");
        cmd_make_dir();
        EXPECT_EQ(status(), k.status);
    }
    // No refused name created anything inside SUB or on the floppy.
    EXPECT_TRUE(fs::is_empty(c.host("SUB")));
    EXPECT_TRUE(fs::is_empty(a_root));
}

// ---------------------------------------------------------------------------
// Directory size and the drive total

TEST_F(Dialogs, DirectorySizes)
{
    c.file("ONE/a.bin", std::string(1000, 'a'));
    c.file("ONE/DEEP/b.bin", std::string(234, 'b'));
    c.file("TWO/c.bin", std::string(5, 'c'));
    c.dir("EMPTY");
    c.file("far/away.bin", std::string(777, 'x'));
    // TWO/linked points at far, whose 777 bytes must not count toward TWO.
    c.link(c.host("far"), "TWO/linked");
    c.file("loose.txt", "12345");
    show(2, "D:\\");
    show(1, "C:\\");
    select(1, {"ONE", "TWO", "EMPTY", "loose.txt"});
    cmd_dir_size();
    // The 3 files are a.bin, b.bin and c.bin: loose.txt is not walked and the link is not
    // followed. ONE is 1000 + 234 bytes.
    EXPECT_EQ(status(), "Status: Scanned 3 files.");
    EXPECT_EQ(size_field(1, "ONE"), "     1234");
    EXPECT_EQ(size_field(1, "TWO"), "        5");
    EXPECT_EQ(size_field(1, "EMPTY"), "        0");
    // FAR was not selected, so it keeps <DIR>.
    EXPECT_EQ(size_field(1, "FAR"), "    <DIR>");
    // The link counts as itself: the few bytes of its target's path.
    EXPECT_EQ(drive_usage().file_bytes, int64_t(1000 + 234 + 5 + 777 + 5 + c.host("far").size()));

    reread(1);
    select(1, {"loose.txt"});
    cmd_dir_size();
    // A selection of files alone is refused with the usage message.
    EXPECT_EQ(status(), "Dir Size usage: Select at least one directory.");

    // Escape stops the walk; the summary counts what was scanned.
    reread(1);
    select(1, {"ONE"});
    // Escape is queued before the command, so the walk stops before its first file and ONE keeps
    // <DIR>.
    keys({KEY_ESC});
    cmd_dir_size();
    EXPECT_EQ(status(), "Status: Scanned 0 files.");
    EXPECT_EQ(size_field(1, "ONE"), "    <DIR>");
}

namespace {

// The space the file system gave an entry beyond its own size, as the drive
// information counts it.
int64_t slack_of(const std::string& path)
{
    // lstat measures the entry itself, so a link's own blocks count, not its target's.
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    // st_blocks is in 512-byte units. A 5000-byte file in 4096-byte blocks has 16 of them, so its
    // slack is 8192 − 5000 = 3192. A negative result becomes 0.
    const int64_t slack = int64_t(st.st_blocks) * 512 - int64_t(st.st_size);
    return slack > 0 ? slack : 0;
}

}  // namespace

// The drive information counts what is on the drive: a link as itself, never
// the file it points to outside; waste on a folder of a larger disk is the
// space its files were given beyond their sizes, and on a file system of its
// own (a tmpfs mounted in a child's mount namespace) the used space beyond
// the files' bytes.
TEST_F(Dialogs, DriveUsageCountsOnlyTheDrive)
{
    TempDir outside;
    const std::string big = outside.file("big.bin");
    // 3 MiB is far more than the small tmpfs could use, so counting the link's target would show
    // as waste.
    constexpr int64_t BIG = 3 << 20;
    write_file(big, std::string(BIG, 'b'));
    const std::string data(5000, 'a');

    c.file("SUB/a.bin", data);
    c.link(big, "big.lnk");
    show(1, "C:\\");
    DriveUsage usage = drive_usage();
    EXPECT_FALSE(usage.failed);
    EXPECT_FALSE(usage.own_file_system);
    // A link counts as its own size, the length of its target path, never the 3 MiB file it points
    // to.
    EXPECT_EQ(usage.file_bytes, int64_t(data.size() + big.size()));
    EXPECT_EQ(usage.slack_bytes, slack_of(c.host("SUB/a.bin")) + slack_of(c.host("big.lnk")));

    const std::string mnt = outside.file("tmpfs");
    fs::create_directories(mnt);
    constexpr int NO_NAMESPACE = 77;
    // The tmpfs part runs in a child, so the mount and the remapped drive C never reach the
    // parent. Each failed check gives its own exit code, and 77 means no namespace was available.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Private propagation keeps the tmpfs mount from appearing outside the child's namespace.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mnt.c_str(), "tmpfs", 0, "size=8m") != 0)
            _exit(NO_NAMESPACE);
        write_file(mnt + "/a.bin", data);
        if (symlink(big.c_str(), (mnt + "/big.lnk").c_str()) != 0)
            _exit(1);
        dos_reset_drives();
        if (dos_map_drive("C=" + mnt) != 0 || change_drive('C') != 0)
            _exit(2);
        show(1, "C:\\");
        usage = drive_usage();
        if (usage.failed || !usage.own_file_system)
            _exit(3);
        if (usage.file_bytes != int64_t(data.size() + big.size()))
            _exit(4);
        // The tmpfs holds little beside a.bin: its waste is what it uses
        // beyond that, far less than the file the link points to.
        if (disk_space('C') <= 0)
            _exit(5);
        // On a file system of its own, waste is the used space beyond the file bytes, clamped at
        // 0. It must show in the report and stay below the 3 MiB target.
        const int64_t used = disk_space_info.total_bytes - disk_space_info.free_bytes;
        const int64_t waste = std::max<int64_t>(0, used - usage.file_bytes);
        const std::string report = drive_report('C', disk_space_info, " X", usage, 0);
        if (report.find("Waste space       - " + std::to_string(waste) + " bytes") == std::string::npos ||
            waste >= BIG) {
            fprintf(stderr, "waste %lld\n%s", (long long)waste, report.c_str());
            _exit(6);
        }
        _exit(0);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    if (WEXITSTATUS(st) == NO_NAMESPACE)
        GTEST_SKIP() << "no mount namespace here (needs root): no tmpfs drive to try";
    EXPECT_EQ(WEXITSTATUS(st), 0) << "the check that failed in the child";
}

TEST_F(Dialogs, DirectorySizeOfTenDigitsAndMore)
{
    const struct {
        const char* dir;
        uint64_t bytes;
        const char* field;
    } cases[] = {
        {"NINE", 999999999ull, "999999999"},
        {"TEN", 1500000000ull, " 1464843K"},
        {"BIG", 5ull << 40, " 5242880M"},
    };
    for (const auto& k : cases) {
        c.dir(k.dir);
        int fd = open(c.host(std::string(k.dir) + "/sparse.bin").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate makes sparse files of the exact sizes without writing them; where it fails,
        // the test is skipped.
        if (ftruncate(fd, static_cast<off_t>(k.bytes)) != 0) {
            close(fd);
            GTEST_SKIP() << "no sparse files here";
        }
        close(fd);
    }
    show(2, "D:\\");
    show(1, "C:\\");
    select(1, {"NINE", "TEN", "BIG"});
    cmd_dir_size();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.dir);
        EXPECT_EQ(size_field(1, k.dir), k.field);
        // The panel keeps the exact byte count, while the field shows only the shortened figure.
        EXPECT_EQ(panels[1].sizes[find(1, k.dir)], k.bytes);
        // The attributes beside the field stay as they were.
        EXPECT_EQ(attr_field(1, k.dir), "----D");
    }
}

// ---------------------------------------------------------------------------
// The selection listing

TEST_F(Dialogs, SelectionListLines)
{
    c.file("WORK/DOCS/README.TXT", "12345");
    c.file("WORK/DOCS/SUB/DEEPER/FILE.TXT", "123");
    c.dir("WORK/DOCS/ONLYDIRS/X");
    c.file("WORK/notes.txt", "1234567");
    c.file("WORK/skip.txt", "1");
    c.file("outside/o.txt", "not listed");
    c.link(c.host("outside"), "WORK/DOCS/LINKED");
    c.file("DOCS/README.TXT", "abc");
    show(2, "D:\\");
    show(1, "C:\\WORK");
    select(1, {"DOCS", "notes.txt"});
    std::string name = "c:\\list.txt";
    // 15 is the file bytes listed: 7 for notes.txt, 5 for README.TXT and 3 for FILE.TXT. Paths are
    // relative to the panel's directory and use backslashes. notes.txt comes first. A folder
    // holding only folders, the linked folder's contents and unselected skip.txt are left out.
    EXPECT_EQ(write_selection_list(name), 15);
    // The name's backslash has become a slash.
    EXPECT_EQ(name, "c:/list.txt");
    EXPECT_EQ(c.read("list.txt"), "notes.txt\nDOCS\\README.TXT\nDOCS\\SUB\\DEEPER\\FILE.TXT\n");
    // Writing the list also fills in DOCS's size, 5 + 3 bytes.
    EXPECT_EQ(size_field(1, "DOCS"), "        8");

    // At a drive root the relative paths are the same.
    show(1, "C:\\");
    select(1, {"DOCS"});
    name = "c:\\list.txt";
    EXPECT_EQ(write_selection_list(name), 3);
    EXPECT_EQ(c.read("list.txt"), "DOCS\\README.TXT\n");

    std::string empty;
    // An empty name and a path on unmapped Q both give -1.
    EXPECT_EQ(write_selection_list(empty), -1);
    std::string unwritable = "Q:\\list.txt";
    EXPECT_EQ(write_selection_list(unwritable), -1);
}

// ---------------------------------------------------------------------------
// Attributes

TEST_F(Dialogs, AttributesOfOneFile)
{
    c.file("f.txt", "f");
    show(2, "D:\\");
    show(1, "C:\\");
    select(1, {"f.txt"});
    // Tick read-only, untick archive, OK.
    script("wait 1\nscreenshot attr.pcx\n" + press(324, 218) + press(324, 269) + press(240, 200));
    attributes_command();
    EXPECT_EQ(attr_of("C:\\F.TXT"), DOS_ATTR_READONLY);
    EXPECT_EQ(attr_field(1, "f.txt"), "R----");
    Picture p = shot("attr.pcx");
    // One entry: the All button is covered.
    EXPECT_TRUE(filled(p, 235, 223, 69, 25, PAPER));
    EXPECT_EQ(read_text(p, 23, 3, 33, PAPER), "Changing attributes of file f.txt");
}

TEST_F(Dialogs, AttributesWithAllAndSubdirectories)
{
    c.file("DOCS/a.txt", "a");
    c.file("DOCS/SUB/b.txt", "b");
    c.file("top.txt", "t");
    c.file("far/far.txt", "x");
    c.link(c.host("far"), "DOCS/linked");
    show(2, "D:\\");
    show(1, "C:\\");
    select(1, {"DOCS", "top.txt"});
    // Hidden and subdirectories, then All.
    script(press(324, 252) + press(324, 200) + press(240, 230));
    attributes_command();
    const uint8_t want = DOS_ATTR_HIDDEN;
    // Hidden reaches DOCS and everything below it. Archive is masked out because the change may
    // set it.
    for (const char* p : {"C:\\DOCS", "C:\\DOCS\\A.TXT", "C:\\DOCS\\SUB", "C:\\DOCS\\SUB\\B.TXT"})
        EXPECT_EQ(attr_of(p) & ~DOS_ATTR_ARCHIVE, want) << p;
    EXPECT_EQ(attr_of("C:\\TOP.TXT") & ~DOS_ATTR_ARCHIVE, want);
    // Not through the link.
    EXPECT_EQ(attr_of("C:\\FAR\\FAR.TXT"), DOS_ATTR_ARCHIVE);
}

TEST_F(Dialogs, AttributesCancelAndEscape)
{
    c.file("a.txt", "a");
    c.file("b.txt", "b");
    c.file("c.txt", "c");
    show(2, "D:\\");
    show(1, "C:\\");
    select(1, {"a.txt", "b.txt", "c.txt"});
    // Read-only on the first, Cancel on the second (right button), OK on the third.
    script(press(324, 218) + press(240, 200) + press(324, 218) + "click 100 100 right\nwait 2\n" +
           press(324, 218) + press(240, 200));
    attributes_command();
    EXPECT_EQ(attr_of("C:\\A.TXT"), DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);
    EXPECT_EQ(attr_of("C:\\B.TXT"), DOS_ATTR_ARCHIVE);
    EXPECT_EQ(attr_of("C:\\C.TXT"), DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);

    reread(1);
    select(1, {"a.txt", "b.txt"});
    script("wait 1\nkey esc\n");
    attributes_command();
    // Escape in the dialog ends the command with the abort message.
    EXPECT_EQ(status(), "Aborted by user.");
}

// ---------------------------------------------------------------------------
// Search

TEST(SearchMatch, Patterns)
{
    struct Case {
        const char* pattern;
        const char* name;
        int match;
    } cases[] = {
        {"*.*", "notes.txt", 1},   {"*.*", "readme", 0},     {"READ*", "readme.txt", 1},
        {"READ*", "readme", 1},    {"*.TXT", "notes.txt", 1}, {"*.TXT", "notes.tx", 0},
        {"*ME", "readme", 1},      {"*ME", "readmex", 0},    {"NOTES.TXT", "notes.txt", 1},
        {"NOTES", "notes.txt", 1}, {"*E*", "readme", 1},     {"*", "anything.x", 1},
        {"A*.T*", "abc.txt", 1},   {"A*.T*", "abc.dat", 0},
    };
    for (const Case& k : cases) {
        std::string p = k.pattern, n = k.name;
        EXPECT_EQ(search_match(p, n), k.match) << k.pattern << " " << k.name;
        // The match must leave the name as it was passed.
        EXPECT_EQ(n, std::string(k.name));
    }
}

TEST_F(Dialogs, SearchWithHitsShowsTheReport)
{
    c.file("SRC/readme.txt", "r");
    c.file("SRC/DEEP/readme.doc", "r");
    c.file("readme", "r");
    c.file("other.txt", "o");
    show(2, "D:\\");
    show(1, "C:\\");
    script("wait 1\ntype read*\nkey enter\nwait 3\nscreenshot report.pcx\nkey esc\n");
    search_files();
    Picture p = shot("report.pcx");
    // Report line k is text row k at y = 23 + 12k, read 40 cells wide with trailing blanks
    // removed.
    auto line = [&](int k) {
        std::string t = read_text(p, 5, 23 + 12 * k, 40, PANEL_PAPER);
        return t.erase(t.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(line(0), "Search READ* results:");
    // Hits are listed deepest directory first, each as directory, " - ", then name.
    EXPECT_EQ(line(2), "C:\\SRC\\DEEP - readme.doc");
    EXPECT_EQ(line(3), "C:\\SRC - readme.txt");
    EXPECT_EQ(line(4), "C:\\ - readme");
    // The 2 directories are SRC and DEEP; "other.txt" is the one file scanned that does not match.
    EXPECT_EQ(line(6), "Searched 4 files and 2 dirs. Hits: 3");
    EXPECT_EQ(status(), "Scanned 4 files and 2 dirs -> Result: 3 hits.");
    // The report's file on C is gone once the reader has closed.
    EXPECT_FALSE(c.exists("vizar.tmp"));
}

// The report is gathered and written in large pieces: a long one arrives
// whole and in order, and a write that fails, at the start or part way
// through a long report, is the write error.
TEST_F(Dialogs, SearchReportLongOrNotWritten)
{
    const int files = 3000;   // a report of well over 64 KB
    for (int i = 0; i < files; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "MANY/read%04d.txt", i);
        c.file(name, "r");
    }
    const std::string full = "Scanned 3000 files and 1 dirs -> Result: 3000 hits.";
    const std::string write_error = "Error: Write error C:\\vizar.tmp! Out of free space?";
    struct Case {
        // A disk-full fault after this many bytes hits only files whose names contain "vizar".
        uint64_t disk_full_after;   // 0: no fault
        std::string status, first_line, last_hit;
    } cases[] = {
        {0, full, "Search READ* results:", "C:\\MANY - read2999.txt"},
        {10, write_error, "Search REA", ""},
        {70000, write_error, "Search READ* results:", ""},
    };
    for (const Case& k : cases) {
        // Faults are cleared before and after each case, so no fault carries into the next case or
        // later tests.
        dos_clear_faults();
        if (k.disk_full_after != 0)
            dos_inject_fault(DOS_FAULT_DISK_FULL, k.disk_full_after, "vizar");
        show(2, "D:\\");
        show(1, "C:\\");
        script("wait 1\ntype read*\nkey enter\nwait 3\nscreenshot top.pcx\nkey end\nwait 2\n"
               "screenshot end.pcx\nkey esc\n");
        search_files();
        dos_clear_faults();
        EXPECT_EQ(status(), k.status) << k.disk_full_after;
        auto line = [&](const Picture& p, int row) {
            std::string t = read_text(p, 5, 23 + 12 * row, 50, PANEL_PAPER);
            return t.erase(t.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(line(shot("top.pcx"), 0), k.first_line) << k.disk_full_after;
        if (!k.last_hit.empty()) {
            // 3,000 hits after the two lines of the head, then the three of the tail.
            const Picture end = shot("end.pcx");
            // After End the last screen shows the final hit, a blank line, then the summary. 3005
            // lines are 2 of head, 3000 hits and 3 of tail.
            EXPECT_EQ(line(end, READER_ROWS - 4), k.last_hit);
            EXPECT_EQ(line(end, READER_ROWS - 2), "Searched 3000 files and 1 dirs. Hits: 3000");
            EXPECT_EQ(read_text(end, 272, 444, 19, PAPER), "Position: 2971/3005");
        }
        EXPECT_FALSE(c.exists("vizar.tmp"));
    }
}

TEST_F(Dialogs, SearchWithoutHitsAndCancelled)
{
    c.file("SRC/a.txt", "a");
    d_file("far/x.zzz", "x");
    // SRC/linked points into D, so x.zzz lies outside C and must not be found.
    c.link(d("far"), "SRC/linked");
    show(2, "D:\\");
    show(1, "C:\\");
    script("wait 1\ntype *.zzz\nkey enter\n");
    search_files();
    // The 1 file is a.txt and the 1 directory is SRC, so the link was not walked.
    EXPECT_EQ(status(), "Scanned 1 files and 1 dirs -> Result: 0 hits.");
    EXPECT_FALSE(c.exists("vizar.tmp"));

    fill_rect(18, 1, 575, 15, PAPER);
    // Clicking cancel in the pattern box ends the search with the blanked status line left empty.
    script("wait 1\ntype abc\nclick 240 170\n");
    search_files();
    EXPECT_EQ(status(), "");
    EXPECT_FALSE(c.exists("vizar.tmp"));
}
