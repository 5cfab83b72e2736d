// The internal text reader.
#pragma once

// Shows the file; 0 left with the exit button, 1 cannot be opened, 2 not a
// text file, 3 left with Esc, 4 the close box (the caller ends the program).
int view_file(const char* path);
