// The panels in the whole program, headless: rows, header and totals as
// drawn, drag selection, double click into a directory and back, Tab, the
// grey keys and the scroll bar, the drive dialog, the text reader.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

// Paper colours passed to read_text: the panel background, a selected row's background and the
// screen background.
constexpr int PANEL_PAPER = 21, SELECT_PAPER = 24, PAPER = 32;

// One panel row: name, date, attributes and size as the record holds them.
std::string row(const std::string& name, const std::string& date, const std::string& attr,
                const std::string& size)
{
    char text[40];
    // Field widths of 12 + 1 + 8 + 1 + 5 + 9 make the 36 columns that left_row and right_row read.
    std::snprintf(text, sizeof text, "%-12s %8s %-5s%9s", name.c_str(), date.c_str(), attr.c_str(),
                  size.c_str());
    return text;
}

// Each test gets a temporary directory holding host directories c and d. run() mounts c as drive
// C:, and d as D: only when a test passes the option for it.
struct PanelsE2E : ::testing::Test {
    TempDir dir;
    std::string c, d;

    PanelsE2E() : c(dir.file("c")), d(dir.file("d"))
    {
        fs::create_directories(c);
        fs::create_directories(d);
    }
    // A file (or directory, for a name ending in '/') dated 7 March 1998.
    void make(const std::string& root, const std::string& name, const std::string& data = "")
    {
        std::string path = root + "/" + name;
        // A trailing slash makes a directory. The slash is dropped so the timestamp call below
        // names the directory itself.
        if (!name.empty() && name.back() == '/') {
            fs::create_directories(path);
            path.pop_back();
        } else {
            // Parents are made as needed with the current time; a test that shows a dated parent
            // calls make for it afterwards.
            fs::create_directories(fs::path(path).parent_path());
            write_file(path, data);
        }
        struct tm when = {};
        when.tm_year = 98;
        when.tm_mon = 2;
        when.tm_mday = 7;
        when.tm_hour = 12;
        // -1 lets mktime work out daylight saving, so the stamp is local noon on that day.
        when.tm_isdst = -1;
        time_t t = mktime(&when);
        struct timespec times[2] = {{t, 0}, {t, 0}};
        // AT_SYMLINK_NOFOLLOW sets the times of the path itself; the result is not checked.
        utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    // Runs the program started in C:\ (the host directory of C:).
    RunResult run(const std::string& script, std::vector<std::string> options = {})
    {
        // The working directory is changed for the run and put back afterwards, falling back to /
        // when it could not be read.
        char cwd[PATH_MAX];
        std::string saved = getcwd(cwd, sizeof cwd) ? cwd : "/";
        EXPECT_EQ(chdir(c.c_str()), 0);
        // The C: mount goes first, ahead of any options the test passes.
        options.insert(options.begin(), {"--drive", "C=" + c + ",label=HOMEDISK"});
        RunResult r = run_program(dir.path, script, options);
        EXPECT_EQ(chdir(saved.c_str()), 0);
        // A nonzero exit fails the test and prints the program's output.
        EXPECT_EQ(r.status, 0) << r.output;
        return r;
    }
    Picture shot(const std::string& name)
    {
        Picture p;
        EXPECT_TRUE(read_picture(dir.file(name), 640, 480, p)) << name;
        // A picture that could not be read becomes 640 x 480 zero pixels, so the checks that
        // follow fail on content rather than index an empty buffer.
        if (p.pixels.empty()) {
            p.width = 640;
            p.height = 480;
            p.pixels.assign(640 * 480, 0);
        }
        return p;
    }
    // Panel rows are 12 pixels apart from y 52. The left panel's text starts at x 4 and the
    // right's at x 339, 36 columns each.
    static std::string left_row(const Picture& s, int r, int paper = PANEL_PAPER)
    {
        return read_text(s, 4, 52 + 12 * r, 36, paper);
    }
    static std::string right_row(const Picture& s, int r, int paper = PANEL_PAPER)
    {
        return read_text(s, 339, 52 + 12 * r, 36, paper);
    }
    static std::string trimmed(std::string t)
    {
        // All-blank text trims to an empty string.
        t.resize(t.find_last_not_of(' ') == std::string::npos ? 0 : t.find_last_not_of(' ') + 1);
        return t;
    }
    // True when the w by h block at x, y of s equals, pixel for pixel, the block at px, py of pic.
    static bool shows(const Picture& s, int x, int y, const Picture& pic, int px, int py, int w, int h)
    {
        for (int r = 0; r < h; r++)
            for (int col = 0; col < w; col++)
                if (s.at(x + col, y + r) != pic.at(px + col, py + r))
                    return false;
        return true;
    }
    // A y 5 pixels into row r, used to click on that row.
    static int row_y(int r) { return 52 + 12 * r + 5; }
};

// The pointer rests in the middle column, away from every text.
const std::string REST = "goto 320 300\nwait 2\n";

}  // namespace

