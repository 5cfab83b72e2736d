// Directory compare: the four rules on a pair of fixture folders, the
// dialog's ways out, and the records that take no part.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <set>

#include "tools/commands.h"
#include "tools/compare.h"
#include "test_fileops_fixture.h"

namespace {

namespace fs = std::filesystem;

// Noon and evening of one day, and a day a year before (local time).
constexpr time_t DAY_NOON = 1589364000;          // 13 May 2020, around noon
constexpr time_t DAY_EVENING = DAY_NOON + 6 * 3600;
constexpr time_t YEAR_BEFORE = DAY_NOON - 365 * 86400;

struct Compare : FileOpsTest {
    void file(const std::string& rel, const std::string& data, time_t when) const
    {
        c.file(rel, data);
        const timeval times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimes(c.host(rel).c_str(), times), 0);
    }
    // L and R: a file alike on both sides (at other times of one day), one
    // whose size differs, one on each side only (of the same size), one
    // whose date differs, and a folder on each side only.
    void two_folders() const
    {
        file("L/same.txt", "12345", DAY_NOON);
        file("R/same.txt", "12345", DAY_EVENING);
        file("L/bigger.txt", "abc", DAY_NOON);
        file("R/bigger.txt", "abcd", DAY_NOON);
        file("L/lonly.txt", "1234567", DAY_NOON);
        file("R/ronly.txt", "7654321", DAY_NOON);
        file("L/dated.txt", "xx", DAY_NOON);
        file("R/dated.txt", "yy", YEAR_BEFORE);
        c.dir("L/LDIR");
        c.dir("R/RDIR");
    }
    static std::set<std::string> selected(int side)
    {
        std::set<std::string> names;
        const Panel& p = panels[side];
        for (int i = 0; i < p.entry_count; i++) {
            const char k = p.entries[i].text[ENTRY_KIND];
            if (k == 'f' || k == 'd')
                names.insert(entry_name(p.entries[i]));
        }
        return names;
    }
    // Runs the command with the dialog answered by the script.
    static void compare_by(const std::string& answer)
    {
        script("wait 2\n" + answer);
        compare_panels();
    }
    static std::string option(int rule)
    {
        return "click 300 " + std::to_string(166 + 19 * (rule - 1) + 5) + "\n";
    }
};

TEST_F(Compare, FourRulesOnTwoFolders)
{
    two_folders();
    struct Case {
        int rule;
        std::set<std::string> left, right;
    };
    const Case cases[] = {
        {COMPARE_NAME, {"lonly.txt", "LDIR"}, {"ronly.txt", "RDIR"}},
        // Sizes only: the two single files have the same size, and so have
        // the folders ("<DIR>").
        {COMPARE_SIZE, {"bigger.txt"}, {"bigger.txt"}},
        {COMPARE_NAME_SIZE, {"bigger.txt", "lonly.txt", "LDIR"}, {"bigger.txt", "ronly.txt", "RDIR"}},
        // The date as shown: same.txt of noon and of the evening match.
        {COMPARE_NAME_DATE_SIZE,
         {"bigger.txt", "dated.txt", "lonly.txt", "LDIR"},
         {"bigger.txt", "dated.txt", "ronly.txt", "RDIR"}},
    };
    for (const Case& k : cases) {
        show(1, "C:\\L");
        show(2, "C:\\R");
        const CompareCounts n = compare_listings(panels[1], panels[2], k.rule);
        EXPECT_EQ(selected(1), k.left) << k.rule;
        EXPECT_EQ(selected(2), k.right) << k.rule;
        EXPECT_EQ(n.left, static_cast<int32_t>(k.left.size())) << k.rule;
        EXPECT_EQ(n.right, static_cast<int32_t>(k.right.size())) << k.rule;
        // "." and ".." are left as they are.
        EXPECT_EQ(panels[1].entries[0].text[ENTRY_KIND], 'C');
        EXPECT_EQ(panels[2].entries[1].text[ENTRY_KIND], 'C');
    }
}

