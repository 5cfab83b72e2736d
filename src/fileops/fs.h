// File-system access layer (long names, existence tests, path helpers, tree walk).
#pragma once

// 1 when the file can be opened for reading (DOS path or host path), else 0.
int file_exists(const char* path);
// 0 when the long-file-name interface is available, -1 when it is missing.
int lfn_available();
