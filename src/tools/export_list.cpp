// F4: the selection of the active panel written as a list file under a name
// the user types. The list goes to a fresh file in the same folder first and
// takes its name only when it is complete, so a failed export never leaves a
// half list in place of what was there.
#include "tools/export_list.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "launch/line_entry.h"
#include "fileops/selection_list.h"
#include "panels/panel.h"
#include "platform/hostfile.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/text.h"
#include "tools/commands.h"


namespace {

constexpr BoxTitle EXPORT_TITLE{114, 236, 85, 10, 301, 238};
constexpr int FRESH_NAMES = 1000;

bool same_text(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// The path as a line of the listing of `base`: the part below it, "" when it
// does not lie below it.
std::string line_below(const std::string& path, const std::string& base)
{
    if (base.empty() || path.size() <= base.size() || !same_text(std::string_view(path).substr(0, base.size()), base))
        return {};
    if (base.back() != '\\' && path[base.size()] != '\\')
        return {};
    size_t start = base.size();
    while (start < path.size() && path[start] == '\\')
        start++;
    return path.substr(start);
}

// A fresh file in `folder` (a full DOS path ending in a backslash) that is
// not the list's own name; "" when none can be made.
std::string make_fresh_file(const std::string& folder, const std::string& full)
{
    for (int n = 0; n < FRESH_NAMES; n++) {
        char name[16];
        std::snprintf(name, sizeof name, "QMLST%03d.TMP", n);
        const std::string candidate = folder + name;
        if (same_text(candidate, full))
            continue;
        int handle = -1;
        const int r = dos_create_new(candidate, handle);
        if (r == DOS_OK) {
            dos_close(handle);
            return candidate;
        }
        if (r != DOS_FILE_EXISTS)
            return {};
    }
    return {};
}

// When the list lies inside a selected folder, the listing met the fresh
// file: that line takes the list's own name (or goes, when the list's old
// file was met as well).
int own_line_takes_list_name(const std::string& fresh_host, const std::string& fresh,
                             const std::string& full)
{
    const std::string base = active().path;
    const std::string fresh_line = line_below(fresh, base);
    if (fresh_line.empty())
        return 0;
    std::string data;
    if (host_read_file(fresh_host, data) != 0)
        return -1;
    const std::string list_line = line_below(full, base);
    std::vector<std::string> lines;
    bool met_fresh = false, met_list = false;
    for (size_t at = 0; at < data.size();) {
        size_t end = data.find('\n', at);
        if (end == std::string::npos)
            end = data.size();
        lines.push_back(data.substr(at, end - at));
        met_fresh = met_fresh || same_text(lines.back(), fresh_line);
        met_list = met_list || same_text(lines.back(), list_line);
        at = end + 1;
    }
    if (!met_fresh)
        return 0;
    std::string out;
    for (const std::string& line : lines) {
        if (!same_text(line, fresh_line))
            out += line + '\n';
        else if (!met_list)
            out += list_line + '\n';
    }
    return host_write_file_synced(fresh_host, out);
}

// A new name is given through the DOS layer, which keeps its listing of the
// folder up to date; a name that is taken (a file, or a link, which is
// replaced itself) is replaced in one step, so the old list stays whole
// until the new one stands in its place.
bool takes_list_name(const std::string& fresh, const std::string& full,
                     const std::string& fresh_host, const std::string& list_host)
{
    return dos_rename(fresh, full) == DOS_OK || host_replace_file(fresh_host, list_host) == 0;
}

}  // namespace

int64_t write_list_file(const std::string& path)
{
    std::string full;
    if (path.empty() || dos_full_path(path, full) != DOS_OK)
        return -1;
    DosEntry there;
    if (dos_stat(full, there) == DOS_OK && !there.is_symlink &&
        (there.attr & (DOS_ATTR_DIRECTORY | DOS_ATTR_READONLY)) != 0)
        return -1;
    const size_t cut = full.find_last_of('\\');
    if (cut == std::string::npos || cut + 1 == full.size())
        return -1;

    const std::string fresh = make_fresh_file(full.substr(0, cut + 1), full);
    if (fresh.empty())
        return -1;
    std::string fresh_host, list_host;
    if (dos_resolve(fresh, fresh_host) != DOS_OK || dos_resolve(full, list_host) != DOS_OK) {
        dos_discard(fresh);
        return -1;
    }
    std::string name = fresh;
    const int64_t total = write_selection_list(name);
    if (total < 0 || own_line_takes_list_name(fresh_host, fresh, full) != 0 ||
        !takes_list_name(fresh, full, fresh_host, list_host)) {
        host_remove_file(fresh_host);
        return total < 0 ? total : -1;
    }
    return total;
}

void export_selection_list()
{
    hide_pointer();
    if (count_selected(active()) == 0) {
        status_show("No files or dirs selected...");
        status_timer = 0;
        return;
    }
    status_show("Enter list name with full path.");
    status_timer = 0;
    std::string path;
    const bool accepted = line_entry_box(EXPORT_TITLE, path, LINE_FIELD_CELLS);
    close_line_entry_box();
    if (!accepted || path.empty())
        return;

    const int64_t result = write_list_file(path);
    if (result >= 0) {
        status_show("Ready.");
        reload_active_panel();
        reload_other_panel();
    } else if (result == -1) {
        status_show("Can't open file for writing.");
    } else {
        status_show("Unexpected end of dir!");
    }
    status_timer = 0;
}
