// Opening a panel entry by its type, and the two screen switches every
// launching command uses around an external program.
#pragma once

#include <string>

// Enters the directory of a double-clicked row or opens its file by the
// FILETYPES action; row is the visible row 0..24.
void open_panel_entry(int side, int row);

// The extension's action in the FILETYPES table (first match, same length,
// case ignored); false when the table has none.
bool find_file_type(const std::string& extension, std::string& action);

// The whole screen into the work buffer, text mode, the driver's mouse settings.
void switch_to_text_screen();
// The program's mouse settings, graphics mode, palette and the saved screen.
void switch_back_to_graphics();
// Waits for a key; an extended key is read whole.
void wait_any_key();
