// The drive table, drive switching, free space and volume labels: the
// program's view of the drive map that the DOS layer keeps.
#pragma once

#include <cstdint>

#include "dos/dos.h"

// The drive the program last switched to successfully (upper case). The DOS
// layer keeps it; there is no second copy.
inline char current_drive() { return dos_get_drive(); }
// Tries of the floppy readiness test (2 while the table is built, then 5).
extern int floppy_retries;

struct DriveTable {
    char letters[27] = {};   // ascending, ended by 0; 'A' first
    int count = 0;
};
extern DriveTable drive_table;

// " <NOT READY>", " <UNLABELED>", or a blank and the label (at most 15 chars).
struct VolumeLabel {
    char text[16] = {};
};
extern VolumeLabel volume_label;

// Figures of the last successful disk_space call; all 64-bit.
struct DiskSpace {
    int64_t bytes_per_sector = 0;
    int64_t sectors_per_cluster = 0;
    int64_t free_clusters = 0;
    int64_t total_clusters = 0;
    int64_t cluster_bytes = 0;
    int64_t free_bytes = 0;
    int64_t total_bytes = 0;
};
extern DiskSpace disk_space_info;

// 0 selected (current_drive() = letter), 1 not ready, 2 floppy not ready,
// 3 no such drive. On failure the current drive stays as it was.
int change_drive(char letter);
// A:, B: and every other letter that exists, in order.
void build_drive_table();
// Fills volume_label for the drive; the current drive does not change.
void read_volume_label(char letter);
// Switches to the drive (change_drive, result not used) and fills
// disk_space_info for the current drive. Returns total_bytes (>= 0), or the
// negated DOS error when the space cannot be read (figures unchanged).
int64_t disk_space(char letter);