TEST_F(Compare, ThroughTheDialogBothPanelsAndTheStatusLine)
{
    two_folders();
    show(1, "C:\\L");
    show(2, "C:\\R");
    // A selection made before stays.
    select(1, {"same.txt"});
    compare_by(option(COMPARE_NAME_SIZE));
    EXPECT_EQ(status(), "Not match: Left 3 files. Right 3 files.");
    EXPECT_EQ(selected(1), (std::set<std::string>{"same.txt", "bigger.txt", "lonly.txt", "LDIR"}));
    EXPECT_EQ(selected(2), (std::set<std::string>{"bigger.txt", "ronly.txt", "RDIR"}));
    // Both panels show their new selections: files/folders under each.
    const Picture after = frame();
    EXPECT_EQ(read_text(after, 207, 357, 3, PAPER), "3/1");
    EXPECT_EQ(read_text(after, 542, 357, 3, PAPER), "2/1");
    // The Compare button is up again.
    for (int y = 403; y < 421; y++)
        for (int x = 0; x < 127; x++)
            ASSERT_EQ(after.at(x, y), main_picture().at(x, y)) << x << "," << y;
}

TEST_F(Compare, OneSideOnlyAndTheSameFolderTwice)
{
    c.file("A/one.txt", "1");
    c.file("A/two.txt", "22");
    c.file("B/one.txt", "1");
    show(1, "C:\\A");
    show(2, "C:\\B");
    compare_by(option(COMPARE_NAME));
    EXPECT_EQ(status(), "Not match: Left 1 files. Right 0 files.");
    EXPECT_EQ(selected(1), (std::set<std::string>{"two.txt"}));

    for (int rule = COMPARE_NAME; rule <= COMPARE_NAME_DATE_SIZE; rule++) {
        show(1, "C:\\A");
        show(2, "C:\\A");
        status_clear();
        compare_by(option(rule));
        EXPECT_EQ(status(), "All files match.") << rule;
        EXPECT_TRUE(selected(1).empty()) << rule;
        EXPECT_TRUE(selected(2).empty()) << rule;
    }
}

TEST_F(Compare, ARootAgainstAFolderLeavesTheDotEntriesOut)
{
    c.file("only.txt", "1");
    c.file("SUB/only.txt", "1");
    show(1, "C:\\");
    show(2, "C:\\SUB");
    ASSERT_EQ(entry_name(panels[2].entries[0]), ".");
    compare_by(option(COMPARE_NAME));
    // The root's SUB has no counterpart; the folder's "." and ".." take no part.
    EXPECT_EQ(status(), "Not match: Left 1 files. Right 0 files.");
    EXPECT_EQ(selected(1), (std::set<std::string>{"SUB"}));
    EXPECT_EQ(panels[2].entries[0].text[ENTRY_KIND], 'C');
    EXPECT_EQ(panels[2].entries[1].text[ENTRY_KIND], 'C');
}

// Sizes too long for the column are shown scaled; two that look alike there
// are still different sizes.
TEST_F(Compare, ScaledSizesAreComparedExactly)
{
    c.file("L/big.bin");
    c.file("R/big.bin");
    fs::resize_file(c.host("L/big.bin"), 10000000000ULL);
    fs::resize_file(c.host("R/big.bin"), 10000000512ULL);
    show(1, "C:\\L");
    show(2, "C:\\R");
    ASSERT_EQ(size_field(1, "big.bin"), size_field(2, "big.bin"));
    const CompareCounts n = compare_listings(panels[1], panels[2], COMPARE_SIZE);
    EXPECT_EQ(n.left, 1);
    EXPECT_EQ(n.right, 1);
}

TEST_F(Compare, WaysOutWithoutComparing)
{
    two_folders();
    show(1, "C:\\L");
    show(2, "C:\\R");
    status_show("before");
    const std::vector<uint8_t> before(screen, screen + SCREEN_BYTES);
    const char* const ways[] = {"key esc\n", "click 300 247\n", "click 100 100 right\n"};
    for (const char* way : ways) {
        compare_by(way);
        EXPECT_TRUE(selected(1).empty()) << way;
        EXPECT_TRUE(selected(2).empty()) << way;
        EXPECT_EQ(std::memcmp(screen, before.data(), SCREEN_BYTES), 0) << way;
    }
}

}  // namespace
