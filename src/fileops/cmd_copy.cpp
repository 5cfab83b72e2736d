// The Copy and Copy as commands: the active panel's selection into the other
// panel's directory, whole directory trees included; Copy as asks for the
// name of each selected entry.
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "fileops/commands.h"
#include "config/settings.h"
#include "dos/drive_table.h"
#include "fileops/common.h"
#include "fileops/copy_engine.h"
#include "fileops/file_errors.h"
#include "dos/fs.h"
#include "fileops/name_entry.h"
#include "fileops/selection_list.h"
#include "fileops/walk.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

using Outcome = TransferOutcome;
using enum TransferOutcome;


struct CopyRun {
    bool as = false;
    bool long_mode = false;
    std::string source, target, saved;
    char source_drive = 0, target_drive = 0;
    // The two panels' directories, open, and whether they are one and the
    // same directory (whatever letters or links lead there).
    DosDir source_dir;
    CopyTarget target_dir;
    bool same_dir = false;
    int64_t dirs = 0, files = 0;
    uint64_t bytes = 0;
    Outcome outcome = OK;
    CopyResult last_result = COPY_OK;
    bool error_standing = false;
    bool mkdir_failed = false;
    bool aborted_at_file = false;
};

// One level of the target tree while a directory tree is copied.
struct TargetDir {
    std::string want;      // the name the directory gets
    std::string shown;     // the name the status line shows while it is made
    std::string alias;     // its 8.3 name, once asked for ("" before)
    // The directory, open (shared with the copies written behind into it).
    std::shared_ptr<CopyTarget> target = std::make_shared<CopyTarget>();
    uint8_t attr = 0;      // the source directory's attributes
    bool same = false;     // it is the source directory itself
    bool behind = false;   // small files are written into it behind the walk
};

bool same_directory(const DosDir& a, const DosDir& b)
{
    DosStat sa, sb;
    return dos_dir_stat(a, sa) == 0 && dos_dir_stat(b, sb) == 0 && same_file(sa, sb);
}

// The target directory of a level in parent, made unless it exists. A name
// taken by a link or a file is no directory to copy into (the link is
// never followed). False when it could not be made or opened.
bool make_target_dir(CopyRun& run, TargetDir& t, const DosDir& parent)
{
    if (!name_is_plain(t.want))
        return false;
    const int made = dos_mkdir_at(parent, t.want);
    if (made != 0 && made != DOS_FILE_EXISTS) {
        run.dirs++;   // the attempt counts
        return false;
    }
    if (made == 0)
        run.dirs++;
    if (dos_dir_open_at(parent, t.want, t.target->dir) != 0)
        return false;
    t.target->free_known = false;
    t.alias.clear();
    return true;
}

// The 8.3 name of a target directory that exists. It takes a reading of its
// parent when the name is long: asked for only when the status line shows it.
const std::string& alias_of(TargetDir& t)
{
    if (t.alias.empty()) {
        const std::string& host = t.target->dir.host();
        const size_t slash = host.rfind('/');
        std::string alias = dos_is_valid_83(t.want) || slash == std::string::npos
                                ? std::string()
                                : dos_short_name(slash == 0 ? "/" : host.substr(0, slash), t.want);
        t.alias = alias.empty() ? upper_text(t.want) : alias;
    }
    return t.alias;
}

// F + 1 and B + the file's bytes: what the engine copied, else the listed size.
void count_file(CopyRun& run, bool engine_ran, CopyResult result, uint64_t listed)
{
    run.files++;
    run.bytes += engine_ran && result == COPY_OK ? copy_last_size : listed;
}

// A file of the tree that failed: the prompt, and whether the command ends.
bool tree_file_failed(CopyRun& run, PacedStatus& status, CopyResult r, const std::string& name)
{
    status.discard();
    if (r == COPY_NO_SPACE) {
        tree_out_of_space();
        if (!run.as)
            reload_other_panel();
        run.aborted_at_file = true;
        return true;
    }
    if (is_file_error(r) && tree_file_error(r, name, true)) {
        reload_other_panel();
        run.aborted_at_file = true;
        return true;
    }
    return false;
}

