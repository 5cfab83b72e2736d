/*
 * Writes a list file naming every file the active panel stands for, and adds up their sizes. The
 * panel's plain files come first with the sizes the panel already holds. Each selected directory
 * is then walked by size, its files listed relative to the panel's path, and its total is stored
 * in the panel and redrawn. Lines are buffered in ListFile and written in pieces of at least 64
 * KiB, plus a last flush.
 */
#include "fileops/selection_list.h"

#include "dos/drive_table.h"
#include "fileops/common.h"
#include "fileops/walk.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "screen/input.h"

namespace {

// The list file, written in large pieces.
struct ListFile {
    int handle = -1;
    std::string pending;
    void line(const std::string& text)
    {
        pending += text;
        pending += '\n';
        // Each time 64 KiB has gathered, the buffer is written and emptied; flush also runs once
        // at the end for the rest.
        if (pending.size() >= 65536)
            flush();
    }
    void flush()
    {
        uint64_t done = 0;
        if (!pending.empty())
            dos_write(handle, pending.data(), pending.size(), done);
        pending.clear();
    }
};

bool stop_requested()
{
    if (escape_pressed())
        return true;
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    return (mouse_buttons & 2) != 0;
}

std::string below_base(const std::string& path, const std::string& base)
{
    // A path no longer than base gives an empty result. Otherwise base and any separating
    // backslashes are cut, e.g. "C:\WORK\SUB" under "C:\WORK" gives "SUB".
    std::string rel = path.size() > base.size() ? path.substr(base.size()) : std::string();
    while (!rel.empty() && rel[0] == '\\')
        rel.erase(0, 1);
    return rel;
}

}  // namespace

int64_t write_selection_list(std::string& file_name)
{
    if (file_name.empty())
        return -1;
    // The caller's string is changed in place, so the caller sees the slashed name.
    for (char& c : file_name)
        if (c == '\\')
            c = '/';
    ListFile list;
    if (dos_create(file_name, list.handle) != 0)
        return -1;

    Panel& p = active();
    const std::string base = p.path;
    int64_t total = 0;
    // Only entries of kind 'f' are listed here, without a path; directories are handled in the
    // loop below.
    for (int i = 0; i < p.entry_count; i++)
        if (entry_kind(p.entries[i]) == 'f') {
            list.line(entry_name(p.entries[i]));
            total += static_cast<int64_t>(p.sizes[i]);
        }

    // The walks below start from the panel's own drive and directory.
    change_drive(path_drive(base));
    dos_chdir(base);

    bool failed = false, stopped = false;
    for (int i = 0; i < p.entry_count && !failed && !stopped; i++) {
        if (entry_kind(p.entries[i]) != 'd')
            continue;
        const std::string dir = dos_join(base, path_name(entry_name(p.entries[i])));
        DosEntry self;
        if (dos_stat(dir, self) == 0 && self.is_symlink)
            continue;   // a link to a directory stands for no files here
        uint64_t bytes = 0;
        WalkSteps steps;
        steps.detail = WalkDetail::sizes;   // sizes and names only
        steps.before_entry = [&](const WalkDir&) {
            if (!stop_requested())
                return WalkStep::go_on;
            stopped = true;
            return WalkStep::stop;
        };
        steps.file = [&](const WalkDir& d, const WalkEntry& f) {
            // An entry with the directory attribute is a link to a directory; it adds no bytes and
            // no line.
            if ((f.attr & DOS_ATTR_DIRECTORY) != 0)
                return WalkStep::go_on;   // a link to a directory: not followed
            bytes += f.size;
            // Gives lines such as "SUB\FILE.TXT" for a file in C:\WORK\SUB when the panel shows
            // C:\WORK.
            list.line(below_base(d.path, base) + "\\" + f.name);
            return WalkStep::go_on;
        };
        const WalkResult r = walk_tree(dir, WalkKind::counting, steps);
        // A stop keeps the totals of the directories already finished. This directory's partial
        // bytes are not added and its size is not stored.
        if (r == WalkResult::stopped)
            break;
        if (r != WalkResult::done) {
            failed = true;
            break;
        }
        // Each finished directory's size shows in the panel at once, before the next walk starts.
        set_entry_size(p, i, bytes);
        redraw_active_panel();
        total += static_cast<int64_t>(bytes);
    }
    list.flush();
    dos_close(list.handle);
    return failed ? -2 : total;
}
