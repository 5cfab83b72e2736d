// Panels: record fields, directory reading, the sort, the thumb, the highlight
// lookup, the header line and the letter jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <string>
#include <vector>

#include "config/settings.h"
#include "panels/panel.h"
#include "test_panels_fixture.h"
#include "test_dos_fixture.h"

namespace {

// Packs a date the DOS way: day in bits 0 to 4, month in bits 5 to 8 and years since 1980 from bit
// 9. For example, 7 March 1998 gives (18 << 9) | (3 << 5) | 7 = 9319.
uint16_t dos_date(int day, int month, int year)
{
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// The 37 text bytes of a record, leaving out byte 37, which the tests expect to hold 0.
std::string record_text(const DirEntry& e) { return std::string(e.text, 37); }

}  // namespace

// Day and month come out unpadded and the year as its last two digits without a leading zero, so
// 2003 shows as 3. 2107 is 127 years after 1980, the most a 7-bit year field holds, and shows as
// 7.
TEST(PanelFields, FormatDate)
{
    struct Case {
        int day, month, year;
        char sep;
        const char* text;
    } cases[] = {
        {7, 3, 1998, '/', "7/3/98"},   {31, 12, 1999, '/', "31/12/99"}, {5, 1, 2003, '/', "5/1/3"},
        {7, 3, 1998, '-', "7-3-98"},   {1, 1, 2000, '.', "1.1.0"},      {1, 1, 1980, '/', "1/1/80"},
        {31, 12, 2107, '/', "31/12/7"},
    };
    for (const Case& c : cases) {
        // The separator comes from the global settings and is read at each call.
        settings.date_bchar = c.sep;
        EXPECT_EQ(format_date(dos_date(c.day, c.month, c.year)), c.text);
    }
    // settings is global, so its defaults are put back for the tests that follow.
    settings = Settings{};
}

// 0x01 gives R and 0x20 gives A, 0x06 gives S and H together, and 0x08 shows nothing. The return
// value is 1 only in the cases with bit 0x10, which also show D.
TEST(PanelFields, FormatAttributes)
{
    struct Case {
        uint8_t attr;
        const char* text;
        int directory;
    } cases[] = {
        {0x21, "R--A-", 0}, {0x10, "----D", 1}, {0x00, "-----", 0},
        {0x06, "-SH--", 0}, {0x37, "RSHAD", 1}, {0x08, "-----", 0},
    };
    for (const Case& c : cases) {
        char out[5];
        EXPECT_EQ(format_attributes(c.attr, out), c.directory) << int(c.attr);
        EXPECT_EQ(std::string(out, 5), c.text) << int(c.attr);
    }
}

// Nine characters hold up to 999999999 exactly. A larger size is divided by 1024 per step,
// rounding down, until it fits beside its letter. So 1000000000 gives 976562K. 102400000000 would
// still need nine digits as K (100000000) and so shows 97656M. UINT64_MAX becomes 16777215T.
TEST(PanelFields, SizeFieldScalesWhatNeedsTenDigits)
{
    struct Case {
        uint64_t size;
        const char* text;
    } cases[] = {
        {0, "        0"},
        {999999999, "999999999"},
        {1000000000, "  976562K"},
        {2147483648ULL, " 2097152K"},
        {102399999999ULL, "99999999K"},
        {102400000000ULL, "   97656M"},
        {UINT64_MAX, "16777215T"},
    };
    for (const Case& c : cases) {
        char out[9];
        format_size_field(c.size, out);
        EXPECT_EQ(std::string(out, 9), c.text) << c.size;
    }
    // fit_number scales the same way within a given width but adds no left padding. 1234567890123
    // has 13 digits, one too many for 12, so it becomes 1205632705K, while 7 stays a bare 7.
    EXPECT_EQ(fit_number(123456789012ULL, 12), "123456789012");
    EXPECT_EQ(fit_number(1234567890123ULL, 12), "1205632705K");
    EXPECT_EQ(fit_number(7, 13), "7");
}

// The sizes array keeps all 64 bits while the record shows the scaled text, 5000000000 / 1024 =
// 4882812K, and the record's closing zero byte stays in place.
TEST(PanelFields, SetEntrySizeKeepsTheExactValue)
{
    Panel p;
    p.entries.assign(3, blank_entry());
    p.sizes.assign(3, 0);
    set_entry_size(p, 1, 5000000000ULL);
    EXPECT_EQ(p.sizes[1], 5000000000ULL);
    EXPECT_EQ(std::string(p.entries[1].text + ENTRY_SIZE, 9), " 4882812K");
    EXPECT_EQ(p.entries[1].text[37], 0);
}

// ---------------------------------------------------------------------------
// Reading a directory

struct ReadDirTest : PanelScreen {
    // Paths made here appear on drive C:, so "SUB/x.txt" is read as C:\SUB\x.txt. host() gives the
    // host path of a name.
    DosTree tree;
    std::vector<DirEntry> listing;
    std::vector<uint64_t> sizes;
    // Filled by read_directory; a failed read leaves it as it was.
    DirTotals totals;

