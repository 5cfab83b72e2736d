#include "app/startup.h"

std::string program_dir;

int program_main() { return 0; }
void fatal_error(int) {}
