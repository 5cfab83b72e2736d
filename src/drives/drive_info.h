// The drive information report.
#pragma once

#include <cstdint>
#include <string>

#include "dos/drive_table.h"
#include "fileops/dir_size.h"

// The report's text for the drive: the audio CD report when the label is
// " Audio CD", else the full one (the file and waste lines only when the
// files' bytes are above 0). Waste is the used space beyond the files' bytes
// where the drive is a file system of its own, else the space its files were
// given beyond their sizes (the used space is then the larger disk's); never
// below 0. Every figure is printed as its 64-bit value.
std::string drive_report(char letter, const DiskSpace& space, const char* label,
                         const DriveUsage& usage, int64_t entry_count);
