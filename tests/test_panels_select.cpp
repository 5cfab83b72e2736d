// Selection: the three name matchers, selection by pattern and its field,
// the selection buttons, dragging over rows, the letter jump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "panels/panel.h"
#include "test_dos_fixture.h"
#include "test_panels_fixture.h"

namespace {

DirEntry entry(char kind, const std::string& name)
{
    DirEntry e = blank_entry();
    e.text[0] = kind;
    std::memcpy(e.text + 1, name.data(), std::min<size_t>(name.size(), 12));
    std::memcpy(e.text + ENTRY_SIZE, kind == 'D' ? "    <DIR>" : "        1", 9);
    return e;
}

// A panel of the given records ("Fname" = kind and name).
void fill_panel(Panel& p, const std::vector<std::string>& records)
{
    p.entries.assign(std::max<size_t>(records.size(), 60) + 1, blank_entry());
    p.sizes.assign(p.entries.size(), 0);
    for (size_t i = 0; i < records.size(); i++) {
        p.entries[i] = entry(records[i][0], records[i].substr(1));
        p.sizes[i] = 10 * (i + 1);
    }
    p.entry_count = static_cast<int32_t>(records.size());
    p.first_visible = 0;
    p.path = "C:\\";
}

std::string selected(const Panel& p)
{
    std::string out;
    for (int32_t i = 0; i < p.entry_count; i++)
        if (p.entries[i].text[0] == 'd' || p.entries[i].text[0] == 'f')
            out += (out.empty() ? "" : " ") + entry_name(p.entries[i]);
    return out;
}

std::string kinds(const Panel& p)
{
    std::string out;
    for (int32_t i = 0; i < p.entry_count; i++)
        out += p.entries[i].text[0];
    return out;
}

}  // namespace

TEST(PanelPatterns, Matchers)
{
    struct Case {
        int which;          // 0 trailing, 1 leading, 2 inner
        const char* name;
        const char* pattern;
        int result;
    } cases[] = {
        {0, "read", "READ*", 0},    {0, "readme", "READ*", 0},   {0, "rea", "READ*", 1},
        {0, "bread", "READ*", 1},   {0, "ReAd", "read*", 0},     {0, "", "*", 0},
        {1, "banana", "*A", 1},     {1, "data", "*TA", 0},       {1, "ab", "*B", 0},
        {1, "abab", "*B", 1},       {1, "xyz", "*Q", 1},         {1, "notes", "*NOTES", 0},
        {2, "banana", "*AN*", 0},   {2, "aab", "*AB*", 1},       {2, "cab", "*AB*", 0},
        {2, "xyz", "*Q*", 1},       {2, "readme", "*ME*", 0},    {2, "mmm", "*M*", 0},
    };
    for (const Case& c : cases) {
        int r = c.which == 0   ? match_trailing_star(c.name, c.pattern)
                : c.which == 1 ? match_leading_star(c.name, c.pattern)
                               : match_inner_stars(c.name, c.pattern);
        EXPECT_EQ(r, c.result) << c.which << " " << c.name << " " << c.pattern;
    }
}

TEST(PanelPatterns, SelectMatching)
{
    const std::vector<std::string> listing = {
        "C.",         "C..",       "DGAMES",     "DTXT.DIR",   "Fread.me",  "Freadme.txt",
        "Fnotes.txt", "Fbanana",   "Faab",       "Fgames",     "Fgames.bak", "Fbread.txt",
        "fold.txt",
    };
    struct Case {
        const char* pattern;
        const char* selected;
    } cases[] = {
        {"*.TXT", "readme.txt notes.txt bread.txt old.txt"},
        {"*", "GAMES TXT.DIR read.me readme.txt notes.txt banana aab games games.bak bread.txt old.txt"},
        {"READ*", "read.me readme.txt old.txt"},
        {"*A", "old.txt"},
        {"*AN*", "banana old.txt"},
        {"*AB*", "old.txt"},
        {"GAMES", "games games.bak old.txt"},
        {"GAMES.*", "games.bak old.txt"},
        {"*.*", "TXT.DIR read.me readme.txt notes.txt games.bak bread.txt old.txt"},
        {"B*.T*", "bread.txt old.txt"},
        {"", "old.txt"},
    };
    for (const Case& c : cases) {
        Panel p;
        fill_panel(p, listing);
        select_matching(p, c.pattern);
        EXPECT_EQ(selected(p), c.selected) << c.pattern;
        EXPECT_EQ(p.entries[0].text[0], 'C');
        EXPECT_EQ(p.entries[1].text[0], 'C');
    }
}

