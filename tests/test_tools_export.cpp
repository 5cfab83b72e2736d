// The list export (F4): the typed name, the list written against the
// selection, the names it refuses, links at the name, and the ways out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/commands.h"
#include "tools/export_list.h"
#include "launch/line_entry.h"
#include "test_fileops_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(LineEntryKeys, WhatTheFieldTakes)
{
    struct Case {
        std::string before;
        std::string keys;
        std::string after;
    };
    const Case cases[] = {
        {"", "edit readme.txt", "EDIT README.TXT"},
        {"", "c:\\a/b:-+,.~{}|!)(`@[]^_", "C:\\A/B:-+,.~{}|!)(`@[]^_"},
        {"", "a*b", "AB"},                                  // never an asterisk
        {"", "x\x7f\xe9\t\r", "X"},                         // nor these
        {"AB", "\b", "A"},
        {"", "\b", ""},
        {std::string(35, 'A'), "bc", std::string(35, 'A') + "B"},   // 36 at most
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        // Each character is cast to uint8_t before the call, so bytes above 127 such as \xe9 reach
        // command_line_key as 233, not as a negative char; the keys go in one at a time, as typed.
        for (char k : c.keys)
            command_line_key(text, static_cast<uint8_t>(k));
        EXPECT_EQ(text, c.after) << c.keys;
    }
}

struct Export : FileOpsTest {
    Export()
    {
        c.file("a.txt", "abc");
        c.file("b.txt", "b");
        c.file("DOCS/readme.txt", "12345");
        c.file("DOCS/SUB/deep.txt", "1234567");
        c.dir("OUT");
        show(1, "C:\\");
        show(2, "C:\\OUT");
        select(1, {"a.txt", "DOCS"});
    }
    // F4 with the typed answer; the box wants one key per pass.
    static void export_typing(const std::string& answer)
    {
        // The script is queued before the call, because the command's box reads its answers from
        // it while export_selection_list runs; the short wait lets the box come up first.
        script("wait 2\n" + answer);
        export_selection_list();
    }
    static std::string typed(const std::string& name) { return "type " + name + "\nkey enter\n"; }
    std::string read(const std::string& rel) const { return read_file(c.host(rel)); }
    // Tests call this after an export, whether it succeeded or failed, to check that no entry
    // whose name begins with QMLST is left in the folder.
    bool leftovers(const std::string& rel_dir) const
    {
        for (auto& e : fs::directory_iterator(c.host(rel_dir)))
            if (e.path().filename().string().rfind("QMLST", 0) == 0)
                return true;
        return false;
    }
    // Reads a 640x480 screenshot that a script's screenshot line left under gtest's temporary
    // folder; a missing or unreadable file fails the expectation and returns an empty picture.
    static Picture shot(const std::string& name)
    {
        Picture p;
        EXPECT_TRUE(read_picture(testing::TempDir() + name, 640, 480, p));
        return p;
    }
};

// Selected files first, then each selected folder in the order of its walk.
const char* const LISTING = "a.txt\nDOCS\\SUB\\DEEP.TXT\nDOCS\\README.TXT\n";

TEST_F(Export, WritesTheSelectionListingUnderTheTypedName)
{
    // The screenshot is taken while the box is still open, and only the Enter after it writes the
    // list.
    export_typing("type c:\\out\\my list.txt\ngoto 630 10\nwait 2\nscreenshot export_box.pcx\nkey enter\n");
    EXPECT_EQ(status(), "Ready.");
    // Typed in lower case, written in upper case; the blank stays.
    EXPECT_EQ(read("OUT/MY LIST.TXT"), LISTING);
    EXPECT_FALSE(leftovers("OUT"));
    // Both panels were read again: the other one shows the new list.
    EXPECT_EQ(panels[2].file_count, 1);

    // The box as it stood: its title and the typed text with the cursor.
    const Picture box = shot("export_box.pcx");
    // The 85x10 title at (301, 238) on screen must match the main picture's pixels at (114, 236),
    // so the box's title is copied from that picture.
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 85; x++)
            ASSERT_EQ(box.at(301 + x, 238 + y), main_picture().at(114 + x, 236 + y)) << x << "," << y;
    // The 22 characters read are the 18 of the path, the cursor glyph \x80 and three blanks.
    EXPECT_EQ(read_text(box, 212, 264, 22, 0), "C:\\OUT\\MY LIST.TXT\x80   ");
    EXPECT_EQ(status_text(box), "Enter list name with full path.");
}

TEST_F(Export, EmptyFilesTotalNothingAndStillEndReady)
{
    c.file("empty.txt", "");
    show(1, "C:\\");
    select(1, {"empty.txt"});
    export_typing(typed("c:\\out\\l.txt"));
    EXPECT_EQ(status(), "Ready.");
    EXPECT_EQ(read("OUT/L.TXT"), "empty.txt\n");
}

TEST_F(Export, AnOldListIsReplacedWhole)
{
    c.file("OUT/L.TXT", "old list\n");
    export_typing(typed("c:\\out\\l.txt"));
    EXPECT_EQ(status(), "Ready.");
    EXPECT_EQ(read("OUT/L.TXT"), LISTING);
    EXPECT_FALSE(leftovers("OUT"));
}

