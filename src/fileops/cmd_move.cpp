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

using Outcome = TransferOutcome;
using enum TransferOutcome;


struct MoveRun {
    bool same_drive = false;
    bool long_mode = false;
    std::string source, target, saved;
    char source_drive = 0, target_drive = 0;
    DosDir source_dir;       // the panels' directories, open
    CopyTarget target_dir;
    int64_t dirs = 0, files = 0;
    uint64_t bytes = 0;
    Outcome outcome = OK;
    CopyResult last_result = COPY_OK;
    bool mkdir_failed = false;
    bool delete_failed = false;
    bool aborted_at_file = false;
    bool error_standing = false;
};

struct TargetDir {
    std::string shown;     // its name on the status line (8.3)
    std::string want;      // its host name, once made
    bool shown_known = true;
    CopyTarget target;     // the directory, open
    uint8_t attr = 0;      // the source directory's attributes
    bool same = false;     // it is the source directory itself
};

bool same_directory(const DosDir& a, const DosDir& b)
{
    DosStat sa, sb;
    return dos_dir_stat(a, sa) == 0 && dos_dir_stat(b, sb) == 0 && same_file(sa, sb);
}

// Moves one entry (a file or a link) of from into the target directory. The
// result is a copy-engine code; on one drive a failed rename is
// COPY_NO_TARGET (the entry stays where it is). Across drives the source
// goes only once its copy is complete under its name.
CopyResult move_one(MoveRun& run, const DosDir& from, const std::string& host_name,
                    const std::string& name83, const DosStat* examined, CopyTarget& to,
                    int progress_x)
{
    const std::string& final_name = run.long_mode ? host_name : name83;
    if (run.same_drive)
        return dos_rename_at(from, host_name, to.dir, final_name, false) == 0 ? COPY_OK : COPY_NO_TARGET;
    return copy_entry(from, host_name, examined, to, final_name, progress_x);
}

// The target directory of a level in parent, made unless it exists (a
// link or file of that name is refused, never followed).
bool make_target_dir(MoveRun& run, TargetDir& t, const DosDir& parent, const std::string& want)
{
    const int made = dos_mkdir_at(parent, want);
    if (made != 0 && made != DOS_FILE_EXISTS) {
        run.dirs++;
        return false;
    }
    if (made == 0)
        run.dirs++;
    if (dos_dir_open_at(parent, want, t.target.dir) != 0)
        return false;
    t.want = want;
    t.shown_known = dos_is_valid_83(want);
    if (t.shown_known)
        t.shown = upper_text(want);
    return true;
}

// The 8.3 name of a target directory that exists. It takes a reading of its
// parent when the name is long: asked for only when the status line shows it.
const std::string& shown_of(TargetDir& t)
{
    if (!t.shown_known) {
        const std::string& host = t.target.dir.host();
        const size_t slash = host.rfind('/');
        std::string alias = slash == std::string::npos
                                ? std::string()
                                : dos_short_name(slash == 0 ? "/" : host.substr(0, slash), t.want);
        t.shown = alias.empty() ? upper_text(t.want) : alias;
        t.shown_known = true;
    }
    return t.shown;
}

// A file of the tree that failed: the prompt, and whether the command ends.
bool tree_file_failed(MoveRun& run, PacedStatus& status, CopyResult r, const std::string& name)
{
    status.discard();
    if (r == COPY_NO_SPACE) {
        tree_out_of_space();
        run.aborted_at_file = true;
        return true;
    }
    if (is_file_error(r) && tree_file_error(r, name, false)) {
        reload_other_panel();
        run.aborted_at_file = true;
        return true;
    }
    return false;
}