    // Sizes the listings to capacity, starts from panel 1's fresh records, then reads and sorts.
    // The sort runs even for a result of -1, which leaves every record blank.
    int32_t read(const std::string& path, int32_t capacity)
    {
        settings.max_dir_size = capacity;
        allocate_listings(capacity);
        listing = panels[1].entries;
        sizes = panels[1].sizes;
        int32_t n = read_directory(path, listing, sizes, capacity, totals);
        sort_entries(listing, sizes, n, capacity);
        return n;
    }
    // Each name is prefixed with the record's kind byte (C, D or F), so an order check also checks
    // the grouping.
    std::vector<std::string> names(int32_t n) const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < n; i++)
            out.push_back(std::string(1, listing[i].text[0]) + entry_name(listing[i]));
        return out;
    }
};

TEST_F(ReadDirTest, RecordsAndOrder)
{
    tree.dir("GAMES");
    tree.dir("Docs");
    tree.file("games.txt", "12345");
    tree.file("ab", "");
    tree.file("abc", "x");
    tree.file("ab.txt", "xx");
    tree.file(".profile", "p");
    int32_t n = read("C:\\", 100);
    ASSERT_EQ(n, 7);
    // A root has no "." and ".."; directories first, then files, each by its
    // blank-padded name, so a name sorts before longer names that start with it.
    EXPECT_EQ(names(n), (std::vector<std::string>{"DDOCS", "DGAMES", "Fab", "Fab.txt", "Fabc",
                                                  "Fgames.txt", "Fprofil~1"}));
    // The two directories are counted apart from the five files, and only file bytes add to the
    // total.
    EXPECT_EQ(totals.file_count, 5);
    EXPECT_EQ(totals.dir_count, 2);
    EXPECT_EQ(totals.total_bytes, 5u + 0 + 1 + 2 + 1);

    // Index 5 is games.txt in the sorted order above.
    const DirEntry& games = listing[5];
    EXPECT_EQ(std::string(games.text + 1, 13), "games.txt    ");
    EXPECT_EQ(std::string(games.text + ENTRY_ATTR, 5), "---A-");
    EXPECT_EQ(std::string(games.text + ENTRY_SIZE, 9), "        5");
    EXPECT_EQ(games.text[22], ' ');
    EXPECT_EQ(games.text[37], 0);
    EXPECT_EQ(sizes[5], 5u);
    // An empty file still shows a right-aligned 0 in its size field.
    EXPECT_EQ(std::string(listing[2].text + ENTRY_SIZE, 9), "        0");
    // Directories show <DIR> in place of a size.
    EXPECT_EQ(std::string(listing[0].text + ENTRY_SIZE, 9), "    <DIR>");
    EXPECT_EQ(std::string(listing[0].text + ENTRY_ATTR, 5), "----D");
    // The hidden file shows its H.
    EXPECT_EQ(std::string(listing[6].text + ENTRY_ATTR, 5), "--HA-");
    // Blank records follow the listing.
    EXPECT_EQ(listing[7].text[0], ' ');
    // Every record past the entries is blank and keeps its zero byte.
    EXPECT_EQ(listing[7].text[37], 0);
}