TEST(PanelPatterns, FieldKeys)
{
    struct Case {
        std::vector<int> keys;
        const char* pattern;
    } cases[] = {
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}, "ABCDEFGH"},
        {{'A', '.', 'T', 'X', 'T', 'X'}, "A.TXT"},
        {{'A', '.', '.', 'B'}, "A.B"},
        {{'A', '.', 8, '.', 'C'}, "A.C"},
        {{'A', 8, 8, 'B'}, "B"},
        {{'*', '?', '!', '/', ' ', '~', '{', '"', 13, 127}, "*?!~{\""},
        {{0, 'H'}, "H"},
        {{'A', '*', '*', '*', '*', '*', '*', '*', '*'}, "A*******"},
    };
    for (const Case& c : cases) {
        std::string p;
        for (int k : c.keys)
            pattern_key(p, k);
        EXPECT_EQ(p, c.pattern);
    }
}

// ---------------------------------------------------------------------------
// On the screen

struct SelectTest : PanelScreen {
    Panel& left = panels[1];
    // The pointer at (x, y) with the left button down, as the main loop
    // sees it when it calls a panel command.
    void press_at(int x, int y, const std::string& rest)
    {
        script("goto " + std::to_string(x) + " " + std::to_string(y) + "\ndown left\n" + rest);
        for (int i = 0; i < 2; i++) {
            wait_retrace();
            read_mouse(mouse_x, mouse_y, mouse_buttons);
        }
    }
    static int row_y(int r) { return 52 + 12 * r + 5; }
};

TEST_F(SelectTest, ButtonsSelectDeselectInvert)
{
    fill_panel(left, {"C..", "DGAMES", "fa.txt", "Fb.txt", "dOLD"});
    select_all(1);
    EXPECT_EQ(kinds(left), "Cdffd");
    deselect_all(1);
    EXPECT_EQ(kinds(left), "CDFFD");
    left.entries[2].text[0] = 'f';
    invert_selection(1);
    EXPECT_EQ(kinds(left), "CdFfd");
    // The summary: selected files / directories and their bytes.
    EXPECT_TRUE(cell_inked(207, 357, 0, INK));
}

TEST_F(SelectTest, DragSelectsThenDeselects)
{
    std::vector<std::string> recs = {"C..", "DGAMES"};
    for (int i = 0; i < 8; i++)
        recs.push_back("Ffile" + std::to_string(i));
    fill_panel(left, recs);
    // Press on an unselected file and drag over five rows.
    press_at(20, row_y(2), "goto 20 " + std::to_string(row_y(4)) + "\ngoto 20 " +
                               std::to_string(row_y(6)) + "\ngoto 20 " + std::to_string(row_y(3)) +
                               "\nup\nwait 2\n");
    click_entries(1);
    EXPECT_EQ(kinds(left), std::string("CDfffffFFF"));
    // Pressing on a selected file deselects what the drag covers.
    double_click_timer = 0;
    press_at(20, row_y(5), "goto 20 " + std::to_string(row_y(7)) + "\nup\nwait 2\n");
    click_entries(1);
    EXPECT_EQ(kinds(left), std::string("CDfffFFFFF"));
    // Dragging from ".." selects the rows it covers but never "..".
    double_click_timer = 0;
    press_at(20, row_y(0), "goto 20 " + std::to_string(row_y(1)) + "\nup\nwait 2\n");
    click_entries(1);
    EXPECT_EQ(kinds(left), std::string("CdfffFFFFF"));
}

TEST_F(SelectTest, DragBelowTheRowsScrollsAndSelects)
{
    std::vector<std::string> recs;
    for (int i = 0; i < 40; i++)
        recs.push_back("Ff" + std::to_string(100 + i));
    fill_panel(left, recs);
    // From row 23 to below the panel for five passes.
    press_at(20, row_y(23), "goto 20 370\nwait 4\nup\nwait 2\n");
    click_entries(1);
    // One entry scrolls in per pass while the pointer stays below the rows;
    // the pass that sees the release still sweeps and scrolls once.
    EXPECT_EQ(left.first_visible, 6);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(left.entries[i].text[0], i >= 23 && i <= 29 ? 'f' : 'F') << i;
}