TEST_F(PanelsE2E, RowsHeaderAndTotals)
{
    make(c, "GAMES/");
    make(c, "games.txt", "12345");
    make(c, "notes.txt", std::string(300, 'n'));
    make(c, "empty");
    run(REST + "screenshot a.pcx\n");
    Picture a = shot("a.pcx");
    EXPECT_EQ(left_row(a, 0), row("GAMES", "7/3/98", "----D", "<DIR>"));
    // Sorted: GAMES first as a directory, then the files by name.
    EXPECT_EQ(left_row(a, 1), row("empty", "7/3/98", "---A-", "0"));
    EXPECT_EQ(left_row(a, 2), row("games.txt", "7/3/98", "---A-", "5"));
    EXPECT_EQ(left_row(a, 3), row("notes.txt", "7/3/98", "---A-", "300"));
    // The fifth row stays blank.
    EXPECT_EQ(left_row(a, 4), std::string(36, ' '));
    // Both panels start in C:\, so the right one shows the same rows.
    EXPECT_EQ(right_row(a, 3), left_row(a, 3));

    // The header: drive, the directory's name (nothing at a root), the free
    // bytes ending in the last of 31 characters.
    std::string header = read_text(a, 9, 21, 31, 0);
    EXPECT_EQ(header.substr(0, 3), "C: ");
    EXPECT_NE(header.back(), ' ');
    EXPECT_EQ(header.find_first_not_of(" 0123456789", 2), std::string::npos) << header;

    // The first column of the totals reads 3 files / 1 directory and 5 + 300 + 0 = 305 bytes. The
    // selection column, with nothing selected, reads 0/0 and 0.
    EXPECT_EQ(trimmed(read_text(a, 53, 357, 13, PAPER)), "3/1");
    EXPECT_EQ(trimmed(read_text(a, 53, 370, 13, PAPER)), "305");
    EXPECT_EQ(trimmed(read_text(a, 207, 357, 12, PAPER)), "0/0");
    EXPECT_EQ(trimmed(read_text(a, 207, 370, 12, PAPER)), "0");
    // The right panel's totals match, being the same directory.
    EXPECT_EQ(trimmed(read_text(a, 388, 357, 13, PAPER)), "3/1");
    EXPECT_EQ(trimmed(read_text(a, 542, 370, 12, PAPER)), "0");
}

TEST_F(PanelsE2E, DragSelectsAndSummarises)
{
    make(c, "GAMES/");
    make(c, "games.txt", "12345");
    make(c, "notes.txt", std::string(300, 'n'));
    make(c, "empty");
    // Pressing on row 0 and releasing on row 2 selects rows 0 to 2 but not row 3. The selection
    // reads 2 files / 1 directory and 5 bytes, so the directory adds no bytes.
    run("goto 40 " + std::to_string(row_y(0)) + "\nwait 1\ndown left\nwait 1\ngoto 40 " +
        std::to_string(row_y(2)) + "\nwait 1\nup\n" + REST + "screenshot a.pcx\n");
    Picture a = shot("a.pcx");
    EXPECT_EQ(left_row(a, 0, SELECT_PAPER), row("GAMES", "7/3/98", "----D", "<DIR>"));
    EXPECT_EQ(left_row(a, 2, SELECT_PAPER), row("games.txt", "7/3/98", "---A-", "5"));
    EXPECT_EQ(left_row(a, 3), row("notes.txt", "7/3/98", "---A-", "300"));
    EXPECT_EQ(trimmed(read_text(a, 207, 357, 12, PAPER)), "2/1");
    EXPECT_EQ(trimmed(read_text(a, 207, 370, 12, PAPER)), "5");
}

