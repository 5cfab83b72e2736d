// The Make directory command.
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

// Makes the named directory in the panel's directory; false when it fails.
static bool make_directory(const std::string& panel_path, const std::string& name)
{
    // A name that fails name_is_plain is refused before the file system is touched.
    if (!name_is_plain(name))
        return false;
    // With long names on, the directory is made under the host path, and an empty host path counts
    // as failure. Otherwise the DOS path is used.
    if (settings.win_long_names == 1) {
        std::string dir_host = host_path(panel_path);
        return !dir_host.empty() && lfn_mkdir(host_join(dir_host, name).c_str()) == 0;
    }
    return dos_mkdir(dos_join(panel_path, name)) == 0;
}

void cmd_make_dir()
{
    press_grid_button(256, 460);
    get_block(work_buffer, 210, 125, 220, 69);

    Panel& p = active();
    std::string name;
    // The error shows only when the box was accepted and making the directory failed. Drives A and
    // B get the write-protect hint.
    if (name_entry_box(name, NAME_FOR_MAKE_DIR) == NAME_ACCEPTED && !make_directory(p.path, name)) {
        const char drive = path_drive(p.path);
        if (drive == 'A' || drive == 'B')
            status_at(23, "Error: Can't make directory! Write protected disk?");
        else
            status_at(23, "Error: Can't make directory!");
    }

    wait_release();
    hide_pointer();
    put_block(work_buffer, 210, 125, 220, 69, 220);
    restore_from_main(305, 97, 30, 20);
    restore_from_main(256, 460, 127, 18);
    pointer_pass();
    hide_pointer();

    // The other panel is reloaded only when it shows the same directory, so the new directory
    // appears there as well.
    reload_active_panel();
    if (p.path == other().path)
        reload_other_panel();
    status_timer = 0;
}
