// The selection listing: every file the active panel's selection stands for,
// one relative path per line, and their total size.
#pragma once

#include <cstdint>
#include <string>

// Writes the list to the named file (backslashes in the caller's string
// become slashes). Returns the total size in bytes, -1 when the name is empty
// or the file cannot be created, -2 when a directory of a selected tree could
// not be read completely. Escape or the right mouse button stop the walk
// early; the total so far is returned. Each selected directory's size field
// gets the total of its tree.
int64_t write_selection_list(std::string& file_name);
