// The loop's directory and drive steps, over the drive layer.
#pragma once

#include <string>

// 0 when the directory could be entered (DOS function 3Bh).
int enter_directory(const std::string& path);
void select_drive(char letter);
char current_drive_letter();
// The start directory as a DOS path ("C:\HOME\USER").
std::string start_directory();
