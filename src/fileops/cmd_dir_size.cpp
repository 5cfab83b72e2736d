// Directory size: the total of each selected directory's tree into its size
// field, and the total of a whole drive.
#include "fileops/dir_size.h"

#include "fileops/commands.h"
#include "screen/modal.h"
#include "dos/drive_table.h"
#include "fileops/common.h"
#include "fileops/walk.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// Escape is checked first. Otherwise the mouse is read into the shared mouse_x, mouse_y and
// mouse_buttons, and the button bit with value 2 also counts as a request to stop.
bool stop_requested()
{
    if (escape_pressed())
        return true;
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    return (mouse_buttons & 2) != 0;
}

}  // namespace

// Takes each panel entry of kind 'd' in turn and adds up the sizes of the files beneath it. Each
// total is stored with set_entry_size and the panel is redrawn before the next entry. The loop
// ends at the first walk error or stop, and directories finished before that keep their new sizes.
void cmd_dir_size()
{
    hide_pointer();
    press_grid_button(512, 384, 128);
    pointer_pass();
    hide_pointer();

    Panel& p = active();
    status_clear();
    status_at(420, "Press <ESC> to abort");
    // The panel's drive and directory become current before any walk starts.
    change_drive(path_drive(p.path));
    dos_chdir(p.path);

    int64_t scanned = 0;
    bool met = false, error = false, stopped = false;
    // met records that at least one directory was seen, which chooses the usage message below;
    // error and stopped end the loop before the next entry.
    for (int i = 0; i < p.entry_count && !error && !stopped; i++) {
        if (entry_kind(p.entries[i]) != 'd')
            continue;
        met = true;
        const std::string dir = dos_join(p.path, path_name(entry_name(p.entries[i])));
        uint64_t bytes = 0;
        status_at(23, "Scanning directory: ");
        DosEntry self;
        // A link is looked at before walking: it shows size 0 and its target's tree is not walked.
        // If the stat fails, the walk goes ahead as usual.
        if (dos_stat(dir, self) == 0 && self.is_symlink) {
            set_entry_size(p, i, 0);   // a link to a directory is not followed
            redraw_active_panel();
            continue;
        }
        PacedStatus status;
        WalkSteps steps;
        steps.detail = WalkDetail::sizes;   // sizes, no hidden/system/archive bits
        // The captured stopped flag also ends the outer loop, so a stop during one directory
        // leaves that directory's size as it was.
        steps.before_entry = [&](const WalkDir&) {
            status.draw_when_due();
            if (!stop_requested())
                return WalkStep::go_on;
            stopped = true;
            return WalkStep::stop;
        };
        steps.subdir = [&](const WalkDir&, const WalkEntry& f) {
            status.at(183, f.name + "           ");
            return WalkStep::go_on;
        };
        steps.file = [&](const WalkDir&, const WalkEntry& f) {
            // Entries with the directory attribute add nothing and are not counted. scanned runs
            // on across all the directories, while bytes starts again at 0 for each one.
            if ((f.attr & DOS_ATTR_DIRECTORY) == 0) {
                bytes += f.size;
                scanned++;
            }
            return WalkStep::go_on;
        };
        const WalkResult r = walk_tree(dir, WalkKind::counting, steps);
        status.flush();
        // A stop breaks without storing a size. Any result other than done is treated as an error,
        // and the final message reports it.
        if (r == WalkResult::stopped)
            break;
        if (r != WalkResult::done) {
            error = true;
            break;
        }
        set_entry_size(p, i, bytes);
        redraw_active_panel();
    }

    status_clear();
    if (!met)
        status_at(23, "Dir Size usage: Select at least one directory.");
    else if (error)
        status_at(23, "System error: Unexpected end of dir!!!");
    else
        status_at(23, "Status: Scanned " + std::to_string(scanned) + " files.");

    status_timer = 0;
    wait_release();
    pointer_pass();
    hide_pointer();
    restore_from_main(512, 384, 128, 18);
}

// Walks the active panel's whole drive from its root. Each file's size goes into file_bytes, and
// any allocated space beyond that size goes into slack_bytes. Escape stops the walk, and the
// totals gathered up to then are returned.
DriveUsage drive_usage()
{
    // The first two characters of the path are taken as the drive prefix, so 'C:\GAMES' gives the
    // root 'C:\'.
    std::string root = active().path.substr(0, 2) + "\\";
    change_drive(path_drive(root));
    DriveUsage usage;
    WalkSteps steps;
    steps.detail = WalkDetail::sizes;   // the walk's own look at each entry
    steps.opened = [&](const WalkDir& d) {
        // Only the first opening of the top level sets own_file_system; a reopened root is not
        // asked again.
        if (d.level == 0 && !d.reopened)
            usage.own_file_system = dos_dir_is_fs_root(*d.dir);
        return WalkStep::go_on;
    };
    steps.before_entry = [&](const WalkDir&) { return escape_pressed() ? WalkStep::stop : WalkStep::go_on; };
    steps.file = [&](const WalkDir&, const WalkEntry& f) {
        // A link is what it is here: its own few bytes, wherever it points.
        const uint64_t size = f.is_symlink ? f.st.own_size : f.size;
        usage.file_bytes += static_cast<int64_t>(size);
        // Slack is added only when the allocation exceeds the size. A 1000-byte file in 4096
        // allocated bytes adds 3096, and a smaller allocation adds nothing instead of wrapping as
        // an unsigned value.
        if (f.st.allocated > size)
            usage.slack_bytes += static_cast<int64_t>(f.st.allocated - size);
        return WalkStep::go_on;
    };
    const WalkResult r = walk_tree(root, WalkKind::drive_root, steps);
    // On an open or entry failure the gathered totals are dropped. Both byte counts come back as 0
    // with the last field true, while own_file_system is kept.
    if (r == WalkResult::open_failed || r == WalkResult::entry_failed) {
        status_at(23, "System error: Unexpected end of dir!!!");
        return DriveUsage{0, 0, usage.own_file_system, true};
    }
    return usage;
}
