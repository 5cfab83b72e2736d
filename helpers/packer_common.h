// What the packer adapters share: starting the real tool directly (never
// through a shell), extraction through a staging folder that is merged into
// the target only when the tool succeeded, and the translation of list files
// from DOS names to host names.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Each adapter names itself for its messages ("qmunzip") and has its own
// main part; main() runs it and finishes with finish().
extern const char* adapter_name;
int adapter_main(int argc, char** argv);

// Prints "NAME: text" and a line feed on standard output (the console, or
// the listing file when standard output is redirected).
void say(const std::string& text);

// Runs argv[0] looked up on PATH (never through a shell) with the arguments, waits for it and
// returns its exit status (128 + signal when it was killed), or -1 when it
// could not be started (the reason is printed). dir: working directory of the
// tool ("" = ours). stdin_null: the tool reads /dev/null instead of our input.
// errors_to_output: the tool's standard error goes where its output goes.
// output: the tool's standard output is collected there instead.
// confined: the kernel lets the tool write only beneath the folders in
// writable (and to /dev/null and the terminal), where it offers that.
struct ToolRun {
    std::string dir;
    bool stdin_null = false;
    bool errors_to_output = false;
    std::string* output = nullptr;
    bool confined = false;
    std::vector<std::string> writable;
};
int run_tool(const std::vector<std::string>& argv, const ToolRun& how = {});

// The adapter's exit: after a failure on a terminal the user gets to read
// the messages before the file manager takes the screen back. Returns status.
int finish(int status);

// The full path of an executable called name on PATH; "" when there is none.
std::string find_on_path(const std::string& name);

// An operand as the tools must see it: a name starting with '-' gets "./"
// in front, so that no tool takes it for a switch.
std::string operand(const std::string& path);
// path made absolute against the working directory (unchanged when absolute).
std::string absolute_path(const std::string& path);
// The path without trailing '/' or '\' (a lone "/" stays).
std::string without_trailing_separators(std::string path);

// Creates the folder and the folders above it that are missing. 0, or -1 with
// the reason printed.
int make_folders(const std::string& path);

// Extraction into target (created when missing) through a fresh staging
// folder inside it: extract(stage) runs the tool into the empty stage and
// returns its exit status; when succeeded(status) is true every entry of the
// stage is moved into the target without following any link: new names by
// rename, folders merged, files (and links) replacing the old ones only when
// overwrite is true. A folder in the way of a file, a file or link in the way
// of a folder, and (without overwrite) an existing name are left as they were
// and reported. When succeeded(status) is false nothing is moved and the
// target keeps exactly what it had. The stage is removed in every case.
// Returns 0 when everything was placed, 1 when something was left out or the
// tool failed, 2 when the target or the stage could not be made.
int extract_staged(const std::string& target, bool overwrite,
                   const std::function<int(const std::string& stage)>& extract,
                   const std::function<bool(int status)>& succeeded);

// Reads a list file written by the file manager (one relative DOS path per
// line: 8.3 or long names, '\' or '/' between them, any letter case) and
// writes the host paths of its lines, relative to dir, one per line, to a
// fresh temporary file whose name it returns in host_list. Lines naming
// nothing are reported and left out. 0, or -1 with the reason printed.
int translate_list(const std::string& list, const std::string& dir, std::string& host_list);
// Appends operands[1..] (the names after the archive) to a packer's
// arguments. An operand starting with `marker` names a list file: its
// translated host copy goes in its place, and the copy's path into `lists`
// for removal once the packer is done. 0, or 2 when a list could not be read.
int append_operands(std::vector<std::string>& args, const std::vector<std::string>& operands,
                    char marker, std::vector<std::string>& lists);
// The host path (relative to dir) of one relative DOS path; "" when a part of
// it names nothing. A part matches a host name exactly, else an 8.3 name of
// that folder, else a host name without regard to case.
std::string resolve_dos_relative(const std::string& dir, const std::string& dos_path);
