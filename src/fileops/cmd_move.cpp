// The Move command: on one drive each file is renamed into the target
// directory; across drives it is copied and the source deleted once the copy
// is complete. Directories are made in the target, emptied and removed.
#include <vector>

#include "fileops/commands.h"
#include "screen/modal.h"
#include "config/settings.h"
#include "dos/drive_table.h"
#include "fileops/common.h"
#include "fileops/copy_engine.h"
#include "fileops/file_errors.h"
#include "dos/fs.h"
#include "fileops/walk.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

enum Outcome {
    OK, ABORTED, LISTING_FAILED, TARGET_NOT_READY, SOURCE_NOT_READY, ILLEGAL_MOVE, INTO_ITSELF
};

constexpr uint8_t KEPT_ATTRIBUTES = 0x27;

struct MoveRun {
    bool same_drive = false;
    bool long_mode = false;
    std::string source, target, saved;
    char source_drive = 0, target_drive = 0;
    int64_t dirs = 0, files = 0;
    uint64_t bytes = 0;
    Outcome outcome = OK;
    int last_result = COPY_OK;
    bool mkdir_failed = false;
    bool delete_failed = false;
    bool aborted_at_file = false;
    bool error_standing = false;
};

struct TargetDir {
    std::string dos, host;
    uint8_t attr = 0;
};

