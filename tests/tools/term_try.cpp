// Manual trial of the console's terminal: opens the window (or the headless
// front end), shows the text console and runs one program on it the way the
// launching commands do, then waits for a key.
//
// Build:  cmake --build build --target term_try
// Run:    xvfb-run -s "-screen 0 1280x1024x24" build/tests/term_try [platform options] -- nano notes.txt
//         build/tests/term_try [platform options] -c "unzip>c:\vizar.tmp -l a.zip"
// Platform options as qmanager takes them (--headless --script FILE, --drive ...).
// Prints the program's result on standard error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/exec.h"
#include "platform/platform.h"
#include "screen/screen.h"

int main(int argc, char** argv)
{
    int split = 1;
    while (split < argc && std::strcmp(argv[split], "--") != 0 && std::strcmp(argv[split], "-c") != 0)
        ++split;
    if (split + 1 >= argc) {
        std::fprintf(stderr, "usage: term_try [options] -- PROGRAM [ARGS...] | -c \"COMMAND LINE\"\n");
        return 2;
    }
    if (plat_parse_options(split, argv) != 0)
        return 2;
    screen_connect_platform();
    if (plat_init() != 0)
        return 1;
    std::string errors;
    dos_init(plat_program_dir(), &errors);
    plat_set_mode(0x03);
    plat_console_write("Type EXIT to return.\n\n");
    int result;
    if (std::strcmp(argv[split], "-c") == 0)
        result = dos_run_command_line(argv[split + 1]);
    else
        result = dos_run_program(argv[split + 1], std::vector<std::string>(argv + split + 2, argv + argc));
    plat_console_write("Press any key...\n");
    plat_key_wait();
    plat_shutdown();
    std::fprintf(stderr, "result %d\n", result);
    return 0;
}
