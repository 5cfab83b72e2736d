// The name entry box: the modal box in which a new file or directory name is
// typed (copy under new names, rename, make directory).
#pragma once

#include <string>

enum NameBoxCaller : int {
    NAME_FOR_COPY_DIR = 0,   // copy with new names, a directory
    NAME_FOR_COPY_FILE = 1,  // copy with new names, a file
    NAME_FOR_RENAME = 2,
    NAME_FOR_MAKE_DIR = 3,
};

enum NameBoxResult : int {
    NAME_ACCEPTED = 0,
    NAME_CANCELLED = 1,
    NAME_ESCAPED = 2,
};

// name holds the initial text and receives the result (at most 254
// characters). The rename caller saves the screen under the box itself
// (once per command); the others have it saved here. Closing always puts the
// saved rectangle back from work_buffer.
int name_entry_box(std::string& name, int caller);

// The 8.3 editing rule, shared with the search pattern: applies character c
// to name (appending, Backspace, one dot, 8 + 3 characters). dot is 0 when
// the name has no dot, else the dot's index + 1.
void edit_83(std::string& name, int& dot, int c);
// The dot position of a text as edit_83 keeps it.
int dot_position(const std::string& name);
