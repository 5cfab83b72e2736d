// Opening a panel entry: entering directories and opening files by the action
// the FILETYPES table names for their extension.
#include "launch/open.h"

#include "screen/modal.h"
#include "config/config.h"
#include "config/settings.h"
#include "dos/fs.h"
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

    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return;
    const std::string ext = name.substr(dot + 1);
    // Programs (exe, com, bat) are run by the launching commands.
    if (ext == "exe" || ext == "com" || ext == "bat")
        return;
    if (kind != 'F' && kind != 'f')
        return;

    std::string action;
    if (!find_file_type(ext, action)) {
        status_show(("No filetype defined for " + ext + ".").c_str());
        return;
    }
    if (prefix_matches(action, "READ", 4) == 0 && file_exists(name)) {
        // The close box inside the reader ends the program.
        if (view_file(name.c_str()) == 4)
            quit_requested = 1;
        return;
    }
    // Editors, listings and handler command lines are started by the
    // launching commands.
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
