// What the command benchmarks share: the program started on a headless
// screen with blank pictures, script lines for the dialogs, a timer and the
// standard tools started without a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The program as it runs after start: headless, long names on, no delete
// question, listings allocated, the graphics mode set.
void start_program();

// Lines the next dialog reads (the script then waits, so a command that
// reads no more keys is not cut short).
void script(const std::string& text);

// Wall time of work_to_time in seconds; the disks' dirty data is written
// out before the clock starts, so no run pays for the one before.
double seconds(const std::function<void()>& work_to_time);

// Runs a tool looked up on PATH with its output thrown away, waits for it
// and gives its wait status (-1 when it could not start).
int run_tool(std::vector<std::string> args);