TEST_F(SelectTest, DoubleClickEntersDirectoryAndParent)
{
    DosTree tree;
    tree.dir("SUB");
    tree.file("SUB/x.txt", "abc");
    tree.file("top.txt", "t");
    left.path = "C:\\";
    load_panel(1);
    ASSERT_EQ(left.entry_count, 2);
    // Two clicks on different rows are two single clicks.
    press_at(20, row_y(1), "up\nwait 2\n");
    click_entries(1);
    press_at(20, row_y(0), "up\nwait 2\n");
    click_entries(1);
    EXPECT_EQ(left.path, "C:\\");
    // A second click on the same row while the timer runs opens it.
    press_at(20, row_y(0), "up\nwait 2\n");
    click_entries(1);
    EXPECT_EQ(left.path, "C:\\SUB");
    EXPECT_EQ(kinds(left), "CCF");
    EXPECT_EQ(entry_name(left.entries[2]), "x.txt");
    // ".." leads back.
    double_click_timer = 0;
    press_at(20, row_y(1), "up\nwait 2\n");
    click_entries(1);
    press_at(20, row_y(1), "up\nwait 2\n");
    click_entries(1);
    EXPECT_EQ(left.path, "C:\\");
    EXPECT_EQ(left.entry_count, 2);
}

TEST_F(SelectTest, JumpToLetter)
{
    std::vector<std::string> recs = {"DMAPS"};
    for (int i = 1; i < 50; i++)
        recs.push_back(std::string(i == 40 ? "Fm" : i == 10 ? "fk" : "Fa") + std::to_string(i));
    fill_panel(left, recs);
    jump_to_letter(1, 'm');
    EXPECT_EQ(left.first_visible, 25);
    jump_to_letter(1, 'k');
    EXPECT_EQ(left.first_visible, 10);
    // Directories are not searched; an absent letter changes nothing.
    jump_to_letter(1, 'z');
    EXPECT_EQ(left.first_visible, 10);
    left.entry_count = 24;
    jump_to_letter(1, 'a');
    EXPECT_EQ(left.first_visible, 10);
}

TEST_F(SelectTest, EveryLetterKeyJumps)
{
    // The key words as the keyboard gives them: each letter's scan code with
    // its small letter. The scan codes follow the keyboard's rows.
    const struct {
        char letter;
        uint16_t word;
    } keys[] = {
        {'a', 0x1E61}, {'b', 0x3062}, {'c', 0x2E63}, {'d', 0x2064}, {'e', 0x1265}, {'f', 0x2166},
        {'g', 0x2267}, {'h', 0x2368}, {'i', 0x1769}, {'j', 0x246A}, {'k', 0x256B}, {'l', 0x266C},
        {'m', 0x326D}, {'n', 0x316E}, {'o', 0x186F}, {'p', 0x1970}, {'q', 0x1071}, {'r', 0x1372},
        {'s', 0x1F73}, {'t', 0x1474}, {'u', 0x1675}, {'v', 0x2F76}, {'w', 0x1177}, {'x', 0x2D78},
        {'y', 0x1579}, {'z', 0x2C7A},
    };
    // File i + 1 begins with letter i (z first, so the jumps do not run in
    // the order of the rows); digits fill the panel beyond a page.
    std::vector<std::string> recs = {"DDIR"};
    for (int i = 0; i < 26; i++)
        recs.push_back(std::string("F") + static_cast<char>('z' - i) + "file.txt");
    for (int i = 0; i < 30; i++)
        recs.push_back("F0" + std::to_string(i) + ".dat");
    fill_panel(left, recs);
    for (const auto& k : keys) {
        dispatch_key(k.word);
        EXPECT_EQ(left.first_visible, 1 + ('z' - k.letter)) << k.letter;
    }
    // Capitals, digits, a letter with another key's scan code and the
    // keypad's arrows do nothing.
    left.first_visible = 3;
    for (uint16_t word : {uint16_t{0x3042}, uint16_t{0x1E41}, uint16_t{0x0231}, uint16_t{0x2062}, uint16_t{0x4800}}) {
        dispatch_key(word);
        EXPECT_EQ(left.first_visible, 3) << std::hex << word;
    }
}