TEST_F(PanelsE2E, DoubleClickIntoDirectoryAndBack)
{
    make(c, "GAMES/doom.txt", "d");
    // GAMES is dated after its file is made, because writing the file would set the directory's
    // time to now.
    make(c, "GAMES/");
    make(c, "top.txt", "t");
    const std::string on_games = "click 40 " + std::to_string(row_y(0)) + "\nwait 2\n";
    const std::string on_parent = "click 40 " + std::to_string(row_y(1)) + "\nwait 2\n";
    // Two clicks on a row open it: on GAMES to go in, then twice on row 1, "..", to go back out.
    run(on_games + on_games + REST + "screenshot in.pcx\n" + on_parent + on_parent + REST +
        "screenshot out.pcx\n");
    Picture in = shot("in.pcx");
    EXPECT_EQ(read_text(in, 9, 21, 7, 0), "C:GAMES");
    // Inside, "." and ".." lead with the <CUR> and <PAR> size texts; their dates are not checked.
    EXPECT_EQ(left_row(in, 0).substr(0, 13), ".            ");
    EXPECT_EQ(left_row(in, 0).substr(22), "----D    <CUR>");
    EXPECT_EQ(left_row(in, 1).substr(0, 13), "..           ");
    EXPECT_EQ(left_row(in, 1).substr(22), "----D    <PAR>");
    EXPECT_EQ(left_row(in, 2), row("doom.txt", "7/3/98", "---A-", "1"));
    Picture out = shot("out.pcx");
    EXPECT_EQ(read_text(out, 9, 21, 3, 0), "C: ");
    EXPECT_EQ(left_row(out, 0), row("GAMES", "7/3/98", "----D", "<DIR>"));
    EXPECT_EQ(left_row(out, 1), row("top.txt", "7/3/98", "---A-", "1"));
}

TEST_F(PanelsE2E, TabMovesTheActivePanel)
{
    make(c, "a.txt", "a");
    run(REST + "screenshot left.pcx\nkey tab\nwait 2\nscreenshot right.pcx\nkey tab\nwait 2\n"
               "screenshot back.pcx\n");
    const Picture& m = main_picture();
    Picture left = shot("left.pcx"), right = shot("right.pcx"), back = shot("back.pcx");
    // The arrow and the title looks (the part left of the header text).
    EXPECT_TRUE(shows(left, 305, 167, m, 262, 51, 30, 30));
    EXPECT_TRUE(shows(left, 0, 17, m, 5, 138, 9, 20));
    EXPECT_TRUE(shows(left, 335, 17, m, 5, 159, 8, 20));
    // With the right panel active, the arrow area matches the main picture's own block there, and
    // the two title blocks swap their sources at 5,138 and 5,159. A second Tab restores the left
    // look.
    EXPECT_TRUE(shows(right, 305, 167, m, 305, 167, 30, 30));
    EXPECT_TRUE(shows(right, 0, 17, m, 5, 159, 9, 20));
    EXPECT_TRUE(shows(right, 335, 17, m, 5, 138, 8, 20));
    EXPECT_TRUE(shows(back, 305, 167, m, 262, 51, 30, 30));
}

TEST_F(PanelsE2E, GreyKeysAndScrollBar)
{
    for (int i = 0; i < 60; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d", i);
        make(c, name, "x");
    }
    const std::string shots[] = {"pgdn", "down", "end", "home", "bar_down", "bar_up"};
    // Page Down moves a page of 25 so f25 heads the view, then Down scrolls one. End leaves the
    // last 25, f35 to f59, and Home returns to f00. Clicking the bar at y 300, below the thumb,
    // pages down to f25, and at y 60, above it, pages back to f00.
    std::string script = REST + "key pgdn\nwait 2\nscreenshot pgdn.pcx\nkey down\nwait 2\n"
                                "screenshot down.pcx\nkey end\nwait 2\nscreenshot end.pcx\n"
                                "key home\nwait 2\nscreenshot home.pcx\n"
                                "click 299 300\n" + REST + "screenshot bar_down.pcx\n"
                                "click 299 60\n" + REST + "screenshot bar_up.pcx\n";
    run(script);
    const char* first[] = {"f25", "f26", "f35", "f00", "f25", "f00"};
    for (int i = 0; i < 6; i++) {
        Picture s = shot(shots[i] + ".pcx");
        EXPECT_EQ(left_row(s, 0).substr(0, 3), first[i]) << shots[i];
    }
    // 60 entries: a thumb of 122 pixels, at 171 for the entry 25.
    Picture s = shot("bar_down.pcx");
    // 122 = 294 * 25 / 60 rounded down, and 171 = 49 + 25 * (294 - 122) / 35 rounded down. So y
    // 200 falls on the thumb, and y 100 and 300 on the bar around it.
    EXPECT_EQ(s.at(299, 100), 0);
    EXPECT_EQ(s.at(299, 200), PAPER);
    EXPECT_EQ(s.at(299, 300), 0);
    // The view after the bar click ends at f49, 25 rows from f25.
    EXPECT_EQ(left_row(s, 24).substr(0, 3), "f49");
}

