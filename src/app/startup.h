// Start-up, shutdown and the fatal errors before the main loop.
#pragma once

#include <string>

extern std::string program_dir;

// Runs the whole program: start-up, main loop, shutdown. Returns the exit status.
int program_main();
void fatal_error(int code);
