// The file commands of the main loop's buttons.
#pragma once

void cmd_copy();
void cmd_copy_as();
void cmd_move();
void cmd_delete();
void cmd_rename();
void cmd_make_dir();
void cmd_dir_size();
void attributes_command();
void search_files();