// The copies written behind the walk, and the files they are, as the
// status line named them, in the order handed over.
struct Behind {
    struct Handed {
        std::string name;   // its 8.3 name
        uint64_t listed = 0;
    };
    CopyQueue queue;
    std::deque<Handed> handed;
    int x = 0;              // where the percentage goes after the name shown
};

// The data of a small regular file for a copy written behind: read ahead by
// the walk, or read now. nullptr: it is copied as usual.
std::shared_ptr<const DosFileRead> data_for_behind(const DosDir& from, const WalkEntry& f)
{
    if (f.data != nullptr)
        return f.data;
    if (!f.examined || f.st.kind != DosKind::file || f.st.size > COPY_CHUNK)
        return nullptr;
    auto data = std::make_shared<DosFileRead>();
    if (dos_file_read_examined_at(from, f.long_name, f.st, COPY_CHUNK, *data) != 0)
        return nullptr;
    return data;
}

// Takes back the copies written behind that are done, in the order they
// were handed over, waiting while too many are held (with all, for every
// one): counts, the percentage, and the prompt of one that failed. False
// when the command ends (a prompt ended it, or Escape while waiting).
bool take_behind(CopyRun& run, Behind& b, PacedStatus& status, bool all)
{
    for (;;) {
        std::shared_ptr<CopyBehind> copy;
        const CopyTaken taken = copy_queue_take(b.queue, all || copy_queue_full(b.queue), copy);
        if (taken == CopyTaken::none)
            return true;
        if (taken == CopyTaken::escape) {
            run.outcome = ABORTED;
            return false;
        }
        const Behind::Handed h = std::move(b.handed.front());
        b.handed.pop_front();
        if (taken == CopyTaken::dropped)
            continue;
        copy_behind_taken(*copy, b.x);
        run.last_result = copy->result;
        if (tree_file_failed(run, status, copy->result, h.name))
            return false;
        run.files++;
        run.bytes += copy->result == COPY_OK ? copy->data->data.size() : h.listed;
    }
}

// The file step into a folder written behind. The file is handed over when
// it can be: the step's answer. Otherwise the copies before it are taken
// back and nullopt says it is to be copied here, r holding the result when
// it already failed (no room).
std::optional<WalkStep> hand_behind(CopyRun& run, Behind& b, PacedStatus& status, const WalkDir& d,
                                    const WalkEntry& f, TargetDir& t, const std::string& final_name,
                                    CopyResult& r)
{
    std::shared_ptr<const DosFileRead> data = data_for_behind(*d.dir, f);
    r = COPY_OK;
    if (data != nullptr) {
        auto copy = std::make_shared<CopyBehind>();
        r = copy_behind_prepare(t.target, f.long_name, final_name, std::move(data), *copy);
        if (r == COPY_OK) {
            copy_queue_hand(b.queue, std::move(copy));
            b.handed.push_back({f.name, f.size});
            return take_behind(run, b, status, false) ? WalkStep::go_on : WalkStep::stop;
        }
    }
    if (!take_behind(run, b, status, true))
        return WalkStep::stop;
    return std::nullopt;
}

// The walk has ended: the copies still behind are taken back, with their
// prompts while the command goes on. Once it ends (Escape, a prompt) no
// more start, and only those that took their names are counted. False when
// the command ended here.
bool finish_behind(CopyRun& run, Behind& b, PacedStatus& status)
{
    const bool ending = run.outcome == ABORTED || run.aborted_at_file;
    if (!ending && take_behind(run, b, status, true))
        return true;
    copy_queue_stop(b.queue);
    std::shared_ptr<CopyBehind> copy;
    for (CopyTaken t; (t = copy_queue_take(b.queue, false, copy)) != CopyTaken::none; b.handed.pop_front()) {
        if (t == CopyTaken::copy && copy->result == COPY_OK) {
            copy_behind_taken(*copy, b.x);
            run.files++;
            run.bytes += copy->data->data.size();
        }
    }
    return ending;
}

