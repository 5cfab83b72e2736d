// Directory size: the Directory size command and the drive total.
#pragma once

#include <cstdint>

// What the files of a drive take.
struct DriveUsage {
    // Their sizes; a link counts as itself, never as what it points to.
    int64_t file_bytes = 0;
    // Space the file system gave them beyond their sizes (each at least 0).
    int64_t slack_bytes = 0;
    // The drive's folder is the root of a file system of its own.
    bool own_file_system = false;
    // A listing could not be read: the figures are 0 and the message drawn.
    bool failed = false;
};

// The files of the active panel's whole drive (Escape stops early with the
// figures so far).
DriveUsage drive_usage();
