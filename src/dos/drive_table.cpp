// The drive table, drive switching, free space and volume labels.
#include "dos/drive_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dos/dos.h"

// Counts calls of the readiness test, the first one included, so 2 allows one more try of a floppy
// that is not ready.
int floppy_retries = 2;
DriveTable drive_table;
VolumeLabel volume_label;
DiskSpace disk_space_info;

static char upper(char letter) {
    return (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
}

int change_drive(char letter) {
    letter = upper(letter);
    int status = dos_drive_status(letter);
    // A medium that is missing may only be slow to answer: ask again.
    for (int tries = 1; status == 2 && tries < floppy_retries; ++tries) status = dos_drive_status(letter);
    if (status != 0) return status;
    DosDiskFree space;
    // Reading the free space makes a drive without a readable medium fail before the switch, so
    // the current drive is kept.
    if (dos_disk_free(letter, space) != 0) return 1;
    // After a failed switch the status is asked again, to tell a floppy not ready (2) from other
    // failures (1).
    if (dos_set_drive(letter) != 0) return dos_drive_status(letter) == 2 ? 2 : 1;
    return 0;
}

void build_drive_table() {
    // The table is reset so a rebuild does not append to the old list. B to Z are kept unless
    // their status is 3 (no such drive), so count is at most 26 and letters[26] takes the zero.
    drive_table = DriveTable();
    drive_table.letters[drive_table.count++] = 'A';
    for (char letter = 'B'; letter <= 'Z'; ++letter)
        if (dos_drive_status(letter) != 3) drive_table.letters[drive_table.count++] = letter;
    drive_table.letters[drive_table.count] = 0;
}

static void set_label(const std::string& text) {
    // The text is cut to 15 characters so it and its zero fit the 16 bytes.
    std::string t = text.substr(0, sizeof volume_label.text - 1);
    memcpy(volume_label.text, t.c_str(), t.size() + 1);
}

void read_volume_label(char letter) {
    letter = upper(letter);
    std::string label;
    if (dos_drive_status(letter) != 0 || dos_volume_label(letter, label) != 0) {
        set_label(" <NOT READY>");
        return;
    }
    if (label.empty()) {
        set_label(" <UNLABELED>");
        return;
    }
    // A label kept as an 8.3 name reads as one word.
    if (size_t dot = label.find('.'); dot != std::string::npos) label.erase(dot, 1);
    set_label(" " + label);
}

int64_t disk_space(char letter) {
    change_drive(letter);
    DosDiskFree space;
    if (int e = dos_disk_free(dos_get_drive(), space); e != 0) return -int64_t(e);
    DiskSpace d;
    d.bytes_per_sector = int64_t(space.bytes_per_sector);
    d.sectors_per_cluster = int64_t(space.sectors_per_cluster);
    d.free_clusters = int64_t(space.free_clusters);
    d.total_clusters = int64_t(space.total_clusters);
    // With 512-byte sectors and 8 sectors per cluster, a cluster is 4096 bytes, and 1000 free
    // clusters give 4,096,000 free bytes.
    d.cluster_bytes = d.bytes_per_sector * d.sectors_per_cluster;
    d.free_bytes = d.cluster_bytes * d.free_clusters;
    d.total_bytes = d.cluster_bytes * d.total_clusters;
    disk_space_info = d;
    return d.total_bytes;
}
