// Running programs the DOS way on the host: a program named by a DOS path,
// a host path or a bare name, its arguments given as host paths where they
// name files, and our own small command interpreter for command lines and
// batch files. Nothing here ever hands a command line to a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A command line split into words, with its redirections as written.
struct DosCommand {
    std::vector<std::string> words;
    std::string input;          // after '<' ("" = none)
    std::string output;         // after '>' or '>>' ("" = none)
    bool append = false;        // '>>'
};

// Splits a command line: blanks and tabs separate words, double quotes group
// (and are removed; "" is an empty word), '>' '>>' '<' take the next word as
// their file, also when written without blanks (unzip>c:\vizar.tmp). Inside
// quotes every character is plain. 0, or -1 when a redirection has no file.
int dos_parse_command_line(std::string_view line, DosCommand& out);

// The host path of the program a first word names, "" when there is none:
// a host path or a DOS path as it resolves; a bare name (no '\', '/' or ':')
// in the folder of the program's own tools (beside it, or libexec/qmanager/
// when installed), then in each PATH directory, without
// regard to case, also with ".com", ".exe" or ".bat" added when it has no
// point. Only programs (dos_is_program) and batch files count. The current
// directory is not searched for bare names: pass a path to run a file there.
std::string dos_find_program(std::string_view name);
// The same, searching `program_dir` (a host directory) first.
std::string dos_find_program_in(std::string_view name, const std::string& program_dir);

// A regular file the host can execute (any name). Host or DOS path.
bool dos_is_program(std::string_view path);
// A regular file named *.bat (any case). Host or DOS path.
bool dos_is_batch(std::string_view path);

// What a program is given for one argument: the host path when the word is a
// DOS path (drive letter or '\') that resolves, or names an existing entry
// of the current directory by its long or 8.3 name; the word unchanged
// otherwise (options, host paths, text).
std::string dos_host_argument(std::string_view word);

// Runs the program `program` names (see dos_find_program) with the
// arguments after argument zero, translated by dos_host_argument, and waits.
// A batch file runs through the interpreter with %1..%9 set to the
// arguments. The exit status, or -1 when it could not be started.
int dos_run_program(std::string_view program, const std::vector<std::string>& args);

// Runs the program at a host path dos_find_program gave, with the arguments
// after argument zero exactly as given, and waits; a batch file runs
// through the interpreter. The redirections, when given, go as in
// dos_run_command_line. The exit status, or -1 when it could not be started.
int dos_run_found(const std::string& host, const std::vector<std::string>& args,
                  const DosCommand* redirect);

// Runs one command line through the interpreter and waits: the words as
// dos_parse_command_line splits them, the program found and the arguments
// translated as for dos_run_program. A redirection file is a DOS or host
// path resolved through the drive map like every write, and refused when
// the folder that really holds it lies outside every drive of the map (an
// output file also inside a read-only drive), whatever letter or link led
// there, when its name is a link or anything but a regular file, or when
// an output file is read-only; the program then does not run and the
// interpreter prints "File not found" (input) or "File creation error"
// (output). A few words are the interpreter's own: REM, ECHO OFF/ON, PAUSE;
// an empty line does nothing. Prints "Bad command or file name" for a
// program it cannot find. The exit status, or -1 when nothing could be
// started.
int dos_run_command_line(std::string_view line);

// Runs a batch file: each line through the interpreter, '@' in front and
// REM or "::" lines skipped, %0..%9 replaced by the file and `args`, %% by %.
// The status of the last command, or -1 when the file cannot be read.
int dos_run_batch(const std::string& host_path, const std::vector<std::string>& args);
