// The panel commands of the main loop's buttons and keys.
#pragma once

void click_entries(int side);
void go_top(int side);
void go_end(int side);
void select_all(int side);
void deselect_all(int side);
void invert_selection(int side);
void select_by_pattern();
void swap_panels();
void copy_panel(int from, int to);
void jump_to_letter(int side, int letter);
void show_long_name();
void root_directory();

// What a double click on a row does to the entry there (row 0..24 on view).
// The program sets it to opening by type; unset, a double click only selects.
extern void (*open_entry_action)(int side, int row);
