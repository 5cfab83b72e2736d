// The drive table, drive switching, labels and free space.
#include "test_dos_fixture.h"

#include <cstring>

#include "dos/drive_table.h"

TEST(DrivesTable, SwitchingAndReadiness) {
    DosTree t;
    t.dir("e");
    t.dir("floppy");
    ASSERT_EQ(dos_map_drive("E=" + t.host("e")), 0);
    ASSERT_EQ(dos_map_drive("F=" + t.host("gone")), 0);
    ASSERT_EQ(dos_map_drive("B=" + t.host("floppy")), 0);
    dos_set_drive('C');
    struct Case {
        char letter;
        int result;
        char current_after;
    } cases[] = {
        {'E', 0, 'E'}, {'A', 2, 'E'}, {'B', 0, 'B'}, {'F', 1, 'B'}, {'Q', 3, 'B'}, {'c', 0, 'C'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(change_drive(c.letter), c.result) << c.letter;
        EXPECT_EQ(current_drive(), c.current_after) << c.letter;
        EXPECT_EQ(dos_get_drive(), c.current_after) << c.letter;
    }
    build_drive_table();
    EXPECT_STREQ(drive_table.letters, "ABCEF");
    EXPECT_EQ(drive_table.count, 5);
    EXPECT_EQ(current_drive(), 'C');   // building the table switches nothing
}

TEST(DrivesTable, VolumeLabels) {
    DosTree t;
    t.dir("e");
    ASSERT_EQ(dos_map_drive("E=" + t.host("e") + ",label=DATA.001"), 0);
    ASSERT_EQ(dos_map_drive("F=" + t.host("e") + ",label=ABCDEFGHIJKLMNOP"), 0);
    ASSERT_EQ(dos_map_drive("G=" + t.host("e")), 0);
    struct Case {
        char letter;
        const char* text;
    } cases[] = {
        {'E', " DATA001"},
        {'F', " ABCDEFGHIJK"},
        {'G', " <UNLABELED>"},
        {'A', " <NOT READY>"},
        {'Q', " <NOT READY>"},
    };
    for (const Case& c : cases) {
        read_volume_label(c.letter);
        EXPECT_STREQ(volume_label.text, c.text) << c.letter;
    }
}

TEST(DrivesTable, DiskSpaceIsSixtyFourBit) {
    DosTree t;
    dos_set_drive('C');
    int64_t total = disk_space('C');
    ASSERT_GT(total, 0);
    EXPECT_EQ(disk_space_info.bytes_per_sector, 512);
    EXPECT_EQ(disk_space_info.cluster_bytes,
              disk_space_info.bytes_per_sector * disk_space_info.sectors_per_cluster);
    EXPECT_EQ(disk_space_info.free_bytes, disk_space_info.cluster_bytes * disk_space_info.free_clusters);
    EXPECT_EQ(disk_space_info.total_bytes, total);
    // A drive that is not ready: the figures of the drive that stayed current.
    DiskSpace before = disk_space_info;
    EXPECT_EQ(disk_space('A'), total);
    EXPECT_EQ(disk_space_info.total_clusters, before.total_clusters);
    EXPECT_EQ(current_drive(), 'C');
}
