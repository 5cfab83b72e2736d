// The text reader: the line table, the lines it shows, its buttons and keys,
// its limits, and the Read command over a selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/commands.h"
#include "launch/reader.h"
#include "dos/dos.h"
#include "support/qm_test.h"
#include "test_dos_fixture.h"
#include "test_panels_fixture.h"

namespace {

// The table as reads of at most 1,999 bytes that stop after a line feed give it.
std::vector<uint64_t> reference_table(const std::string& data)
{
    std::vector<uint64_t> t{0};
    size_t pos = 0;
    while (pos < data.size()) {
        size_t n = 0;
        while (n < 1999 && pos + n < data.size()) {
            n++;
            if (data[pos + n - 1] == '\n')
                break;
        }
        pos += n;
        t.push_back(pos);
    }
    return t;
}

struct ReaderTest : PanelScreen {
    DosTree tree;
    TempDir shots;
    Picture shot;

    // Where each line starts, and the end, as the index finds them going
    // down the file and up; the index starts with `stride`, keeps at most
    // `limit` offsets and at most `hold` bytes of the file in memory.
    std::vector<uint64_t> table_of(const std::string& data, uint64_t stride = LineIndex::FIRST_STRIDE,
                                   size_t limit = LineIndex::DEFAULT_LIMIT, size_t hold = LineIndex::DEFAULT_HOLD)
    {
        tree.file("t.txt", data);
        int h = -1;
        EXPECT_EQ(dos_open("C:\\T.TXT", DOS_READ, h), DOS_OK);
        LineIndex index;
        index.stride = stride;
        index.limit = limit;
        index.hold_limit = hold;
        EXPECT_EQ(index_lines(h, index), DOS_OK);
        EXPECT_LE(index.starts.size(), limit);
        EXPECT_EQ(index.held, data.size() <= hold);
        EXPECT_LE(index.text.size(), hold);
        std::vector<uint64_t> t, backwards;
        for (int64_t k = 0; k <= index.count; k++)
            t.push_back(line_start(h, index, k));
        for (int64_t k = index.count; k >= 0; k--)
            backwards.push_back(line_start(h, index, k));
        EXPECT_TRUE(std::equal(t.begin(), t.end(), backwards.rbegin(), backwards.rend()));
        dos_close(h);
        return t;
    }
    // Line i (from 1) holds (i - 1) % 70 + 1 letters, so a row's inked cells tell its line.
    static std::string numbered_lines(int n)
    {
        std::string s;
        for (int i = 1; i <= n; i++)
            s += std::string((i - 1) % 70 + 1, 'x') + "\n";
        return s;
    }
    // The inked cells of a reader row in the screenshot `a.pcx`.
    int cells_of_row(int row) const
    {
        int cells = 0;
        while (cells < 79 && shot.at(5 + cells * 8, 23 + 12 * row) == 99)
            cells++;
        return cells;
    }
    // Runs the reader with the script; `a.pcx` taken by it is loaded.
    int view(const std::string& path, const std::string& lines)
    {
        headless_set_script(lines, shots.path);
        int r = view_file(path.c_str());
        if (lines.find("screenshot a.pcx") != std::string::npos) {
            EXPECT_TRUE(read_picture(shots.file("a.pcx"), 640, 480, shot));
        }
        return r;
    }
};

}  // namespace

TEST_F(ReaderTest, LineTable)
{
    struct Case {
        std::string data;
        std::vector<uint64_t> table;
    } cases[] = {
        {"", {0}},
        {"a\nb\n", {0, 2, 4}},
        {"a\nb", {0, 2, 3}},
        {"\n\n", {0, 1, 2}},
        {"a\r\nb\r\n", {0, 3, 6}},
        {std::string(2500, 'x'), {0, 1999, 2500}},
        {std::string(1999, 'x') + "\n", {0, 1999, 2000}},
        {std::string(1998, 'x') + "\n", {0, 1999}},
        {std::string(5000, 'x') + "\nab\n", {0, 1999, 3998, 5001, 5004}},
    };
    // Every way of keeping offsets finds the same lines: each one kept, a
    // few kept and thinned while counting, the usual stride; each with the
    // file held in memory and read again.
    const std::pair<uint64_t, size_t> indexes[] = {{1, 1 << 20}, {1, 2}, {2, 4}, {64, 1 << 20}};
    for (const Case& c : cases)
        for (auto [stride, limit] : indexes)
            for (size_t hold : {LineIndex::DEFAULT_HOLD, size_t(0)})
                EXPECT_EQ(table_of(c.data, stride, limit, hold), c.table)
                    << c.data.size() << " " << stride << "/" << limit << " hold " << hold;
}

