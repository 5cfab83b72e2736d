// Stand-in until the drive layer lands: every directory can be entered and
// the program starts at the root of C:.
#include "app/dirs.h"

int enter_directory(const std::string&) { return 0; }
void select_drive(char) {}
char current_drive_letter() { return 'C'; }
std::string start_directory() { return "C:\\"; }
