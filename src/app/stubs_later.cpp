// Stand-ins for the commands of later work (drive information, format and
// relabel, external programs): they do nothing.
#include "app/commands.h"

void drive_info() {}
void relabel_dialog() {}
void format_dialog() {}
void view_command() {}
void play_command() {}
void text_edit_command() {}
void hex_edit_command() {}
void run_command() {}
void shell_command() {}