TEST_F(ReaderTest, LineTableOverChunkBoundaries)
{
    std::mt19937 rng(3);
    std::string data;
    while (data.size() < 3'500'000) {
        const int len = rng() % 50 == 0 ? 1500 + rng() % 3000 : rng() % 90;
        data += std::string(len, 'a' + rng() % 26);
        if (rng() % 7)
            data += '\n';
    }
    const std::vector<uint64_t> reference = reference_table(data);
    EXPECT_EQ(table_of(data), reference);
    EXPECT_EQ(table_of(data, 1, 6), reference);
    EXPECT_EQ(table_of(data, 4, 1000), reference);
    // Too large to hold: given up part way through the counting.
    EXPECT_EQ(table_of(data, 64, LineIndex::DEFAULT_LIMIT, 1'000'000), reference);
    EXPECT_EQ(table_of(data, 4, 1000, 0), reference);
}

// A file of line feeds only is the most offsets per byte: the index stays
// within its limit however many lines there are, and still finds each line.
TEST_F(ReaderTest, IndexStaysWithinItsLimit)
{
    const int64_t lines = 3'000'000;
    tree.file("lf.txt", std::string(lines, '\n') + "last");
    int h = -1;
    ASSERT_EQ(dos_open("C:\\LF.TXT", DOS_READ, h), DOS_OK);
    struct Case {
        uint64_t stride;
        size_t limit;
        size_t kept;            // offsets the index holds afterwards
    } cases[] = {
        {64, LineIndex::DEFAULT_LIMIT, (lines + 1) / 64 + 1},
        {1, 64, (lines + 1) / 65536 + 1},
        {1, 2, 2},
    };
    for (const Case& c : cases) {
        LineIndex index;
        index.stride = c.stride;
        index.limit = c.limit;
        uint64_t position = 0;
        ASSERT_EQ(dos_seek(h, 0, DOS_SEEK_SET, position), DOS_OK);
        ASSERT_EQ(index_lines(h, index), DOS_OK);
        EXPECT_EQ(index.count, lines + 1);
        EXPECT_EQ(index.starts.size(), c.kept) << c.limit;
        for (int64_t k : {int64_t(0), int64_t(1), int64_t(65535), int64_t(65536), int64_t(2'000'001), lines - 1})
            EXPECT_EQ(line_start(h, index, k), static_cast<uint64_t>(k)) << c.limit << " " << k;
        EXPECT_EQ(reader_line(h, index, lines - 1), "");
        EXPECT_EQ(reader_line(h, index, lines), "last");
        EXPECT_EQ(line_start(h, index, lines + 1), static_cast<uint64_t>(lines + 4));
    }
    dos_close(h);
}

TEST_F(ReaderTest, ShownLine)
{
    const std::string data = std::string(200, 'a') + "\nab\tc\r\n" + std::string(1999, 'b') + "tail" +
                             "\n" + "last";
    ASSERT_EQ(table_of(data).size(), 6u);
    int h = -1;
    ASSERT_EQ(dos_open("C:\\T.TXT", DOS_READ, h), DOS_OK);
    const std::pair<uint64_t, size_t> indexes[] = {{1, LineIndex::DEFAULT_HOLD}, {2, LineIndex::DEFAULT_HOLD},
                                                   {64, LineIndex::DEFAULT_HOLD}, {1, 0}, {64, 0}};
    for (auto [stride, hold] : indexes) {
        LineIndex t;
        t.stride = stride;
        t.hold_limit = hold;
        ASSERT_EQ(index_lines(h, t), DOS_OK);
        EXPECT_EQ(reader_line(h, t, 0), std::string(79, 'a'));
        EXPECT_EQ(reader_line(h, t, 1), "ab\tc");
        EXPECT_EQ(reader_line(h, t, 2), std::string(79, 'b'));
        EXPECT_EQ(reader_line(h, t, 3), "tail");
        EXPECT_EQ(reader_line(h, t, 4), "last");
        EXPECT_EQ(reader_line(h, t, 5), "");
        uint64_t position = 0;
        ASSERT_EQ(dos_seek(h, 0, DOS_SEEK_SET, position), DOS_OK);
    }
    // A file held in memory shows the lines it was counted with, whatever
    // it holds afterwards: it is not read again.
    LineIndex held;
    ASSERT_EQ(index_lines(h, held), DOS_OK);
    tree.file("t.txt", std::string(data.size(), '-'));
    EXPECT_EQ(reader_line(h, held, 1), "ab\tc");
    EXPECT_EQ(reader_line(h, held, 4), "last");
    dos_close(h);
}