void move_tree(MoveRun& run, Panel& p, int index, const std::string& source_dir,
               const std::string& shown)
{
    std::vector<TargetDir> levels(WALK_MAX_LEVEL + 2);
    levels[1].shown = shown;
    uint64_t tree_bytes = 0;
    PacedStatus status;

    WalkSteps steps;
    steps.detail = WalkDetail::sizes;
    steps.entering = [&](const WalkDir& d) {
        TargetDir& t = levels[d.level];
        status.at(23, "Creating directory: " + (status.due() ? shown_of(t) : t.shown) + "           ");
        status.draw_when_due();
        if (escape_pressed()) {
            run.outcome = ABORTED;
            return WalkStep::stop;
        }
        return WalkStep::go_on;
    };
    steps.opened = [&](const WalkDir& d) {
        TargetDir& t = levels[d.level];
        if (d.level == 1 && dos_dir_within(run.target_dir.dir, *d.dir)) {
            run.outcome = INTO_ITSELF;
            return WalkStep::stop;
        }
        if (!d.reopened) {
            if (dos_dir_attr(*d.dir, t.attr) != 0)
                t.attr = 0;   // unreadable attributes: the target gets none
            const std::string want = run.long_mode ? d.name : t.shown;
            const DosDir& parent = d.level == 1 ? run.target_dir.dir : levels[d.level - 1].target.dir;
            if (!make_target_dir(run, t, parent, want)) {
                run.mkdir_failed = true;
                return WalkStep::stop;
            }
            t.same = same_directory(*d.dir, t.target.dir);
            // As on DOS a read-only folder gives up its files.
            if (!t.same && dos_dir_make_writable(*d.dir) != 0) {
                // Its files stay; each failed removal says so.
            }
        }
        status.at(23, "Moving file: ");
        return WalkStep::go_on;
    };
    steps.before_entry = [&](const WalkDir&) {
        if (escape_pressed()) {
            run.outcome = ABORTED;
            return WalkStep::stop;
        }
        return WalkStep::go_on;
    };
    steps.subdir = [&](const WalkDir& d, const WalkEntry& f) {
        levels[d.level + 1] = TargetDir();
        levels[d.level + 1].shown = f.name;
        return WalkStep::go_on;
    };
    steps.file = [&](const WalkDir& d, const WalkEntry& f) {
        TargetDir& t = levels[d.level];
        tree_bytes += f.size;
        status.at(127, f.name + "           ");
        CopyResult r = COPY_OK;
        const bool moved = !t.same;
        if (moved)
            r = move_one(run, *d.dir, f.long_name, f.name, f.examined ? &f.st : nullptr, t.target,
                         143 + 8 * static_cast<int>(f.name.size()));
        status.draw_when_due();
        run.last_result = r;
        if (tree_file_failed(run, status, r, f.name))
            return WalkStep::stop;
        run.files++;
        run.bytes += r == COPY_OK && !run.same_drive && moved ? copy_last_size : f.size;
        if (!run.same_drive && moved && r == COPY_OK && dos_unlink_at(*d.dir, f.long_name) != 0) {
            run.delete_failed = true;
            return WalkStep::stop;
        }
        return WalkStep::go_on;
    };
    steps.failed = [&](const WalkDir&, const WalkEntry& f, int) {
        // Not examined, not moved, not counted: it stays where it is.
        run.last_result = COPY_NO_SOURCE;
        return tree_file_failed(run, status, COPY_NO_SOURCE, f.name) ? WalkStep::stop : WalkStep::go_on;
    };
    steps.leaving = [&](const WalkDir& d) {
        const TargetDir& t = levels[d.level];
        if (dos_dir_set_attr(t.target.dir, t.attr & KEPT_ATTRIBUTES) != 0) {
            // Where the target keeps no H/S/A the files still moved.
        }
        // A directory that still holds what failed stays.
        if (d.parent != nullptr && dos_rmdir_at(*d.parent, d.name) != 0) {
        }
        return WalkStep::go_on;
    };

    const WalkResult r = walk_tree(source_dir, WalkKind::consuming, steps);
    status.flush();
    if (r == WalkResult::done) {
        set_entry_size(p, index, tree_bytes);
        redraw_active_panel();
    } else if (r != WalkResult::stopped) {
        run.outcome = LISTING_FAILED;
    }
}

// A file (or a link) selected in the panel; false when the command ends.
bool move_panel_entry(MoveRun& run, Panel& p, int index, const std::string& name)
{
    status_at(23, "Moving file: ");
    status_at(127, name + "           ");
    const std::string host_name = entry_host_name(run.source, name);
    const uint64_t listed = p.sizes[index];
    CopyResult r;
    if (host_name.empty() || !run.source_dir.is_open())
        r = COPY_NO_SOURCE;
    else if (!run.target_dir.dir.is_open())
        r = COPY_NO_TARGET;
    else
        r = move_one(run, run.source_dir, host_name, name, nullptr, run.target_dir,
                     143 + 8 * static_cast<int>(name.size()));
    draw_waiting_percentage();
    run.last_result = r;

    if (show_copy_failure(r, name, run.target_drive, {"Out of free space! (Note file system)  ", 256})) {
        if (r != COPY_NO_SPACE)
            reload_other_panel();
        run.error_standing = true;
        return false;
    }
    run.files++;
    run.bytes += r == COPY_OK && !run.same_drive ? copy_last_size : listed;
    if (!run.same_drive && r == COPY_OK && dos_unlink_at(run.source_dir, host_name) != 0) {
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
    const std::string host_name = entry_host_name(run.source, name);
    DosStat self;
    if (!host_name.empty() && dos_stat_at(run.source_dir, host_name, self) == 0 &&
        self.kind == DosKind::link)
        return move_panel_entry(run, p, index, name);   // the link itself moves
    move_tree(run, p, index, source_dir, path_name(name));
    return run.outcome == OK && !run.mkdir_failed && !run.delete_failed && !run.aborted_at_file;
}

constexpr TransferTexts MOVE_TEXTS{"Moved", "Error: Can't make directory. 'read-only' drive?",
                                  "System error: Unexpected end of dir! Not FAT system?",
                                  "Error: Can't move whole directory in to itself!"};

void finish(MoveRun& run)
{
    reload_active_panel();
    reload_other_panel();
    if (!run.error_standing)
        status_clear();
    show_transfer_end({run.outcome, run.mkdir_failed, run.delete_failed, run.aborted_at_file,
                       run.last_result, run.source_drive, run.target_drive, run.dirs, run.files,
                       run.bytes},
                      MOVE_TEXTS);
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
    copy_command_started();

    // One directory on both sides, whatever letters or links lead there:
    // nothing can move.
    const bool source_open = dos_dir_open(run.source, run.source_dir, true) == 0;
    const bool target_open = dos_dir_open(run.target, run.target_dir.dir, true) == 0;
    if (upper_text(run.target) == upper_text(run.source) ||
        (source_open && target_open && same_directory(run.source_dir, run.target_dir.dir))) {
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
