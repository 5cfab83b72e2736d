// The drive dialog: the first visible row, row texts, selecting a drive by
// key and by click, the message of a drive that is not ready, closing.
#include <gtest/gtest.h>

#include <string>

#include "app/commands.h"
#include "drives/drive_dialog.h"
#include "dos/drive_table.h"
#include "dos/dos.h"
#include "support/qm_test.h"
#include "test_dos_fixture.h"
#include "test_panels_fixture.h"

TEST(DriveDialog, FirstVisibleRow)
{
    struct Case {
        int count, current, top;
    } cases[] = {
        {3, 2, 0}, {5, 4, 0}, {8, 2, 0}, {8, 7, 3}, {8, 3, 1}, {8, 5, 3}, {6, 5, 1}, {26, 12, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drive_list_top(c.count, c.current), c.top) << c.count << " " << c.current;
}

struct DriveDialogTest : PanelScreen {
    DosTree tree;
    std::string d_root;

    DriveDialogTest()
    {
        d_root = tree.host("other");
        tree.dir("other/SUB");
        tree.dir("home");
        tree.file("home/h.txt", "x");
        dos_reset_drives();
        EXPECT_EQ(dos_map_drive("C=" + tree.host("home") + ",label=HOMELAND"), 0);
        EXPECT_EQ(dos_map_drive("D=" + d_root), 0);
        EXPECT_EQ(dos_set_drive('C'), 0);
        build_drive_table();
        EXPECT_EQ(change_drive('C'), 0);
        panels[1].path = "C:\\";
        panels[2].path = "C:\\";
        load_panel(1);
        load_panel(2);
        activate_panel(1);
    }
    void run(const std::string& lines)
    {
        headless_set_script(lines, testing::TempDir());
        drive_dialog();
    }
};

TEST_F(DriveDialogTest, RowTexts)
{
    EXPECT_EQ(drive_row_text('A'), "A: Drive A     ");
    EXPECT_EQ(drive_row_text('C'), "C: HOMELAND    ");
    ASSERT_EQ(drive_table.count, 4);
}

TEST_F(DriveDialogTest, LetterKeySelectsDrive)
{
    ASSERT_EQ(dos_chdir("D:\\SUB"), DOS_OK);
    run("wait 1\nkey d\nwait 3\n");
    EXPECT_EQ(current_drive(), 'D');
    EXPECT_EQ(panels[1].path, "D:\\SUB");
    EXPECT_EQ(panels[1].entry_count, 2);
    // A letter that is not in the table does nothing; the close button closes.
    run("wait 1\nkey q\nwait 1\nclick 340 285\nwait 2\n");
    EXPECT_EQ(current_drive(), 'D');
    EXPECT_EQ(panels[1].path, "D:\\SUB");
}

TEST_F(DriveDialogTest, ClickOnRowSelectsDrive)
{
    // Rows: A, B, C, D from y 211.
    run("wait 1\nclick 300 250\nwait 3\n");
    EXPECT_EQ(current_drive(), 'D');
    EXPECT_EQ(panels[1].path, "D:\\");
    // A row below the last drive selects nothing.
    run("wait 1\nclick 300 262\nwait 1\nclick 0 0 right\nwait 2\n");
    EXPECT_EQ(panels[1].path, "D:\\");
}

TEST_F(DriveDialogTest, NotReadyDriveShowsMessageAndStays)
{
    // The floppy A: has no medium: the message box, the dialog stays open,
    // then C: is chosen by its letter.
    main_pic[235 * SCREEN_W + 5] = 77;
    const std::string lines = "wait 1\nclick 300 214\nwait 2\nscreenshot msg.pcx\nclick 250 240\nwait 2\nkey c\nwait 3\n";
    run(lines);
    EXPECT_EQ(current_drive(), 'C');
    EXPECT_EQ(panels[1].path, "C:\\");
    Picture shot;
    ASSERT_TRUE(read_picture(testing::TempDir() + "/msg.pcx", 640, 480, shot));
    // The floppy message image lies at (307, 239), taken from the main picture.
    EXPECT_EQ(shot.at(307, 239), 77);
    // Closing puts the background back.
    EXPECT_EQ(at(320, 300), 5);
}
