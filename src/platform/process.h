// External programs on the host: started directly from an argument vector
// (never through a shell), on the console's terminal, and waited for.
#pragma once

#include <string>
#include <vector>

struct PlatProcess {
    std::vector<std::string> argv;  // argv[0]: host path of the program file
    std::string input;              // host path for standard input ("" = the terminal)
    std::string output;             // host path for standard output ("" = the terminal)
    bool append = false;            // output is appended to instead of replaced
    // Files already open for standard input and output; they take the place
    // of the paths above and stay the caller's to close (-1 = none).
    int input_fd = -1;
    int output_fd = -1;
    std::string directory;          // working directory ("" = ours)
};

// Runs the program and waits for it. While it runs, its terminal is the
// console: its output shows there and keys typed go to it. Returns its exit
// status (128 + the signal when a signal ended it), or -1 when it could not
// be started (no such file, not executable, a redirection that cannot be
// opened). An output file is never written through a symbolic link.
int plat_run_process(const PlatProcess& p);
