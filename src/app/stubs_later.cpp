// Stand-ins for the commands of later work (options, archives, tools): they
// do nothing.
#include "app/commands.h"

void options_menu() {}
void list_archives() {}
void extract_archives() {}
void pack_selection() {}
void compare_panels() {}
void export_selection_list() {}
int run_blanker(const char*, int) { return 0; }
