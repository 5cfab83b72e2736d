// The drive information report.
#pragma once

#include <cstdint>
#include <string>

#include "dos/drive_table.h"

// The report's text for the drive: the audio CD report when the label is
// " Audio CD", else the full one (the file and waste lines only when
// file_bytes is above 0). Every figure is printed as its 64-bit value.
std::string drive_report(char letter, const DiskSpace& space, const char* label, int64_t file_bytes,
                         int64_t entry_count);