// "." and ".." have kind C and show <CUR> and <PAR>. Neither counts as a directory, so dir_count
// is 1, for INNER.
TEST_F(ReadDirTest, SubdirectoryStartsWithCurrentAndParent)
{
    tree.dir("SUB/INNER");
    tree.file("SUB/x.txt", "abc");
    int32_t n = read("C:\\SUB", 100);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(names(n), (std::vector<std::string>{"C.", "C..", "DINNER", "Fx.txt"}));
    EXPECT_EQ(std::string(listing[0].text + ENTRY_SIZE, 9), "    <CUR>");
    EXPECT_EQ(std::string(listing[1].text + ENTRY_SIZE, 9), "    <PAR>");
    EXPECT_EQ(totals.dir_count, 1);
    EXPECT_EQ(totals.file_count, 1);
    EXPECT_EQ(totals.total_bytes, 3u);
}

TEST_F(ReadDirTest, DateRightAlignedWithSeparator)
{
    tree.file("old.txt", "x");
    // Local noon on 7 March 1998, with tm_year counted from 1900 and tm_mon from 0. Noon is far
    // enough from midnight that an hour of clock shift cannot move the day.
    struct tm when = {};
    when.tm_year = 98;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 12;
    time_t t = mktime(&when);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    // Sets both the access and the modification time of the host file.
    ASSERT_EQ(utimensat(AT_FDCWD, tree.host("old.txt").c_str(), times, 0), 0);
    settings.date_bchar = '-';
    // Two records but a capacity of 1; nothing is sorted here.
    std::vector<DirEntry> l(2, blank_entry());
    std::vector<uint64_t> s(2, 0);
    ASSERT_EQ(read_directory("C:\\", l, s, 1, totals), 1);
    // The 8-byte date field is right-aligned, so "7-3-98" gets two leading blanks.
    EXPECT_EQ(std::string(l[0].text + ENTRY_DATE, 8), "  7-3-98");
}

// The totals are given values first, to show that the failed read of C:\NOPE returns -1 and
// changes none of them.
TEST_F(ReadDirTest, MissingDirectoryKeepsTotals)
{
    totals.total_bytes = 77;
    totals.file_count = 3;
    EXPECT_EQ(read("C:\\NOPE", 10), -1);
    EXPECT_EQ(totals.total_bytes, 77u);
    EXPECT_EQ(totals.file_count, 3);
    EXPECT_EQ(listing[0].text[0], ' ');
}

// A root holds no "." or "..", so an empty one reads as 0 entries with zero totals.
TEST_F(ReadDirTest, EmptyDirectoryReadsAsNoEntries)
{
    EXPECT_EQ(read("C:\\", 10), 0);
    EXPECT_EQ(totals.total_bytes, 0u);
    EXPECT_EQ(totals.file_count, 0);
}

TEST_F(ReadDirTest, MaxDirSizeStopsReadingWithMessage)
{
    for (int i = 0; i < 6; i++)
        tree.file("f" + std::to_string(i), "");
    // As many files as max_dir_size is not an overflow and draws nothing on the status line. A
    // limit one lower stops the read at 5 and shows a message.
    EXPECT_EQ(read("C:\\", 6), 6);
    EXPECT_EQ(status_ink_cells(), 0);
    EXPECT_EQ(read("C:\\", 5), 5);
    EXPECT_GT(status_ink_cells(), 0);
    // The first entries in the platform's order stay.
    EXPECT_EQ(names(5), (std::vector<std::string>{"Ff0", "Ff1", "Ff2", "Ff3", "Ff4"}));
}

