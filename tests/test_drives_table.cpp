// The drive table, drive switching, labels and free space.
#include "test_dos_fixture.h"

#include <cstring>
#include <fstream>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/drive_table.h"

namespace {

// Runs `body` in a child with its own mount namespace (and its own user
// namespace when not root), where it may mount; returns the child's exit
// status, or 77 when the host allows no namespace.
template <class Body>
int in_mount_namespace(Body body) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t pid = fork();
    if (pid == 0) {
        const int flags = CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER);
        if (unshare(flags) != 0) _exit(77);
        if (uid != 0) {
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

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

// A drive of 16 GiB (a memory file system of that size, which takes no room
// until written) shows its figures whole: nothing is cut to 32 bits.
TEST(DrivesTable, DiskSpaceAboveFourGiB) {
    DosTree t;
    t.dir("big");
    const std::string big = t.host("big");
    constexpr int64_t SIZE = int64_t(16) << 30;
    const int status = in_mount_namespace([&] {
        if (mount("none", big.c_str(), "tmpfs", 0, "size=16g") != 0) return 77;
        if (dos_map_drive("E=" + big) != 0) return 1;
        if (disk_space('E') != SIZE) return 2;
        if (disk_space_info.total_bytes != SIZE || disk_space_info.free_bytes != SIZE) return 3;
        if (disk_space_info.total_clusters != SIZE / disk_space_info.cluster_bytes) return 4;
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "no mount namespace for a 16 GiB memory file system here";
    EXPECT_EQ(status, 0);
}
