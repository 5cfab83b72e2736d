// Every command the main loop dispatches. Each subsystem defines its own;
// command_stubs.cpp holds those whose subsystem has not landed yet (they do
// nothing and show nothing). A subsystem that implements one removes its stub.
#pragma once

// Panels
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

// File commands
void cmd_copy();
void cmd_copy_as();
void cmd_move();
void cmd_delete();
void cmd_rename();
void cmd_make_dir();
void cmd_dir_size();
void attributes_command();
void search_files();

// Drives
void drive_dialog();
void drive_info();
void relabel_dialog();
void format_dialog();

// Configuration
void options_menu();

// Launching and viewing
void read_selected_files();
void view_command();
void play_command();
void text_edit_command();
void hex_edit_command();
void run_command();
void shell_command();

// Archives
void list_archives();
void extract_archives();
void pack_selection();

// Tools
void compare_panels();
void export_selection_list();
// 0 done, 1 not enough memory, 2 picture file missing.
int run_blanker(const char* program_dir, int counting);
