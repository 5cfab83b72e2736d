// Directory size: the Directory size command and the drive total.
#pragma once

#include <cstdint>

// Total size of every file on the active panel's drive (Escape stops early
// with the total so far); 0 after a listing failure, whose message is drawn.
int64_t drive_used_bytes();