TEST_F(PanelsE2E, LetterKeysJumpThroughTheKeyboard)
{
    // a.txt .. z.txt, then 30 files that keep the view from its end; each
    // key of a row of the keyboard that the old range of words missed.
    for (char l = 'a'; l <= 'z'; l++)
        make(c, std::string(1, l) + ".txt", "x");
    for (int i = 0; i < 30; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "zz%02d", i);
        make(c, name, "x");
    }
    // Each key should bring its letter's file to row 0; the 30 zz files leave enough entries after
    // each file for that.
    const std::string letters = "qpmbyc";
    std::string script = REST;
    for (char l : letters)
        script += std::string("key ") + l + "\nwait 2\nscreenshot " + l + ".pcx\n";
    run(script);
    for (char l : letters) {
        Picture s = shot(std::string(1, l) + ".pcx");
        EXPECT_EQ(left_row(s, 0).substr(0, 5), std::string(1, l) + ".txt") << l;
    }
}

TEST_F(PanelsE2E, DriveDialogSwitchesDrives)
{
    make(c, "home.txt", "h");
    make(d, "SUB/");
    make(d, "x.txt", "xx");
    // A click at 320 350 opens the dialog and the d key picks drive D:.
    run("click 320 350\n" + REST + "screenshot dialog.pcx\nkey d\nwait 3\n" + REST +
            "screenshot d.pcx\n",
        {"--drive", "D=" + d + ",label=DATA"});
    Picture dialog = shot("dialog.pcx");
    // Rows of 15 columns list A: and B: as Drive A and Drive B, then the labels given by the
    // --drive options.
    EXPECT_EQ(read_text(dialog, 278, 211, 15, 0), "A: Drive A     ");
    EXPECT_EQ(read_text(dialog, 278, 223, 15, 0), "B: Drive B     ");
    EXPECT_EQ(read_text(dialog, 278, 235, 15, 0), "C: HOMEDISK    ");
    EXPECT_EQ(read_text(dialog, 278, 247, 15, 0), "D: DATA        ");
    // Four drives: both arrows hidden.
    EXPECT_EQ(dialog.at(255, 212), PAPER);
    EXPECT_EQ(dialog.at(255, 262), PAPER);
    Picture after = shot("d.pcx");
    EXPECT_EQ(read_text(after, 9, 21, 3, 0), "D: ");
    // Only the active left panel moves to D:.
    EXPECT_EQ(left_row(after, 0), row("SUB", "7/3/98", "----D", "<DIR>"));
    EXPECT_EQ(left_row(after, 1), row("x.txt", "7/3/98", "---A-", "2"));
    // The other panel still shows C:.
    EXPECT_EQ(right_row(after, 0), row("home.txt", "7/3/98", "---A-", "1"));
}

