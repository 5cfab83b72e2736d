// Start-up, shutdown and the fatal errors before the main loop.
#pragma once

#include "screen/modal.h"

// Runs the whole program: start-up, main loop, shutdown. Returns the exit status.
int program_main();
void fatal_error(int code);
