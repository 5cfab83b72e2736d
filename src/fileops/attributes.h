// The Attributes command: read-only, system, hidden and archive of the
// selected entries, one dialog per entry, All for the rest, and a whole
// directory tree on request.
#pragma once

#include <cstdint>
#include <string>

// State of one Attributes command.
extern bool attr_all_mode;
extern bool attr_aborted;

// 0 done, 1 reading the attributes failed, 2 aborted, 3 setting them failed,
// 4 a subdirectory could not be opened, 5 cancelled for this entry.
int change_attributes(const std::string& name, bool is_directory, int index);
// Applies the attribute byte to the directory (of the active panel) and
// everything below it. 0 done, 1 a directory could not be opened, 2 setting
// an attribute failed, 3 aborted with Escape.
int set_tree_attributes(const std::string& name, uint8_t attributes);