TEST_F(PanelsE2E, ReaderPositionLimitsAndWaysOut)
{
    std::string l34, l35;
    for (int i = 1; i <= 35; i++) {
        if (i <= 34)
            l34 += "line " + std::to_string(i) + "\n";
        l35 += "line " + std::to_string(i) + "\n";
    }
    make(c, "l34.txt", l34);
    make(c, "l35.txt", l35);
    // Two clicks with a short wait open a file in the reader. After the sort, l34.txt is row 0 and
    // l35.txt row 1.
    const std::string open34 = "click 40 " + std::to_string(row_y(0)) + "\nwait 1\nclick 40 " +
                               std::to_string(row_y(0)) + "\nwait 2\n";
    const std::string open35 = "click 40 " + std::to_string(row_y(1)) + "\nwait 1\nclick 40 " +
                               std::to_string(row_y(1)) + "\nwait 2\n";
    run(open35 + REST + "screenshot open.pcx\nkey down\nwait 1\nkey down\nwait 1\nkey pgdn\nwait 1\n" +
        REST + "screenshot down.pcx\nkey esc\nwait 2\n" + REST + "screenshot esc.pcx\n" + open34 +
        "key down\nwait 1\nkey end\nwait 1\n" + REST + "screenshot l34.pcx\nclick 10 460\nwait 2\n" +
        REST + "screenshot exit.pcx\n");

    Picture open = shot("open.pcx");
    EXPECT_EQ(status_text(open), "File name: l35.txt");
    // The reader shows 34 lines from y 23 in 12-pixel steps. Position counts the first line shown,
    // from 0, against the line total.
    EXPECT_EQ(read_text(open, 272, 444, 16, PAPER), "Position: 0/35  ");
    EXPECT_EQ(trimmed(read_text(open, 5, 23, 79, PANEL_PAPER)), "line 1");
    EXPECT_EQ(trimmed(read_text(open, 5, 23 + 33 * 12, 79, PANEL_PAPER)), "line 34");

    Picture down = shot("down.pcx");
    // Two Downs and a Page Down stop at 1/35: with 35 lines and 34 rows, 1 is the last start that
    // keeps the view full.
    EXPECT_EQ(read_text(down, 272, 444, 16, PAPER), "Position: 1/35  ");
    EXPECT_EQ(trimmed(read_text(down, 5, 23, 79, PANEL_PAPER)), "line 2");
    EXPECT_EQ(trimmed(read_text(down, 5, 23 + 33 * 12, 79, PANEL_PAPER)), "line 35");

    // Esc gives the main screen back, its status line cleared.
    Picture esc = shot("esc.pcx");
    EXPECT_EQ(left_row(esc, 1, SELECT_PAPER).substr(0, 7), "l35.txt");
    EXPECT_EQ(status_text(esc), "");

    Picture l34shot = shot("l34.pcx");
    // All 34 lines fit, so Down and End leave the view at 0.
    EXPECT_EQ(read_text(l34shot, 272, 444, 16, PAPER), "Position: 0/34  ");
    EXPECT_EQ(trimmed(read_text(l34shot, 5, 23, 79, PANEL_PAPER)), "line 1");
    EXPECT_EQ(trimmed(read_text(l34shot, 5, 23 + 33 * 12, 79, PANEL_PAPER)), "line 34");

    Picture exit = shot("exit.pcx");
    // A click at 10 460 also leaves the reader, back to the main screen with l34.txt drawn on the
    // select paper.
    EXPECT_EQ(left_row(exit, 0, SELECT_PAPER).substr(0, 7), "l34.txt");
}

TEST_F(PanelsE2E, PatternDialogSelectsAndEscLeavesAlone)
{
    make(c, "DOCS/");
    make(c, "a.txt", "aa");
    make(c, "b.txt", "bbb");
    make(c, "c.doc", "c");
    // A click at 320 105 opens the pattern dialog, and *.TXT matches a.txt and b.txt despite the
    // case, leaving DOCS and c.doc alone. Then a click at 320 65 deselects all, before Esc and
    // then Cancel, at 250 170, each close a dialog holding *.
    run("click 320 105\nwait 2\ntype *.TXT\nwait 2\nkey enter\nwait 3\n" + REST +
        "screenshot pattern.pcx\nclick 320 65\nwait 2\nclick 320 105\nwait 2\ntype *\nwait 1\n"
        "key esc\nwait 3\n" + REST + "screenshot esc.pcx\nclick 320 105\nwait 2\ntype *\nwait 1\n"
        "click 250 170\nwait 3\n" + REST + "screenshot cancel.pcx\n");
    Picture p = shot("pattern.pcx");
    EXPECT_EQ(left_row(p, 0), row("DOCS", "7/3/98", "----D", "<DIR>"));
    EXPECT_EQ(left_row(p, 1, SELECT_PAPER), row("a.txt", "7/3/98", "---A-", "2"));
    EXPECT_EQ(left_row(p, 2, SELECT_PAPER), row("b.txt", "7/3/98", "---A-", "3"));
    EXPECT_EQ(left_row(p, 3), row("c.doc", "7/3/98", "---A-", "1"));
    // 2 files, no directory, and 2 + 3 = 5 bytes.
    EXPECT_EQ(trimmed(read_text(p, 207, 357, 12, PAPER)), "2/0");
    EXPECT_EQ(trimmed(read_text(p, 207, 370, 12, PAPER)), "5");
    // Deselect all, then Esc and Cancel select nothing; the dialog's
    // background is back.
    for (const char* name : {"esc.pcx", "cancel.pcx"}) {
        Picture s = shot(name);
        EXPECT_EQ(trimmed(read_text(s, 207, 357, 12, PAPER)), "0/0") << name;
        EXPECT_EQ(left_row(s, 1), row("a.txt", "7/3/98", "---A-", "2")) << name;
        // The dialog's area matches the main picture again.
        EXPECT_TRUE(shows(s, 305, 97, main_picture(), 305, 97, 30, 20)) << name;
    }
}

