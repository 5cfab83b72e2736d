// The drive selection dialog of the main screen's drive button.
#pragma once

#include <string>

// Runs the dialog to its end (declared with the commands as well).
void drive_dialog();

// The first visible index of the list for `count` drives with the current
// one at `current`.
int drive_list_top(int count, int current);
// The 15 characters of a drive's row ("C: HOME" padded with blanks).
std::string drive_row_text(char letter);