void copy_tree(CopyRun& run, Panel& p, int index, const std::string& source_dir,
               const std::string& first_want)
{
    std::vector<TargetDir> levels(WALK_MAX_LEVEL + 2);
    levels[1].want = first_want;
    levels[1].shown = run.as ? first_want : last_component(source_dir);
    uint64_t tree_bytes = 0;
    PacedStatus status;
    Behind behind;

    WalkSteps steps;
    steps.detail = WalkDetail::sizes;
    steps.read_ahead = COPY_CHUNK;
    steps.entering = [&](const WalkDir& d) {
        TargetDir& t = levels[d.level];
        // (Between drawings a long name's alias waits: the source's serves.)
        const std::string shown =
            !d.reopened ? t.shown : status.due() || dos_is_valid_83(t.want) ? alias_of(t) : t.shown;
        if (run.as) {
            status.clear();
            status.at(23, "Creating directory: " + shown);
        } else {
            status.at(23, "Creating directory: " + shown + "           ");
        }
        status.draw_when_due();
        if (escape_pressed()) {
            run.outcome = ABORTED;
            return WalkStep::stop;
        }
        return WalkStep::go_on;
    };
    steps.opened = [&](const WalkDir& d) {
        TargetDir& t = levels[d.level];
        if (!d.reopened) {
            if (dos_dir_attr(*d.dir, t.attr) != 0)
                t.attr = 0;   // unreadable attributes: the copy gets none
            if (run.long_mode && !(run.as && d.level == 1))
                t.want = d.name;
            const DosDir& parent = d.level == 1 ? run.target_dir.dir : levels[d.level - 1].target->dir;
            if (!make_target_dir(run, t, parent)) {
                run.mkdir_failed = true;
                return WalkStep::stop;
            }
            t.same = same_directory(*d.dir, t.target->dir);
            t.behind = !t.same && dos_dir_writes_behind(t.target->dir);
        }
        status.at(23, "Copying file: ");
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
        TargetDir& t = levels[d.level + 1];
        t = TargetDir();
        t.want = run.long_mode ? f.long_name : f.name;
        t.shown = run.as ? t.want : f.name;
        return WalkStep::go_on;
    };
    steps.file = [&](const WalkDir& d, const WalkEntry& f) {
        TargetDir& t = levels[d.level];
        tree_bytes += f.size;
        status.at(135, f.name + "           ");
        const int x = 143 + 8 * static_cast<int>(f.name.size());
        const std::string& final_name = run.long_mode ? f.long_name : f.name;
        CopyResult r = COPY_OK;
        if (t.behind) {
            behind.x = x;
            const std::optional<WalkStep> handed = hand_behind(run, behind, status, d, f, t, final_name, r);
            if (handed.has_value()) {
                if (*handed == WalkStep::go_on && status.draw_when_due())
                    draw_waiting_percentage();
                return *handed;
            }
            if (r == COPY_OK)
                r = copy_entry(*d.dir, f.long_name, f.examined ? &f.st : nullptr, *t.target, final_name, x);
        } else if (!t.same) {
            r = copy_entry(*d.dir, f.long_name, f.examined ? &f.st : nullptr, *t.target, final_name, x,
                           f.data.get());
        }
        // The percentage stays drawn over the name's blanks.
        if (status.draw_when_due())
            draw_waiting_percentage();
        run.last_result = r;
        if (tree_file_failed(run, status, r, f.name))
            return WalkStep::stop;
        count_file(run, !t.same, r, f.size);
        return WalkStep::go_on;
    };
    steps.failed = [&](const WalkDir&, const WalkEntry& f, int) {
        // An entry that cannot even be examined is not copied, and not counted.
        status.at(135, f.name + "           ");
        run.last_result = COPY_NO_SOURCE;
        return tree_file_failed(run, status, COPY_NO_SOURCE, f.name) ? WalkStep::stop : WalkStep::go_on;
    };
    steps.leaving = [&](const WalkDir& d) {
        // Attributes last, after the copies written behind: a read-only
        // directory must still take its files.
        const TargetDir& t = levels[d.level];
        copy_queue_folder(behind.queue, t.target, t.attr & KEPT_ATTRIBUTES);
        return WalkStep::go_on;
    };

    WalkResult r = walk_tree(source_dir, WalkKind::counting, steps);
    if (!finish_behind(run, behind, status) && r == WalkResult::done)
        r = WalkResult::stopped;
    status.flush();
    if (r == WalkResult::done) {
        set_entry_size(p, index, tree_bytes);
        redraw_active_panel();
    } else if (r != WalkResult::stopped) {
        run.outcome = LISTING_FAILED;
    }
}

