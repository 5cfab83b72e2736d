// The Rename command: a name entry box for each selected entry in turn.
#include <cstring>

#include "fileops/commands.h"
#include "screen/modal.h"
#include "config/settings.h"
#include "fileops/common.h"
#include "dos/fs.h"
#include "fileops/name_entry.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// Renames old_name to new_name in the panel's directory; false when it fails.
bool rename_entry(const std::string& dir, const std::string& old_name, const std::string& new_name,
                  bool long_mode)
{
    // The new name must pass name_is_plain, or nothing is renamed.
    if (!name_is_plain(new_name))
        return false;
    if (long_mode) {
        // Host paths: a long name may hold characters a DOS path cannot.
        std::string dir_host = host_path(dir);
        if (dir_host.empty())
            return false;
        return lfn_rename(host_join(dir_host, old_name).c_str(),
                          host_join(dir_host, new_name).c_str()) == 0;
    }
    // In DOS mode old_name goes through path_name before it is joined, while new_name is joined as
    // typed.
    return dos_rename(dos_join(dir, path_name(old_name)), dos_join(dir, new_name)) == 0;
}

// The message is chosen by drive first: A or B get the write-protect hint. In long mode the
// message is a short one; otherwise both names are shown, with a trailing period only when
// active_panel is 1.
void show_failure(const std::string& old_name, const std::string& new_name, bool long_mode)
{
    const char drive = path_drive(active().path);
    if (drive == 'A' || drive == 'B')
        status_at(23, "Error: Can't rename! Write protected disk?");
    else if (long_mode)
        status_at(23, "Error: Can't rename!");
    else if (active_panel == 1)
        status_at(23, "Error: Can't rename " + old_name + " to " + new_name + ".");
    else
        status_at(23, "Error: Can't rename " + old_name + " to " + new_name);
}

}  // namespace

// Offers a name box for every entry of kind 'd' or 'f', one at a time, and settles each answer
// before the next box opens. Both panels are reloaded at the end.
void cmd_rename()
{
    press_grid_button(256, 403);
    get_block(work_buffer, 210, 125, 220, 69);
    pointer_pass();
    hide_pointer();

    const bool long_mode = settings.win_long_names == 1;
    Panel& p = active();
    for (int i = 0; i < p.entry_count; i++) {
        const char kind = entry_kind(p.entries[i]);
        if (kind != 'd' && kind != 'f')
            continue;
        std::string old_name = entry_name(p.entries[i]);
        // In long mode the found long name replaces the listed name, so the box starts from it and
        // the rename uses it. The find handle is closed at once.
        if (long_mode) {
            std::string long_name, short_name;
            if (lfn_find_names(dos_join(p.path, path_name(old_name)), long_name, short_name) > 0) {
                lfn_find_close(1);
                old_name = long_name;
            }
        }
        std::string new_name = old_name;
        const int answer = name_entry_box(new_name, NAME_FOR_RENAME);
        bool renamed = false;
        if (answer == NAME_ACCEPTED) {
            status_timer = 0;
            renamed = rename_entry(p.path, old_name, new_name, long_mode);
            if (!renamed)
                show_failure(old_name, new_name, long_mode);
        }
        wait_release();
        hide_pointer();
        put_block(work_buffer, 210, 125, 220, 69, 220);
        // The listed row is patched in place only in DOS mode. The kind letter becomes upper case,
        // and the name field is blanked and filled with at most 12 characters of the new name, so
        // a 14-character name is cut to 12.
        if (renamed && !long_mode) {
            DirEntry& e = p.entries[i];
            e.text[ENTRY_KIND] = kind == 'd' ? 'D' : 'F';
            memset(e.text + ENTRY_NAME, ' ', 12);
            memcpy(e.text + ENTRY_NAME, new_name.data(), std::min<size_t>(new_name.size(), 12));
            redraw_active_panel();
        }
    }

    wait_release();
    hide_pointer();
    restore_from_main(256, 403, 127, 18);
    pointer_pass();
    hide_pointer();
    reload_active_panel();
    reload_other_panel();
}
