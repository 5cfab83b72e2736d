// Opening a panel entry: entering directories and opening files by the action
// the FILETYPES table names for their extension.
#include "launch/open.h"

#include "screen/modal.h"
#include "config/config.h"
#include "config/settings.h"
#include "dos/exec.h"
#include "dos/fs.h"
#include "launch/programs.h"
#include "launch/reader.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// The zero-terminated text at pos of the table; pos moves past its 0 byte.
bool table_text(const TypeTable& t, size_t& pos, std::string& out)
{
    out.clear();
    while (pos < t.size() && t[pos] != 0) {
        if (t[pos] == 0xFF)
            return false;
        out += static_cast<char>(t[pos++]);
    }
    if (pos >= t.size())
        return false;
    pos++;
    return true;
}

void enter_directory_entry(int side, const std::string& name)
{
    Panel& p = panels[side];
    std::string target = p.path;
    if (name == "..")
        path_up(target);
    else
        path_append(target, name);
    if (dos_chdir(target) == DOS_OK) {
        std::string now;
        if (!p.path.empty() && dos_getcwd(p.path[0], now) == DOS_OK)
            p.path = now;
    }
    fill_rect(side == 1 ? 2 : 337, 49, 292, 306, PANEL_PAPER);
    load_panel(side);
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    while ((mouse_buttons & 1) && !plat_close_requested()) {
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        wait_retrace();
        draw_pointer();
    }
}

// A file the host can execute counts as a program when it can really be
// started: a binary or a script that names its interpreter. (Files of
// media that mark everything executable stay documents.)
bool executable_file(const std::string& name)
{
    if (!dos_is_program(name) || dos_is_batch(name))
        return false;
    int handle = -1;
    if (dos_open(name, DOS_READ, handle) != DOS_OK)
        return false;
    unsigned char head[4] = {};
    uint64_t done = 0;
    dos_read(handle, head, sizeof head, done);
    dos_close(handle);
    const bool elf = done == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    const bool script = done >= 2 && head[0] == '#' && head[1] == '!';
    return elf || script;
}

// Runs the entry as a program on the text screen and waits for a key after it.
void run_entry_program(const Panel& p, const std::string& name)
{
    std::string path = p.path;
    path_append(path, name);
    switch_to_text_screen();
    run_program(path, {name});
    mouse_setup(settings.xspeed, settings.yspeed);
    plat_console_write("\n\nPress any key...\n");
    wait_any_key();
    restore_screen();
}

// The listing actions: the packer's listing into the swap file, shown in the
// reader. False when the action is not one, or its packer is missing (the
// action is then a command line like any other).
bool list_archive(const std::string& action, const std::string& name)
{
    struct Listing {
        const char* keyword;
        const std::string& packer;
        const char* switches;
    } const listings[] = {
        {"LIST_ZIP", settings.PKUNZIP, ">c:\\vizar.tmp -vb "},
        {"LIST_ARJ", settings.P_ARJ, " >c:\\vizar.tmp l "},
        {"LIST_RAR", settings.P_RAR, " >c:\\vizar.tmp l "},
        {"LIST_LHA", settings.P_LHA, " >c:\\vizar.tmp l "},
    };
    for (const Listing& l : listings) {
        if (prefix_matches(action, l.keyword, 8) != 0)
            continue;
        if (!program_found(l.packer))
            return false;
        dos_discard("c:\\vizar.tmp");
        // A packer path with blanks stays one word.
        const std::string packer =
            l.packer.find(' ') == std::string::npos ? l.packer : "\"" + l.packer + "\"";
        run_command_line(packer + l.switches + name);
        if (view_file("c:\\vizar.tmp") == 4)
            quit_requested = 1;
        return true;
    }
    return false;
}

// A handler command line: its program must exist, then the file; the
// command runs on the text screen, with a key wait after it when it asks.
void run_handler(const std::string& action, const std::string& ext, const std::string& name,
                 bool with_file)
{
    const std::string program = with_file ? action : handler_program(action);
    if (!program_found(program)) {
        status_show(("Defined helper for ." + ext + " not found!").c_str());
        return;
    }
    HandlerCommand h;
    if (with_file) {
        // An editor named by its keyword gets the file, as the editor
        // buttons give it.
        h.command.words = {action, name};
    } else if (build_handler_command(action, name, h) != 0) {
        status_show(("Defined helper for ." + ext + " not found!").c_str());
        return;
    }
    if (!file_exists(name.c_str())) {
        status_show("Undefined error!? Drive not ready?");
        return;
    }
    switch_to_text_screen();
    run_parsed_command(h.command);
    if (h.pause) {
        plat_console_write("Press any key.\n");
        wait_any_key();
    }
    switch_back_to_graphics();
}

}  // namespace

bool find_file_type(const std::string& extension, std::string& action)
{
    const TypeTable& t = settings.FileTypeTable;
    size_t pos = 1;
    std::string ext;
    while (pos < t.size() && t[pos] != 0xFF) {
        if (!table_text(t, pos, ext) || !table_text(t, pos, action))
            return false;
        if (ext.size() == extension.size() && prefix_matches(ext, extension, ext.size()) == 0)
            return true;
    }
    return false;
}

void open_panel_entry(int side, int row)
{
    hide_pointer();
    Panel& p = panels[side];
    const int64_t index = static_cast<int64_t>(p.first_visible) + row;
    if (index < 0 || index >= static_cast<int64_t>(p.entries.size()))
        return;
    const DirEntry& e = p.entries[index];
    const char kind = e.text[0];
    if (kind == ' ')
        return;
    const std::string name = entry_name(e);
    const bool parent = kind == 'C' && e.text[ENTRY_NAME + 1] == '.';
    if (parent || kind == 'D' || kind == 'd') {
        enter_directory_entry(side, parent ? std::string("..") : name);
        return;
    }

    const bool file = kind == 'F' || kind == 'f';
    const size_t dot = name.find('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // Programs: exe, com and bat by name. For any other file a type the
    // table lists decides, so a script kept to be read is never run; the
    // host's execute bit counts only where the table says nothing.
    if (ext == "exe" || ext == "com" || ext == "bat") {
        run_entry_program(p, name);
        return;
    }
    std::string action;
    const bool typed = file && dot != std::string::npos && find_file_type(ext, action);
    if (!typed && file && executable_file(name)) {
        run_entry_program(p, name);
        return;
    }
    if (dot == std::string::npos || !file)
        return;
    if (!typed) {
        status_show(("No filetype defined for " + ext + ".").c_str());
        return;
    }
    if (prefix_matches(action, "READ", 4) == 0 && file_exists(name)) {
        // The close box inside the reader ends the program.
        if (view_file(name.c_str()) == 4)
            quit_requested = 1;
        return;
    }
    bool with_file = false;
    if (prefix_matches(action, "TEXT_EDIT", 9) == 0) {
        action = settings.TEXT_EDIT;
        with_file = true;
    } else if (prefix_matches(action, "HEX_EDIT", 8) == 0) {
        action = settings.HEX_EDIT;
        with_file = true;
    } else if (list_archive(action, name)) {
        return;
    }
    run_handler(action, ext, name, with_file);
}

void wait_any_key()
{
    if (read_char() == 0)
        read_char();
}

void switch_to_text_screen()
{
    save_screen();
    plat_set_mode(0x03);
    mouse_restore();
}

void switch_back_to_graphics()
{
    mouse_setup(settings.xspeed, settings.yspeed);
    restore_screen();
}