// The listing takes room for what a directory holds, not for max_dir_size:
// a huge setting costs nothing until a directory needs it.
TEST_F(ReadDirTest, ListingGrowsUpToMaxDirSize)
{
    // Whatever the maximum, each panel starts with FIRST_LISTING_RECORDS records plus one. The
    // checks below expect a blank record right after the last entry read.
    for (int32_t huge : {100000000, MAX_DIR_SIZE_MAX}) {
        ASSERT_TRUE(allocate_listings(huge));
        EXPECT_EQ(panels[1].entries.size(), size_t(FIRST_LISTING_RECORDS) + 1);
        EXPECT_EQ(panels[2].sizes.size(), size_t(FIRST_LISTING_RECORDS) + 1);
    }
    // 1000 more files than the first allocation holds, so every case has to grow the listing.
    const int files = FIRST_LISTING_RECORDS + 1000;
    for (int i = 0; i < files; i++)
        tree.file("f" + std::to_string(i), "");
    struct Case {
        int32_t max_dir_size;
        int32_t read;
        size_t room_at_most;        // records of the listing afterwards
    } cases[] = {
        {100000000, files, size_t(files) * 3 / 2},
        {files, files, size_t(files) + 1},
        {files - 1, files - 1, size_t(files)},
    };
    // With a huge maximum the listing ends at most one and a half times the file count. With the
    // maximum at the file count, or one below it, room stops at the maximum plus one record. Only
    // the short read shows the message.
    for (const Case& c : cases) {
        EXPECT_EQ(read("C:\\", c.max_dir_size), c.read) << c.max_dir_size;
        EXPECT_LE(listing.size(), c.room_at_most);
        EXPECT_EQ(status_ink_cells() > 0, c.read < files);
        EXPECT_EQ(listing[c.read].text[0], ' ');
        if (c.read == files) {
            EXPECT_EQ(entry_name(listing[files - 1]), "f999");  // all there, sorted by bytes
        }
    }
}

// ---------------------------------------------------------------------------
// The sort

namespace {

// The record order as a selection sort over the bytes gives it.
std::vector<std::string> selection_sorted(std::vector<std::string> v)
{
    std::vector<std::string> out;
    while (!v.empty()) {
        size_t best = 0;
        // The strict < keeps the earliest of equal records, so this reference order is stable.
        for (size_t i = 1; i < v.size(); i++)
            if (std::memcmp(v[i].data(), v[best].data(), 37) < 0)
                best = i;
        out.push_back(v[best]);
        v.erase(v.begin() + best);
    }
    return out;
}

DirEntry make_entry(char kind, const std::string& name, const char* size = "        1")
{
    // The kind byte goes at 0, the name, cut to 12 bytes, from byte 1, and a 9-byte size text at
    // ENTRY_SIZE. The rest stays as blank_entry() made it.
    DirEntry e = blank_entry();
    e.text[0] = kind;
    std::memcpy(e.text + 1, name.data(), std::min<size_t>(name.size(), 12));
    std::memcpy(e.text + ENTRY_SIZE, size, 9);
    return e;
}

}  // namespace