TEST_F(ReaderTest, OpenFailuresDrawNothing)
{
    tree.file("bin.dat", std::string("abc\0def", 7));
    tree.file("late.txt", std::string(1000, 'a') + std::string(1, '\0') + "z");
    std::memset(screen, 5, sizeof screen);
    EXPECT_EQ(view("C:\\NONE.TXT", ""), 1);
    EXPECT_EQ(view("C:\\BIN.DAT", ""), 2);
    EXPECT_EQ(at(100, 100), 5);
    // A NUL byte after the first 999 is shown like any text.
    EXPECT_EQ(view("C:\\LATE.TXT", "key esc\n"), 3);
}

TEST_F(ReaderTest, ThirtyFourAndThirtyFiveLines)
{
    tree.file("l34.txt", numbered_lines(34));
    tree.file("l35.txt", numbered_lines(35));
    tree.file("l10.txt", numbered_lines(10));
    const std::string moves =
        "key down\nwait 1\nkey down\nwait 1\nkey pgdn\nwait 1\nkey end\nwait 1\nscreenshot a.pcx\nkey esc\n";
    // 34 lines: all shown, every move at its limit.
    EXPECT_EQ(view("C:\\L34.TXT", moves), 3);
    EXPECT_EQ(cells_of_row(0), 1);
    EXPECT_EQ(cells_of_row(33), 34);
    // 35 lines: one line down, and no further.
    EXPECT_EQ(view("C:\\L35.TXT", moves), 3);
    EXPECT_EQ(cells_of_row(0), 2);
    EXPECT_EQ(cells_of_row(33), 35);
    // Fewer lines than rows leave the rest of the page empty.
    EXPECT_EQ(view("C:\\L10.TXT", "wait 1\nscreenshot a.pcx\nkey esc\n"), 3);
    EXPECT_EQ(cells_of_row(9), 10);
    EXPECT_EQ(cells_of_row(10), 0);
    EXPECT_EQ(shot.at(5, 23 + 12 * 10), PANEL_PAPER);
}

TEST_F(ReaderTest, PagesAndEnds)
{
    tree.file("l100.txt", numbered_lines(100));
    // One key per pass is taken and the rest discarded, so the keys come a
    // pass apart.
    struct Case {
        const char* keys;
        int first_line;          // shown in row 0, from 1
    } cases[] = {
        {"key pgdn\n", 35},
        {"key pgdn\nkey pgdn\n", 67},
        {"key pgdn\nkey pgdn\nkey pgdn\n", 67},
        {"key end\nkey up\n", 66},
        {"key end\nkey pgup\n", 33},
        {"key end\nkey home\n", 1},
        {"key down\nkey down\nkey up\n", 2},
        // The keypad's cursor keys (low byte 0) do nothing.
        {"key 0x5000\nkey 0x5100\n", 1},
    };
    for (const Case& c : cases) {
        std::string keys;
        for (const char* k = c.keys; *k; k++)
            keys += *k == '\n' ? std::string("\nwait 1\n") : std::string(1, *k);
        EXPECT_EQ(view("C:\\L100.TXT", keys + "screenshot a.pcx\nkey esc\n"), 3);
        EXPECT_EQ(cells_of_row(0), c.first_line) << c.keys;
    }
}

