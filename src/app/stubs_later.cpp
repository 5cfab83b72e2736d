// Stand-ins for the commands of later work (drive information, format and
// relabel, options, external programs, archives, tools): they do nothing.
#include "app/commands.h"

void options_menu() {}
void view_command() {}
void play_command() {}
void text_edit_command() {}
void hex_edit_command() {}
void run_command() {}
void shell_command() {}
void list_archives() {}
void extract_archives() {}
void pack_selection() {}
void compare_panels() {}
void export_selection_list() {}
int run_blanker(const char*, int) { return 0; }