std::string host_base_name(const std::string& host)
{
    size_t slash = host.find_last_of('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

// Moves one entry (a file or a link) given by its host path into the target
// directory. The result is a copy-engine code; on one drive a failed rename
// is COPY_NO_TARGET (the entry stays where it is).
int move_one(MoveRun& run, const std::string& source_host, const std::string& name83,
             const std::string& target_host, uint64_t size, int progress_x)
{
    const std::string final_name = run.long_mode ? host_base_name(source_host) : name83;
    const std::string final_host = host_join(target_host, final_name);
    if (run.same_drive) {
        if (run.long_mode)
            return lfn_rename(source_host.c_str(), final_host.c_str()) == 0 ? COPY_OK
                                                                             : COPY_NO_TARGET;
        return dos_rename(source_host, final_host) == 0 ? COPY_OK : COPY_NO_TARGET;
    }
    return copy_host_file(source_host, target_host, final_name, run.target_drive, size,
                          progress_x);
}

// After a copy across drives with complete data: the source goes.
bool delete_source(const std::string& source_host)
{
    dos_set_attr(source_host, 0);
    return dos_unlink(source_host) == 0;
}

bool data_complete(int r)
{
    return r == COPY_OK || r == COPY_NAME_FAILED;
}

void move_tree(MoveRun& run, Panel& p, int index, const std::string& source_dir,
               const std::string& target_dir)
{
    std::vector<TargetDir> levels(WALK_MAX_LEVEL + 2);
    levels[1].dos = target_dir;
    uint64_t tree_bytes = 0;
    std::string source_host;

    WalkSteps steps;
    steps.entering = [&](const WalkDir& d) {
        status_at(23, "Creating directory: " + last_component(levels[d.level].dos) +
                          "           ");
        if (escape_pressed()) {
            run.outcome = ABORTED;
            return WALK_STOP;
        }
        return WALK_GO_ON;
    };
    steps.opened = [&](const WalkDir& d) {
        TargetDir& t = levels[d.level];
        if (path_within(t.dos, d.path)) {
            run.outcome = INTO_ITSELF;
            return WALK_STOP;
        }
        source_host = host_path(d.path);
        if (!d.reopened) {
            dos_get_attr(d.path, t.attr);
            std::string parent = t.dos;
            path_up(parent);
            const std::string want = run.long_mode ? host_base_name(source_host)
                                                   : last_component(t.dos);
            const std::string parent_host = host_path(parent);
            t.host = parent_host.empty() ? std::string() : host_join(parent_host, want);
            DosEntry e;
            if (t.host.empty() || dos_stat(t.host, e) != 0 || (e.attr & DOS_ATTR_DIRECTORY) == 0) {
                run.dirs++;
                if (t.host.empty() || dos_mkdir(t.host) != 0) {
                    run.mkdir_failed = true;
                    return WALK_STOP;
                }
            }
            std::string short_path;
            if (dos_full_path(t.host, short_path) == 0)
                t.dos = short_path;
        }
        status_at(23, "Moving file: ");
        return WALK_GO_ON;
    };
    steps.before_entry = [&](const WalkDir&) {
        if (escape_pressed()) {
            run.outcome = ABORTED;
            return WALK_STOP;
        }
        return WALK_GO_ON;
    };
    steps.subdir = [&](const WalkDir& d, const DosFind& f) {
        levels[d.level + 1] = TargetDir();
        levels[d.level + 1].dos = dos_join(levels[d.level].dos, f.name);
        return WALK_GO_ON;
    };
    steps.file = [&](const WalkDir& d, const DosFind& f) {
        const TargetDir& t = levels[d.level];
        tree_bytes += f.size;
        status_at(127, f.name + "           ");
        const std::string from = host_join(source_host, f.long_name);
        int r = COPY_OK;
        const bool moved = upper_text(d.path) != upper_text(t.dos);
        if (moved)
            r = move_one(run, from, f.name, t.host, f.size,
                         143 + 8 * static_cast<int>(f.name.size()));
        run.last_result = r;
        if (r == COPY_NO_SPACE) {
            tree_out_of_space();
            run.aborted_at_file = true;
            return WALK_STOP;
        }
        if (is_file_error(r) && tree_file_error(r, f.name, false)) {
            reload_other_panel();
            run.aborted_at_file = true;
            return WALK_STOP;
        }
        run.files++;
        run.bytes += r == COPY_OK && !run.same_drive && moved ? copy_last_size : f.size;
        if (!run.same_drive && moved && data_complete(r) && !delete_source(from)) {
            run.delete_failed = true;
            return WALK_STOP;
        }
        return WALK_GO_ON;
    };
    steps.leaving = [&](const WalkDir& d) {
        const TargetDir& t = levels[d.level];
        dos_set_attr(t.host, t.attr & KEPT_ATTRIBUTES);
        dos_rmdir(d.path);
        return WALK_GO_ON;
    };

    const int r = walk_tree(source_dir, WALK_CONSUMING, steps);
    if (r == WALK_DONE) {
        set_entry_size(p, index, tree_bytes);
        redraw_active_panel();
    } else if (r != WALK_STOPPED) {
        run.outcome = LISTING_FAILED;
    }
}

// A file (or a link) selected in the panel; false when the command ends.
bool move_panel_entry(MoveRun& run, Panel& p, int index, const std::string& name)
{
    status_at(23, "Moving file: ");
    status_at(127, name + "           ");
    const std::string from = host_path(dos_join(run.source, path_name(name)));
    const std::string to = host_path(run.target);
    const uint64_t listed = p.sizes[index];
    int r;
    if (from.empty())
        r = COPY_NO_SOURCE;
    else if (to.empty())
        r = COPY_NO_TARGET;
    else
        r = move_one(run, from, name, to, listed, 143 + 8 * static_cast<int>(name.size()));
    run.last_result = r;

    if (show_copy_failure(r, name, run.target_drive, {"Out of free space! (Note file system)  ", 256})) {
        if (r != COPY_NO_SPACE)
            reload_other_panel();
        run.error_standing = true;
        return false;
    }
    run.files++;
    run.bytes += r == COPY_OK && !run.same_drive ? copy_last_size : listed;
    if (!run.same_drive && data_complete(r) && !delete_source(from)) {
        run.delete_failed = true;
        return false;
    }
    status_clear();
    status_at(420, "Press <ESC> to abort");
    return true;
}

bool move_panel_directory(MoveRun& run, Panel& p, int index, const std::string& name)
{
    const std::string source_dir = dos_join(run.source, path_name(name));
    const std::string target_dir = dos_join(run.target, path_name(name));
    DosEntry self;
    if (dos_stat(source_dir, self) == 0 && self.is_symlink)
        return move_panel_entry(run, p, index, name);   // the link itself moves
    move_tree(run, p, index, source_dir, target_dir);
    return run.outcome == OK && !run.mkdir_failed && !run.delete_failed && !run.aborted_at_file;
}

void finish(MoveRun& run)
{
    reload_active_panel();
    reload_other_panel();
    if (!run.error_standing)
        status_clear();
    if (run.delete_failed) {
        if (run.source_drive == 'A' || run.source_drive == 'B')
            status_at(23, std::string("Error: Disk in drive ") + run.source_drive +
                              " is write protected.");
        else
            status_at(23, "Error: Can't delete file. File is locked/in use? Read-only drive?");
    }
    if (run.mkdir_failed) {
        if (run.target_drive == 'A' || run.target_drive == 'B')
            status_at(23, std::string("Error: Disk in drive ") + run.target_drive +
                              " is write protected.");
        else if (run.target_drive > 'C')
            status_at(23, "Error: Can't make directory. 'read-only' drive?");
    }
    if (run.aborted_at_file || run.last_result == COPY_ABORTED) {
        status_at(23, "Aborted by user.");
        reload_other_panel();
    }
    switch (run.outcome) {
    case ABORTED:
        status_at(23, "Aborted by user.");
        reload_other_panel();
        break;
    case LISTING_FAILED: status_at(23, "System error: Unexpected end of dir! Not FAT system?"); break;
    case TARGET_NOT_READY: status_at(23, "Error: Target drive not ready!"); break;
    case SOURCE_NOT_READY: status_at(23, "Error: Source drive not ready!"); break;
    case INTO_ITSELF: status_at(23, "Error: Can't move whole directory in to itself!"); break;
    case ILLEGAL_MOVE: status_at(23, "Error: Illegal move."); break;
    case OK:
        if (!run.mkdir_failed && !run.delete_failed && !run.aborted_at_file &&
            run.last_result == COPY_OK)
            status_at(23, "Status: Moved " + std::to_string(run.dirs) + " dirs and " +
                              std::to_string(run.files) + " files = " +
                              std::to_string(run.bytes) + " bytes.");
        break;
    }
    change_drive(path_drive(run.saved));
    dos_chdir(run.saved);
    status_timer = 0;
    wait_release();
    hide_pointer();
    restore_from_main(256, 441, 127, 18);
}

}  // namespace

void cmd_move()
{
    press_grid_button(256, 441);
    pointer_pass();
    hide_pointer();

    MoveRun run;
    run.long_mode = settings.win_long_names == 1;
    Panel& p = active();
    run.source = p.path;
    run.saved = p.path;
    run.target = other().path;
    run.source_drive = path_drive(run.source);
    run.target_drive = path_drive(run.target);
    run.same_drive = run.source_drive == run.target_drive;
    // The engine's percentage has no total during a move.
    progress_total = 0;
    progress_done = 0;

    if (upper_text(run.target) == upper_text(run.source)) {
        run.outcome = ILLEGAL_MOVE;
    } else if (change_drive(run.target_drive) != 0) {
        run.outcome = TARGET_NOT_READY;
    } else {
        dos_chdir(run.target);
        if (change_drive(run.source_drive) != 0)
            run.outcome = SOURCE_NOT_READY;
        else
            dos_chdir(run.source);
    }
    if (run.outcome == OK) {
        status_clear();
        status_at(420, "Press <ESC> to abort");
        for (int i = 0; i < p.entry_count; i++) {
            const char kind = entry_kind(p.entries[i]);
            const std::string name = entry_name(p.entries[i]);
            if (escape_pressed()) {
                run.outcome = ABORTED;
                break;
            }
            bool go_on = true;
            if (kind == 'd')
                go_on = move_panel_directory(run, p, i, name);
            else if (kind == 'f')
                go_on = move_panel_entry(run, p, i, name);
            if (!go_on)
                break;
        }
    }
    finish(run);
}
