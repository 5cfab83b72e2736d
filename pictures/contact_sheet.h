// Pictures of the screens as the program composes them from the pieces, for
// looking at: PNG files at twice the size.
#pragma once

#include <string>

// Writes the sheets into `dir`; returns the number of files that could not be written.
int write_contact_sheets(const std::string& dir);
