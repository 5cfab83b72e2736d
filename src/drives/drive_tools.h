// Relabel and format: the two dialogs that hand a drive to the configured
// label and format programs.
#pragma once

#include <string>

// One key typed into a label field: letters upper-cased, the characters a
// label may hold appended while the text is shorter than 11, Backspace (8)
// takes the last one back; every other key changes nothing.
void label_entry_key(std::string& text, int key);

// The format program's command line for the drive letter, the four flags
// (quick, system, unconditional, check bad clusters) and the label.
std::string format_command_line(const std::string& program, char letter, const int flags[4],
                                const std::string& label);
