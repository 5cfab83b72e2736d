// Stand-ins for the file commands until they land. Remove each one as its
// real procedure arrives.
#include "app/commands.h"

void cmd_copy() {}
void cmd_copy_as() {}
void cmd_move() {}
void cmd_delete() {}
void cmd_rename() {}
void cmd_make_dir() {}
void cmd_dir_size() {}
void attributes_command() {}
void search_files() {}