TEST(PanelSort, MatchesSelectionOrderAndCarriesSizes)
{
    // A fixed seed gives the same 400 records on every run. The kinds include lower-case d and f,
    // and the names use '.', '~' and '_', so the byte order is tested beyond letters.
    std::mt19937 rng(7);
    const char kinds[] = "CDFdf";
    const char letters[] = "ab.AB~_z";
    std::vector<DirEntry> listing;
    std::vector<uint64_t> sizes;
    std::vector<std::string> texts;
    for (int i = 0; i < 400; i++) {
        std::string name;
        for (int k = 1 + rng() % 4; k > 0; k--)
            name += letters[rng() % 8];
        char size[10];
        // A right-aligned size of 0 to 2 makes records with the same name differ in later bytes
        // too.
        std::snprintf(size, sizeof size, "%9d", static_cast<int>(rng() % 3));
        DirEntry e = make_entry(kinds[rng() % 5], name, size);
        listing.push_back(e);
        // Sizes of 100 + i tag each record with its input index, so after the sort sizes[i] - 100
        // finds the text the record came with, duplicates included.
        sizes.push_back(100 + i);
        texts.push_back(record_text(e));
    }
    // Records past the count of 400 hold junk and a size of 9; the sort must blank them and zero
    // their sizes.
    listing.resize(450, make_entry('F', "junk"));
    sizes.resize(450, 9);
    std::vector<std::string> original = texts;
    settings.max_dir_size = 450;
    allocate_listings(450);
    sort_entries(listing, sizes, 400, 450);

    std::vector<std::string> want = selection_sorted(texts);
    for (int i = 0; i < 400; i++) {
        ASSERT_EQ(record_text(listing[i]), want[i]) << i;
        // The size beside each record is the one it was read with.
        EXPECT_EQ(record_text(listing[i]), original[sizes[i] - 100]);
    }
    for (int i = 400; i < 450; i++) {
        EXPECT_EQ(listing[i].text[0], ' ');
        EXPECT_EQ(sizes[i], 0u);
    }
    settings = Settings{};
}

TEST(PanelSort, GroupsAndPrefixNames)
{
    // Kinds C, D and F sort in that byte order, so "." and ".." lead, then directories, then
    // files. Blank padding puts a before ab before abc.
    std::vector<DirEntry> listing = {
        make_entry('F', "games.txt"), make_entry('D', "GAMES"), make_entry('C', ".."),
        make_entry('F', "ab"),        make_entry('C', "."),     make_entry('F', "abc"),
        make_entry('F', "a"),         make_entry('D', "A"),
    };
    std::vector<uint64_t> sizes(listing.size(), 0);
    settings.max_dir_size = static_cast<int32_t>(listing.size());
    allocate_listings(settings.max_dir_size);
    sort_entries(listing, sizes, static_cast<int32_t>(listing.size()), settings.max_dir_size);
    std::vector<std::string> got;
    for (const DirEntry& e : listing)
        got.push_back(std::string(1, e.text[0]) + entry_name(e));
    EXPECT_EQ(got, (std::vector<std::string>{"C.", "C..", "DA", "DGAMES", "Fa", "Fab", "Fabc", "Fgames.txt"}));

    // A count of 0 or less leaves a blank listing.
    sort_entries(listing, sizes, -1, settings.max_dir_size);
    for (const DirEntry& e : listing)
        EXPECT_EQ(e.text[0], ' ');
    settings = Settings{};
}

// ---------------------------------------------------------------------------
// Display helpers

TEST(PanelDisplay, ThumbGeometry)
{
    // The expected values fit a 294-pixel track from y 49 with 25 rows to a page. They fit height
    // = 294 * 25 / count, at least 10, and top = 49 + first * (294 - height) / (count - 25), both
    // rounded down. For count 125 and first 50 that gives 58 and 49 + 50 * 236 / 100 = 167. Up to
    // 25 entries, the thumb fills the track.
    struct Case {
        int32_t count, first;
        int top, height;
    } cases[] = {
        {0, 0, 49, 294},      {25, 0, 49, 294},      {26, 0, 49, 282},
        {26, 1, 61, 282},     {3000, 0, 49, 10},     {3000, 2975, 333, 10},
        {3000, 1000, 144, 10}, {125, 50, 167, 58},
    };
    for (const Case& c : cases) {
        Thumb t = thumb_geometry(c.count, c.first);
        EXPECT_EQ(t.top, c.top) << c.count << " " << c.first;
        EXPECT_EQ(t.height, c.height) << c.count << " " << c.first;
    }
}