TEST_F(PanelsE2E, CopySwapAndRoot)
{
    make(c, "GAMES/doom.txt", "d");
    make(c, "GAMES/");
    make(c, "top.txt", "t");
    const std::string on_games = "click 40 " + std::to_string(row_y(0)) + "\nwait 2\n";
    // Left into GAMES; copy it into the right panel; left to the root with
    // the Root button; exchange the panels.
    run(on_games + on_games + "click 320 155\nwait 2\n" + REST + "screenshot copy.pcx\n" +
        "click 60 392\nwait 2\n" + REST + "screenshot root.pcx\nclick 320 200\nwait 2\n" + REST +
        "screenshot swap.pcx\n");
    Picture copy = shot("copy.pcx");
    EXPECT_EQ(read_text(copy, 343, 21, 7, 0), "C:GAMES");
    EXPECT_EQ(right_row(copy, 2), row("doom.txt", "7/3/98", "---A-", "1"));
    Picture root = shot("root.pcx");
    EXPECT_EQ(read_text(root, 9, 21, 3, 0), "C: ");
    EXPECT_EQ(left_row(root, 0), row("GAMES", "7/3/98", "----D", "<DIR>"));
    // Root moves only the left panel; the right one keeps C:GAMES.
    EXPECT_EQ(read_text(root, 343, 21, 7, 0), "C:GAMES");
    Picture swap = shot("swap.pcx");
    // After the exchange GAMES is on the left, with doom.txt at row 2 after "." and "..".
    EXPECT_EQ(read_text(swap, 9, 21, 7, 0), "C:GAMES");
    EXPECT_EQ(left_row(swap, 2), row("doom.txt", "7/3/98", "---A-", "1"));
    EXPECT_EQ(read_text(swap, 343, 21, 3, 0), "C: ");
    EXPECT_EQ(right_row(swap, 1), row("top.txt", "7/3/98", "---A-", "1"));
    // The left panel stays the active one.
    EXPECT_TRUE(shows(swap, 305, 167, main_picture(), 262, 51, 30, 30));
}

TEST_F(PanelsE2E, RightClickShowsLongName)
{
    make(c, "a rather long file name.text", "x");
    make(c, std::string(70, 'q') + ".txt", "y");
    make(c, "short.txt", "z");
    // Sorted by name, the rows are the long name, the q name and short.txt. A right click on each
    // writes its host name on the status line.
    run("click 40 " + std::to_string(row_y(0)) + " right\nwait 2\nscreenshot long.pcx\n" +
        "click 40 " + std::to_string(row_y(1)) + " right\nwait 2\nscreenshot cut.pcx\n" +
        "click 40 " + std::to_string(row_y(2)) + " right\nwait 2\nscreenshot short.pcx\n");
    EXPECT_EQ(status_text(shot("long.pcx")), "File name: a rather long file name.text");
    // The 74-character name is cut to its first 55 characters followed by three dots.
    EXPECT_EQ(status_text(shot("cut.pcx")), "File name: " + std::string(55, 'q') + "...");
    // A name that is its own 8.3 name still reads as a long name.
    EXPECT_EQ(status_text(shot("short.pcx")), "File name: short.txt");
}