TEST_F(ReaderTest, RightButtonPagesWhileHeldLeftOncePerClick)
{
    tree.file("l200.txt", numbered_lines(200));
    const std::string hold = "goto 180 465\nwait 1\ndown %s\nwait 3\nup\nwait 1\nscreenshot a.pcx\nkey esc\n";
    char lines[200];
    std::snprintf(lines, sizeof lines, hold.c_str(), "right");
    EXPECT_EQ(view("C:\\L200.TXT", lines), 3);
    EXPECT_EQ(cells_of_row(0), 137 % 70);
    std::snprintf(lines, sizeof lines, hold.c_str(), "left");
    EXPECT_EQ(view("C:\\L200.TXT", lines), 3);
    EXPECT_EQ(cells_of_row(0), 35);
}

TEST_F(ReaderTest, WaysOut)
{
    tree.file("a.txt", "hello\n");
    std::memset(screen, 5, sizeof screen);
    // Esc leaves at once, the exit button after the release, the close box
    // asks the caller to end the program; the screen is as it was.
    EXPECT_EQ(view("C:\\A.TXT", "key esc\n"), 3);
    EXPECT_EQ(view("C:\\A.TXT", "goto 10 460\ndown left\nwait 3\nup\nwait 2\n"), 0);
    EXPECT_EQ(view("C:\\A.TXT", "click 5 5\nwait 2\n"), 4);
    EXPECT_EQ(at(100, 100), 5);
    EXPECT_EQ(at(300, 470), 5);
    EXPECT_EQ(at(30, 8), PAPER);     // the status line was cleared before the save
    // An empty file opens and shows nothing.
    tree.file("empty.txt", "");
    EXPECT_EQ(view("C:\\EMPTY.TXT", "key down\nkey end\nwait 1\nscreenshot a.pcx\nkey esc\n"), 3);
    EXPECT_EQ(cells_of_row(0), 0);
}

TEST_F(ReaderTest, SwapFileSkipsTheTextTestAndMessages)
{
    tree.file("vizar.tmp", std::string("list\0ing\n", 9));
    std::memset(screen, 5, sizeof screen);
    EXPECT_EQ(view("c:\\vizar.tmp", "wait 1\nscreenshot a.pcx\nkey esc\n"), 3);
    EXPECT_EQ(cells_of_row(0), 4);
    EXPECT_EQ(shot.at(30, 8), 5);    // the status line was left alone
    EXPECT_EQ(view("C:/vizar.tmp", "key esc\n"), 3);
}

TEST_F(ReaderTest, LargeFileEnds)
{
    std::string data;
    for (int i = 1; i <= 100000; i++)
        data += std::string((i - 1) % 70 + 1, 'x') + "\n";
    tree.file("big.txt", data);
    EXPECT_EQ(view("C:\\BIG.TXT", "key end\nwait 1\nscreenshot a.pcx\nkey esc\n"), 3);
    EXPECT_EQ(cells_of_row(0), (100000 - 34) % 70 + 1);
    EXPECT_EQ(cells_of_row(33), (100000 - 1) % 70 + 1);
}

// ---------------------------------------------------------------------------
// The Read command

TEST_F(ReaderTest, ReadCommandPromptsForFilesThatAreNotText)
{
    tree.file("a.txt", "one\n");
    tree.file("b.bin", std::string("\x01\x02", 2));
    tree.file("c.bin", std::string("\x01\x02", 2));
    Panel& p = panels[1];
    p.path = "C:\\";
    load_panel(1);
    ASSERT_EQ(p.entry_count, 3);
    for (int i = 0; i < 3; i++)
        p.entries[i].text[0] = 'f';
    // Continue after the prompt: the last file is reported too.
    headless_set_script("click 10 460\nwait 2\nkey c\nwait 2\n", shots.path);
    read_selected_files();
    EXPECT_GT(status_ink_cells(), 10);
    EXPECT_EQ(quit_requested, 0);
    // Abort at the prompt: the last file is never tried and the line is clear.
    headless_set_script("click 10 460\nwait 2\nkey a\nwait 2\n", shots.path);
    read_selected_files();
    EXPECT_EQ(status_ink_cells(), 0);
    // The close box inside the reader ends the program.
    headless_set_script("click 5 5\nwait 2\n", shots.path);
    read_selected_files();
    EXPECT_EQ(quit_requested, 1);
}