// The initial text of a name entry box: the long name in long-name mode.
std::string offered_name(const CopyRun& run, const std::string& dir, const std::string& name)
{
    if (run.long_mode) {
        std::string long_name, short_name;
        if (lfn_find_names(dos_join(dir, path_name(name)), long_name, short_name) > 0) {
            lfn_find_close(1);
            return long_name;
        }
    }
    return name;
}

// Whether the directory host_name of the source panel is, or holds, the
// place its copy named want would go to.
bool into_itself(const CopyRun& run, const std::string& host_name, const std::string& want)
{
    DosDir self;
    DosStat me, there;
    if (dos_dir_open_at(run.source_dir, host_name, self) != 0 || dos_dir_stat(self, me) != 0)
        return false;
    if (dos_dir_within(run.target_dir.dir, self))
        return true;
    for (const std::string& name : {want, host_name})
        if (dos_stat_at(run.target_dir.dir, name, there) == 0 && same_file(there, me))
            return true;
    return false;
}

void copy_directory(CopyRun& run, Panel& p, int index, const std::string& name)
{
    std::string want = name;
    if (run.as) {
        std::string typed = offered_name(run, run.source, name);
        const int answer = name_entry_box(typed, NAME_FOR_COPY_DIR);
        if (answer == NAME_CANCELLED)
            return;
        if (answer == NAME_ESCAPED) {
            run.outcome = ABORTED;
            return;
        }
        want = typed;
        if (!name_is_plain(want)) {
            run.mkdir_failed = true;
            return;
        }
    }
    const std::string source_dir = dos_join(run.source, path_name(name));
    const std::string host_name = entry_host_name(run.source, name);
    DosStat self;
    if (!host_name.empty() && dos_stat_at(run.source_dir, host_name, self) == 0 &&
        self.kind == DosKind::link) {
        // A link to a directory is copied as the link.
        const std::string final_name = run.as ? want : (run.long_mode ? host_name : name);
        const CopyResult r = copy_entry(run.source_dir, host_name, &self, run.target_dir, final_name, 0);
        run.last_result = r;
        count_file(run, true, r, 0);
        return;
    }
    if (!host_name.empty() && into_itself(run, host_name, want)) {
        run.outcome = INTO_ITSELF;
        return;
    }
    copy_tree(run, p, index, source_dir, want);
}

// Ends the command at a failed file selected in the panel; false when the
// result is no failure.
bool panel_file_failed(CopyRun& run, CopyResult r, const std::string& name)
{
    if (!show_copy_failure(r, name, run.target_drive, {"Out of free space! (Note file system)", 264}))
        return false;
    if (!(run.as && r == COPY_NO_SPACE))
        reload_other_panel();
    run.error_standing = true;
    return true;
}

