// Starting the configured programs: finding them, running one with an
// argument vector, running a command line through the program's own
// command interpreter. All of them wait for the program to end.
#pragma once

#include <string>
#include <vector>

#include "dos/exec.h"

// True when a configured program can be started: a DOS or host path that
// names a program or batch file, or a bare name found in the program
// directory or on PATH (without regard to case).
bool program_found(const std::string& path);

// Runs the program with the argument vector (args[0] is argument zero; the
// others that name files are given as host paths) and waits; its exit
// status, or -1 when it could not be started.
int run_program(const std::string& program, const std::vector<std::string>& args);

// Runs a command line (words, double quotes, redirections) through our own
// interpreter and waits; -1 when its program could not be started.
int run_command_line(const std::string& line);

// The same two for the drive tools, whose arguments name drives and labels
// ("A:", "C:WORK"), never files: the words reach the program as typed.
int run_tool(const std::string& program, const std::vector<std::string>& args);
int run_tool_command_line(const std::string& line);

// A handler command line of the file-type table made into the command it
// runs: "!p" and the one character after it are dropped (and ask for a
// pause), the rest is split into words as the interpreter splits a line, and
// "!f" inside any word stands for `name`. The name never changes how the
// line is split, so a name can only ever be an argument.
struct HandlerCommand {
    DosCommand command;
    bool pause = false;
};
// 0, or -1 when the action has no program word (or a redirection without a file).
int build_handler_command(const std::string& action, const std::string& name, HandlerCommand& out);
// The program of a handler action: the text up to its first blank.
std::string handler_program(const std::string& action);

// Runs a command split into words as run_command_line runs a line.
int run_parsed_command(const DosCommand& c);
