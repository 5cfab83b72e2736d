// The Delete command: selected files, and selected directories with their
// whole trees (a link is removed itself, never followed).
#include "fileops/commands.h"
#include "screen/modal.h"
#include "config/settings.h"
#include "dos/drive_table.h"
#include "fileops/common.h"
#include "fileops/tree_removal.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {


// The question before whole directories go; true when confirmed.
bool confirm_delete()
{
    // Saves the 220 by 69 area into work_buffer, then draws the frame, the two buttons and the
    // question picture over it.
    get_block(work_buffer, 210, 125, 220, 69);
    put_block(main_at(338, 213), 210, 125, 220, 69, SCREEN_W);
    fill_rect(214, 129, 212, 61, PAPER);
    put_block(main_at(559, 77), 217, 132, 69, 25, SCREEN_W);
    put_block(main_at(559, 131), 217, 161, 69, 25, SCREEN_W);
    put_block(BoxPicture + 98 * SCREEN_W + 286, 306, 140, 104, 40, SCREEN_W);

    // Only choice 1 confirms; a close request or Escape leaves confirmed false.
    bool confirmed = false;
    for (;;) {
        if (plat_close_requested())
            break;
        const int choice = ok_cancel_pass();
        if (choice >= 0) {
            confirmed = choice == 1;
            break;
        }
        if (key_waiting() && read_char() == 27)
            break;
    }
    // The saved area goes back only after the button is released.
    wait_release();
    hide_pointer();
    put_block(work_buffer, 210, 125, 220, 69, 220);
    pointer_pass();
    return confirmed;
}

// NOT_READY means the panel's drive could not be made current; LISTING_FAILED also covers a panel
// directory that would not open.
enum Outcome { OK, ABORTED, LISTING_FAILED, NOT_READY };

// delete_failed ends the loop but leaves outcome at OK.
struct DeleteRun {
    int64_t dirs = 0, files = 0;
    Outcome outcome = OK;
    bool delete_failed = false;
};

// remove_tree's counts are added even when it stops partway, and escape_pressed is its abort test.
void delete_tree(DeleteRun& run, const std::string& dir)
{
    TreeRemoval removal;
    remove_tree(dir, removal, escape_pressed);
    run.dirs += removal.dirs;
    run.files += removal.files;
    // One message: with removals in flight a file may fail while Escape or
    // a listing's failure ends the walk; the file that stayed is told.
    if (removal.failed)
        run.delete_failed = true;
    else if (removal.aborted)
        run.outcome = ABORTED;
    else if (removal.listing_failed)
        run.outcome = LISTING_FAILED;
}

// At most one message appears, because the loop stops as soon as either delete_failed or a non-OK
// outcome is set. Drives A and B get the disk wording.
void show_outcome(const DeleteRun& run, char drive)
{
    status_clear();
    if (run.delete_failed) {
        if (drive == 'A' || drive == 'B')
            status_at(23, std::string("Error: Disk in drive ") + drive + " is write protected.");
        else
            status_at(23, "Error: Can't delete file. File is locked/in use? Read-only drive?");
    }
    if (run.outcome == ABORTED) {
        status_at(23, "Aborted by user.");
        reload_other_panel();
    } else if (run.outcome == LISTING_FAILED) {
        status_at(23, "System error: Unexpected end of dir! Not FAT system?");
    } else if (run.outcome == NOT_READY) {
        if (drive == 'A' || drive == 'B')
            status_at(23, "Error: Drive not ready! Check disk and try again.");
        else
            status_at(23, "Error: Drive not ready! Check drive and try again.");
    } else if (!run.delete_failed) {
        status_at(23, "Status: Deleted " + std::to_string(run.dirs) + " dirs and " +
                          std::to_string(run.files) + " files.");
    }
}

}  // namespace

void cmd_delete()
{
    press_grid_button(256, 422);
    pointer_pass();
    hide_pointer();

    Panel& p = active();
    const std::string path = p.path;
    const char drive = path_drive(path);
    DeleteRun run;

    // When the drive cannot be made current nothing is deleted, but the reload and the outcome
    // message below still run.
    if (change_drive(drive) != 0) {
        run.outcome = NOT_READY;
    } else {
        dos_chdir(path);
        // The question is asked only when a directory entry is present and ask_delete is 1.
        bool has_dir = false;
        for (int i = 0; i < p.entry_count; i++)
            if (entry_kind(p.entries[i]) == 'd')
                has_dir = true;
        if (settings.ask_delete == 1 && has_dir && !confirm_delete()) {
            // When cancelled, the button is restored with no reload and no status change.
            wait_release();
            hide_pointer();
            restore_from_main(256, 422, 127, 18);
            return;
        }
        status_clear();
        status_at(420, "Press <ESC> to abort");
        DosDir panel_dir;
        // Deletions go through panel_dir, so a failed open leaves LISTING_FAILED set and the loop
        // deletes nothing.
        if (dos_dir_open(path, panel_dir, true) != 0)
            run.outcome = LISTING_FAILED;
        // The loop stops at the first failure, abort or listing failure; entries already removed
        // stay removed.
        for (int i = 0; i < p.entry_count && run.outcome == OK && !run.delete_failed; i++) {
            const char kind = entry_kind(p.entries[i]);
            if (kind != 'd' && kind != 'f')
                continue;
            const std::string name = entry_name(p.entries[i]);
            if (escape_pressed()) {
                run.outcome = ABORTED;
                break;
            }
            const std::string entry = dos_join(path, path_name(name));
            // host_name names the entry inside panel_dir; for a file, an empty one counts as a
            // failed delete.
            const std::string host_name = entry_host_name(path, name);
            if (kind == 'd') {
                DosStat self;
                if (!host_name.empty() && dos_stat_at(panel_dir, host_name, self) == 0 &&
                    self.kind == DosKind::link) {
                    // A link to a directory goes itself; what it points to stays.
                    if (dos_unlink_at(panel_dir, host_name) != 0)
                        run.delete_failed = true;
                    else
                        run.dirs++;
                    continue;
                }
                // A real directory is removed by its full path, together with its whole tree.
                delete_tree(run, entry);
            } else {
                status_at(23, "Deleting file:                  ");
                status_at(143, name + "           ");
                // A read-only file goes as any other (DOS clears R first).
                if (host_name.empty() || dos_unlink_at(panel_dir, host_name) != 0) {
                    run.delete_failed = true;
                    break;
                }
                run.files++;
                status_clear();
                status_at(420, "Press <ESC> to abort");
            }
        }
    }

    change_drive(drive);
    reload_active_panel();
    // The other panel is reloaded when its path starts with this one, for example C:\WORK\OLD
    // under C:\WORK, since its contents may be gone.
    if (other().path.compare(0, path.size(), path) == 0)
        reload_other_panel();
    show_outcome(run, drive);
    status_timer = 0;
    wait_release();
    hide_pointer();
    restore_from_main(256, 422, 127, 18);
}