// Returns false when the command ends.
bool copy_panel_file(CopyRun& run, Panel& p, int index, const std::string& name)
{
    if (run.as)
        fill_rect(23, 3, 208, 12, PAPER);
    else
        fill_rect(18, 1, 208, 15, PAPER);
    status_at(23, "Copying file:             ");
    status_at(135, name);
    const uint64_t listed = p.sizes[index];
    CopyResult r = COPY_OK;
    bool engine_ran = true;
    if (!run.as) {
        // One directory on both sides: the file is its own copy.
        engine_ran = !run.same_dir;
        if (engine_ran)
            r = copy_file(name, run.source, run.target, listed);
    } else {
        std::string typed = offered_name(run, run.source, name);
        const int answer = name_entry_box(typed, NAME_FOR_COPY_FILE);
        if (answer == NAME_CANCELLED)
            return true;
        if (answer == NAME_ESCAPED) {
            run.outcome = ABORTED;
            return false;
        }
        r = copy_file_as(name, typed, run.source, run.target, listed);
    }
    run.last_result = r;
    if (panel_file_failed(run, r, name))
        return false;
    count_file(run, engine_ran, r, listed);
    status_at(420, "Press <ESC> to abort");
    return true;
}

constexpr TransferTexts COPY_TEXTS{"Copied", "Error: Can't make directory. Drive is 'read-only'?",
                                  "System error: Unexpected end of dir!",
                                  "Error: Can't copy whole directory in to itself!"};

void finish(CopyRun& run)
{
    change_drive(path_drive(run.saved));
    dos_chdir(run.saved);
    if (!run.error_standing)
        status_clear();
    show_transfer_end({run.outcome, run.mkdir_failed, false, run.aborted_at_file, run.last_result,
                       run.source_drive, run.target_drive, run.dirs, run.files, run.bytes},
                      COPY_TEXTS);
    wait_release();
    hide_pointer();
    restore_from_main(256, 384, 127, 18);
}

void run_copy(bool as)
{
    CopyRun run;
    run.as = as;
    run.long_mode = settings.win_long_names == 1;
    copy_command_started();
    hide_pointer();
    put_block(BoxPicture + (as ? 53 : 33) * SCREEN_W + 261, 256, 384, 127, 18, SCREEN_W);

    if (settings.show_copy_progress == 1) {
        status_clear();
        status_at(23, "Counting size of directories...");
        progress_done = 0;
        std::string list_name = "c:\\vizar.tmp";
        progress_total = write_selection_list(list_name);
        // Only its total was wanted; one left behind is replaced by the next list.
        [[maybe_unused]] const int gone = dos_unlink("c:\\vizar.tmp");
    }

    Panel& p = active();
    run.source = p.path;
    run.target = other().path;
    run.saved = run.source;
    run.source_drive = path_drive(run.source);
    run.target_drive = path_drive(run.target);

    if (change_drive(run.target_drive) != 0) {
        run.outcome = TARGET_NOT_READY;
        finish(run);
        return;
    }
    dos_chdir(run.target);
    if (change_drive(run.source_drive) != 0) {
        run.outcome = SOURCE_NOT_READY;
        finish(run);
        return;
    }
    dos_chdir(run.source);
    if (dos_dir_open(run.source, run.source_dir, true) != 0) {
        run.outcome = SOURCE_NOT_READY;
        finish(run);
        return;
    }
    // A target that cannot be opened shows in the copies' own errors.
    if (dos_dir_open(run.target, run.target_dir.dir, true) == 0)
        run.same_dir = same_directory(run.source_dir, run.target_dir.dir);
    status_clear();
    status_at(420, "Press <ESC> to abort");

    for (int i = 0; i < p.entry_count; i++) {
        const char kind = entry_kind(p.entries[i]);
        const std::string name = entry_name(p.entries[i]);
        if (escape_pressed()) {
            run.outcome = ABORTED;
            break;
        }
        if (kind == 'd') {
            copy_directory(run, p, i, name);
        } else if (kind == 'f') {
            if (!copy_panel_file(run, p, i, name))
                break;
        }
        if (run.outcome != OK || run.mkdir_failed || run.aborted_at_file)
            break;
        if (i == p.entry_count - 1) {
            reload_other_panel();
            if (run.as)
                reload_active_panel();
        }
    }
    finish(run);
}

}  // namespace

void cmd_copy()
{
    run_copy(false);
}

void cmd_copy_as()
{
    run_copy(true);
}