TEST(PanelDisplay, HighlightLookup)
{
    // "EXE=9" stands before STRUCTURES= and is not an extension entry.
    const std::string text = std::string("\0NORMAL=17\0EXE=9\0STRUCTURES=55\0EXE=12\0TXT=300\0XE=3\0", 51);
    settings = Settings{};
    // The table is NUL-separated NAME=value text ended by 0xFF, and highlight_types is the offset
    // where the extension walk begins.
    settings.HighlightTable.assign(text.begin(), text.end());
    settings.HighlightTable.push_back(0xFF);
    // "STRUCTURES=55" is 13 bytes long, so the walk starts at the NUL right after it.
    settings.highlight_types = text.find("STRUCTURES=55") + 13;
    // NORMAL is the colour for a name with no matching entry.
    settings.NORMAL = 17;
    struct Case {
        const char* name;
        int colour;
    } cases[] = {
        {"prog.exe", 12}, {"PROG.ExE", 12}, {"notes.txt", 300 & 0xFF}, {"a.xe", 3},
        {"readme", 17},   {"a.ex", 17},     {"a.", 17},                {"a.b.c", 17},
    };
    // Matching ignores case and takes the whole extension, so prog.exe gets 12 and not XE's 3. A
    // value above 255 keeps its low byte, so 300 becomes 44. No dot, an empty extension or an
    // extension without an entry falls back to NORMAL.
    for (const Case& c : cases) {
        DirEntry e = make_entry('F', c.name);
        EXPECT_EQ(highlight_colour(e), c.colour) << c.name;
    }
    // A table with an entry for "mmm" colours files without an extension.
    const std::string with_mmm = std::string("\0MMM=44\0", 8);
    settings.HighlightTable.assign(with_mmm.begin(), with_mmm.end());
    settings.HighlightTable.push_back(0xFF);
    // An offset of 0 starts the walk at the first byte of the table.
    settings.highlight_types = 0;
    EXPECT_EQ(highlight_colour(make_entry('F', "readme")), 44);
    // Without STRUCTURES= the walk starts at the first byte.
    const std::string early = std::string("\0EXE=9\0", 7);
    settings.HighlightTable.assign(early.begin(), early.end());
    settings.HighlightTable.push_back(0xFF);
    // A lower-case f kind is coloured as well.
    EXPECT_EQ(highlight_colour(make_entry('f', "x.exe")), 9);
    settings = Settings{};
}

TEST(PanelDisplay, HeaderLine)
{
    // The header is 31 characters: the drive, the last path component (nothing at a root), then
    // the free bytes right-aligned at the end. A long name is cut to leave room for the number, so
    // LONGNAME.EXT becomes LONGNAME.EX beside 18 digits. A one-character path comes back as it is.
    Panel p;
    struct Case {
        const char* path;
        uint64_t free;
        const char* header;
    } cases[] = {
        {"C:\\", 12345, "C:                        12345"},
        {"C:\\DOCS\\LETTERS", 900, "C:LETTERS                   900"},
        {"D:\\LONGNAME.EXT", 123456789012345678ULL, "D:LONGNAME.EX123456789012345678"},
        {" ", 5, " "},
    };
    for (const Case& c : cases) {
        p.path = c.path;
        p.free_bytes = c.free;
        EXPECT_EQ(header_text(p), c.header) << c.path;
    }
}

TEST(PanelDisplay, HostNamesForTheFont)
{
    struct Case {
        std::string host;
        std::string shown;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"caf\xC3\xA9.txt", "caf\x82.txt"},
        {"\xCE\xB1\xCE\xB2", "\xE0?"},
        {"tab\there", "tab?here"},
        {"bad\xFF\xC3", "bad??"},
        {"\xE2\x88\x9E", "\xEC"},
        {"\xF0\x9F\x98\x80!", "?!"},
    };
    // A character the font holds becomes one byte (é as 0x82, ∞ as 0xEC). A character it lacks, a
    // control character such as tab, or each malformed byte becomes '?', and a four-byte sequence
    // gives a single '?'.
    for (const Case& c : cases)
        EXPECT_EQ(display_name(c.host), c.shown) << c.host;
}