// Every case must end with the same status; after the loop the checks confirm that no name was
// created, changed or left behind: no "nope" folder, DOCS still a folder, RO.TXT unchanged, the
// read-only drive still empty.
TEST_F(Export, NamesItCannotWrite)
{
    c.file("RO.TXT", "read-only\n");
    ASSERT_EQ(chmod(c.host("RO.TXT").c_str(), 0444), 0);
    ASSERT_EQ(dos_map_drive("R=" + d_root + ",ro"), 0);
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"c:\\nope\\l.txt", "a folder that does not exist"},
        {"c:\\docs", "a folder"},
        {"c:\\out\\", "no name"},
        {"c:\\ro.txt", "a read-only file"},
        {"r:\\l.txt", "a drive mapped read-only"},
        {"q:\\l.txt", "a drive that does not exist"},
    };
    for (const Case& k : cases) {
        // Each case starts again from the fixture's panel and selection.
        show(1, "C:\\");
        select(1, {"a.txt", "DOCS"});
        export_typing(typed(k.name));
        EXPECT_EQ(status(), "Can't open file for writing.") << k.why;
    }
    EXPECT_FALSE(fs::exists(c.host("nope")));
    EXPECT_TRUE(fs::is_directory(c.host("DOCS")));
    EXPECT_EQ(read("RO.TXT"), "read-only\n");
    EXPECT_TRUE(fs::is_empty(d_root));
    EXPECT_FALSE(leftovers("") || leftovers("OUT") || leftovers("DOCS"));
}

// Covers a link to an existing file and a dangling link: each name must end as a regular file
// holding the listing, while the target keeps its text and the dangling target is never created.
TEST_F(Export, ALinkAtTheNameIsReplacedNotWrittenThrough)
{
    c.file("elsewhere/target.txt", "keep\n");
    c.link(c.host("elsewhere/target.txt"), "OUT/LINK.TXT");
    c.link(c.host("elsewhere/never.txt"), "OUT/DANGLE.TXT");
    for (const char* name : {"c:\\out\\link.txt", "c:\\out\\dangle.txt"}) {
        show(1, "C:\\");
        select(1, {"a.txt", "DOCS"});
        export_typing(typed(name));
        EXPECT_EQ(status(), "Ready.") << name;
    }
    EXPECT_EQ(read("elsewhere/target.txt"), "keep\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.host("elsewhere/never.txt"))));
    for (const char* rel : {"OUT/LINK.TXT", "OUT/DANGLE.TXT"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.host(rel)))) << rel;
        EXPECT_EQ(read(rel), LISTING) << rel;
    }
}

// The list lies in a selected folder: the listing meets it under its own name,
// once, and never under the name it was written to first.
TEST_F(Export, AListInsideTheSelection)
{
    // The second round finds the first round's LIST.TXT already in DOCS, yet must produce the same
    // list, with the file named once.
    for (int round = 0; round < 2; round++) {
        show(1, "C:\\");
        select(1, {"DOCS"});
        export_typing(typed("c:\\docs\\list.txt"));
        EXPECT_EQ(status(), "Ready.") << round;
        const std::string list = read("DOCS/LIST.TXT");
        EXPECT_EQ(list, "DOCS\\LIST.TXT\nDOCS\\SUB\\DEEP.TXT\nDOCS\\README.TXT\n") << round;
        EXPECT_FALSE(leftovers("DOCS")) << round;
    }
}

TEST_F(Export, AFolderThatCannotBeReadToItsEndLeavesTheNameAlone)
{
    c.file("OUT/L.TXT", "old list\n");
    // The fault is cleared as soon as the export returns, so no later step meets it; the old list
    // must survive whole.
    dos_inject_fault(DOS_FAULT_VANISH, 0, "/DOCS/SUB");
    export_typing(typed("c:\\out\\l.txt"));
    dos_clear_faults();
    EXPECT_EQ(status(), "Unexpected end of dir!");
    EXPECT_EQ(read("OUT/L.TXT"), "old list\n");
    EXPECT_FALSE(leftovers("OUT"));
}

TEST_F(Export, WaysOutWriteNothing)
{
    status_show("Enter list name with full path.");
    const std::vector<uint8_t> before(screen, screen + SCREEN_BYTES);
    // Esc, Cancel, a right click, Enter on an empty name, and OK after the only typed letter was
    // erased; the screen, status line included, must equal the one saved before.
    const char* const ways[] = {
        "type c:\\out\\l.txt\nkey esc\n",
        "type c:\\out\\l.txt\nclick 150 268\n",             // Cancel
        "type c:\\out\\l.txt\nclick 400 100 right\n",
        "key enter\n",                                      // an empty name
        "type x\nkey backspace\nclick 150 240\n",           // OK on an empty name
    };
    for (const char* way : ways) {
        export_typing(way);
        EXPECT_EQ(std::memcmp(screen, before.data(), SCREEN_BYTES), 0) << way;
    }
    EXPECT_TRUE(fs::is_empty(c.host("OUT")));
}

TEST_F(Export, NothingSelected)
{
    // Showing panel 1 again without selecting anything leaves no selection, so the command stops
    // before it writes anything.
    show(1, "C:\\");
    export_typing(typed("c:\\out\\l.txt"));
    EXPECT_EQ(status(), "No files or dirs selected...");
    EXPECT_TRUE(fs::is_empty(c.host("OUT")));
}

}  // namespace
