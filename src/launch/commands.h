// The launching and viewing commands of the main loop's buttons.
#pragma once

void read_selected_files();
void view_command();
void play_command();
void text_edit_command();
void hex_edit_command();
void run_command();
void shell_command();
