// The list export's file: the selection listing written under a name the
// user typed, complete or not at all.
#pragma once

#include <cstdint>
#include <string>

// Writes the active panel's selection listing to `path` (a DOS path) by
// way of a fresh file beside it that takes the name only when the listing
// is complete. A name that is a link is replaced, never written through; a
// folder or a read-only file there refuses. Returns the listing's total of
// bytes, -1 when the file cannot be made, -2 when a selected folder could
// not be read to its end (the name is then left as it was).
int64_t write_list_file(const std::string& path);
