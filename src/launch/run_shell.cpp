// Run (a typed command line, split at each blank) and Shell (the user's
// command interpreter), both on the text screen.
#include <string>
#include <vector>

#include "config/settings.h"
#include "launch/commands.h"
#include "launch/line_entry.h"
#include "launch/open.h"
#include "launch/programs.h"
#include "launch/run_shell.h"
#include "panels/panel.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

// Starts with one empty word and opens a new one at each blank, so an empty line gives one empty
// word and "a  b" gives "a", "", "b".
std::vector<std::string> run_words(const std::string& line)
{
    std::vector<std::string> words(1);
    for (char c : line) {
        if (c == ' ')
            words.emplace_back();
        else
            words.back() += c;
    }
    return words;
}

void shell_command()
{
    press_grid_button(512, 441, 128);
    wait_release();
    // Starts as true so that a shell that is not found shows the same error as one that fails to
    // run.
    bool failed = true;
    if (program_found(settings.SHELL)) {
        save_screen();
        plat_set_mode(0x03);
        plat_console_write("Type EXIT to return.\n\n");
        mouse_restore();
        // A result of -1 counts as failure. The shell gets its own path as its only argument.
        failed = run_program(settings.SHELL, {settings.SHELL}) == -1;
        // The configured mouse speeds are applied again once the shell has returned.
        mouse_setup(settings.xspeed, settings.yspeed);
        restore_screen();
        // Runs only when the shell was found, even if it failed.
        reload_both_panels();           // what was made in the shell shows at once
    }
    hide_pointer();
    if (failed)
        status_show("Error: Can't run specified dos interpreter! Edit options.");
    put_sprite(main_at(512, 441), 512, 441, 128, 18);
    status_timer = 0;
}

void run_command()
{
    press_grid_button(512, 422, 128);
    wait_release();
    hide_pointer();
    std::string line;
    const bool ok = line_entry_box(RUN_TITLE, line, COMMAND_LINE_MAX);
    bool failed = false;
    if (ok && !line.empty()) {
        const std::vector<std::string> words = run_words(line);
        save_screen();
        plat_set_mode(0x03);
        mouse_restore();
        // The first word names the program, and the whole list, that word included, is its
        // argument list. A line that starts with a blank gives an empty program name.
        failed = run_program(words[0], words) == -1;
        mouse_setup(settings.xspeed, settings.yspeed);
        plat_console_write("Press any key...\n");
        wait_any_key();
        restore_screen();
    }
    close_line_entry_box();
    // The panels are reloaded only when a program actually ran and did not fail. An empty or
    // cancelled line leaves `failed` false, so no error shows.
    if (ok && !line.empty() && !failed)
        reload_both_panels();           // the box is gone: the rows under it are drawn anew
    if (failed)
        status_show("Error: Can't run specified program!");
    put_sprite(main_at(512, 422), 512, 422, 128, 18);
    status_timer = 0;
}
