// Starting the configured programs: finding them, running one with an
// argument vector, running a command line through the program's own
// command interpreter. Both wait for the program to end.
#pragma once

#include <string>
#include <vector>

// True when a configured program can be started: a DOS or host path that
// names a file, or a bare name found in the program directory or on PATH.
bool program_found(const std::string& path);

// Runs the program with the argument vector (args[0] is argument zero) and
// waits; its exit code, or -1 when it could not be started.
int run_program(const std::string& program, const std::vector<std::string>& args);

// Runs a command line (words, double quotes, redirections) and waits; -1
// when its program could not be started.
int run_command_line(const std::string& line);
