/*
 * Looks for files whose names match a typed 8.3 pattern, among the active panel's file entries and
 * in the trees under its directory entries. Each hit is written to a report file on drive C, and
 * the report opens in the viewer when anything matched. search_files asks for the pattern;
 * run_search switches to the panel's drive, creates the report and visits the entries; search_tree
 * walks each directory. Search holds the counts, the buffered report text and the single outcome
 * that picks the closing message. The report then gets a trailer, is closed, shown and deleted.
 */
#include "fileops/search.h"

#include <cstdio>

#include "fileops/commands.h"
#include "screen/modal.h"
#include "dos/drive_table.h"
#include "fileops/common.h"
#include "fileops/name_entry.h"
#include "fileops/walk.h"
#include "launch/reader.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {


// Only the ASCII letters A to Z change; every other byte stays as it is.
void lower_in_place(std::string& s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

struct BaseAndExtension {
    std::string base, ext;
    bool has_ext = false;
};

// The pattern is split at its first dot, keeping at most three characters after it. For example
// 'ab*.text' gives base 'ab*' and extension 'tex'. Without a dot, has_ext stays false.
BaseAndExtension split_pattern(const std::string& pattern)
{
    BaseAndExtension p;
    size_t dot = pattern.find('.');
    if (dot == std::string::npos) {
        p.base = pattern;
        return p;
    }
    p.base = pattern.substr(0, dot);
    p.ext = pattern.substr(dot + 1, 3);
    p.has_ext = true;
    return p;
}

// Names split like patterns, with two differences. A name without a dot is cut at its first space,
// and trailing spaces are trimmed from the extension, so a padded 'readme  ' gives base 'readme'.
BaseAndExtension split_name(const std::string& name)
{
    BaseAndExtension p;
    size_t dot = name.find('.');
    if (dot == std::string::npos) {
        p.base = name.substr(0, name.find(' '));
        return p;
    }
    p.base = name.substr(0, dot);
    p.ext = name.substr(dot + 1, 3);
    while (!p.ext.empty() && p.ext.back() == ' ')
        p.ext.pop_back();
    p.has_ext = true;
    return p;
}

// '*' and '**' match anything, and a part without stars must be equal. With one star, a leading
// star goes to match_leading_star and any other place to match_trailing_star. More stars go to
// match_inner_stars. Each of these matchers reports a match as 0.
bool part_matches(const std::string& name, const std::string& part)
{
    if (part == "*" || part == "**")
        return true;
    size_t stars = 0;
    for (char c : part)
        stars += c == '*';
    if (stars == 0)
        return name == part;
    if (stars == 1)
        return (part[0] == '*' ? match_leading_star(name, part) : match_trailing_star(name, part)) == 0;
    return match_inner_stars(name, part) == 0;
}

// The pattern dialog; the typed pattern, or "" when cancelled.
std::string ask_pattern()
{
    // The screen under the dialog is saved into work_buffer before the dialog is drawn, and
    // search_files puts it back afterwards.
    get_block(work_buffer, 210, 125, 220, 69);
    put_block(main_at(338, 213), 210, 125, 220, 69, SCREEN_W);
    put_block(main_at(99, 236), 298, 134, 116, 28, SCREEN_W);
    std::string pattern;
    int dot = 0;
    auto draw_field = [&](bool with_cursor) {
        std::string shown = pattern;
        // Character 128 is drawn after the text as the cursor.
        if (with_cursor)
            shown += static_cast<char>(128);
        fill_rect(300, 168, 115, 13, 0);
        draw_text(303, 169, shown.c_str(), INK, 0);
    };
    draw_field(true);
    bool accepted = false;
    for (;;) {
        if (plat_close_requested())
            break;
        if (key_waiting()) {
            int c = read_char();
            // Escape (27) cancels. Letters are raised to upper case before edit_83 applies the
            // key, and Enter (13) accepts once the field has been redrawn.
            if (c == 27)
                break;
            if (c >= 'a' && c <= 'z')
                c = c - 'a' + 'A';
            edit_83(pattern, dot, c);
            hide_pointer();
            draw_field(true);
            if (c == 13) {
                accepted = true;
                break;
            }
        }
        // The OK and Cancel buttons are polled on every pass as well. Choice 1 accepts, and any
        // other non-negative choice cancels.
        const int choice = ok_cancel_pass();
        if (choice >= 0) {
            accepted = choice == 1;
            break;
        }
    }
    wait_release();
    hide_pointer();
    draw_field(false);
    // Both cancelling and accepting an empty field give an empty string, and search_files then
    // runs no search.
    return accepted ? pattern : std::string();
}

enum Outcome { NONE, ABORTED, END_OF_DIR, NOT_READY, WRITE_ERROR, CANNOT_OPEN };

// The report gathers in memory and goes to the file in a few large writes:
// on a network drive every write is a round trip.
constexpr size_t REPORT_FLUSH = 1 << 16;

// A run records one outcome, and the entry loop in run_search stops once it leaves NONE.
struct Search {
    std::string pattern;
    int handle = -1;
    int64_t files = 0, dirs = 0, hits = 0;
    Outcome outcome = NONE;
    std::string pending;   // report text not yet written

    // Writes what is pending; false (and the write error) when it fails.
    bool flush()
    {
        // Success needs every pending byte written. pending is cleared either way, so text that
        // failed is dropped and outcome becomes WRITE_ERROR.
        uint64_t done = 0;
        const bool ok = pending.empty() ||
                        (dos_write(handle, pending.data(), pending.size(), done) == 0 && done == pending.size());
        pending.clear();
        if (!ok)
            outcome = WRITE_ERROR;
        return ok;
    }
    bool write(const std::string& text)
    {
        pending += text;
        // Text only gathers until pending reaches REPORT_FLUSH (65536 bytes), and then it is all
        // written at once.
        return pending.size() < REPORT_FLUSH || flush();
    }
    // Tests one file; false when the report could not be written.
    bool test(const std::string& dir, const std::string& short_name)
    {
        std::string name = short_name;
        bool ok = true;
        // search_match lowers both arguments in place. name is a copy, so the report shows it in
        // lower case, and pattern stays lowered after the first test.
        if (search_match(pattern, name) == 1) {
            hits++;
            ok = write(dir + " - " + name + " \n");
        }
        // Every tested file is counted, whether or not it is a hit.
        files++;
        return ok;
    }
    bool escape()
    {
        if (!escape_pressed())
            return false;
        outcome = ABORTED;
        return true;
    }
};

// Walks one directory tree and tests each non-directory entry's name with its directory path. A
// failed write or Escape stops the walk. Any other unfinished walk becomes END_OF_DIR, unless an
// outcome is already set.
void search_tree(Search& s, const std::string& dir)
{
    status_clear();
    PacedStatus status;
    WalkSteps steps;
    steps.detail = WalkDetail::names;   // names and the directory and link bits
    steps.entering = [&](const WalkDir& d) {
        status.at(23, "Searching directory: " + last_component(d.path) + "           ");
        status.draw_when_due();
        return s.escape() ? WalkStep::stop : WalkStep::go_on;
    };
    steps.before_entry = [&](const WalkDir&) {
        status.draw_when_due();
        return s.escape() ? WalkStep::stop : WalkStep::go_on;
    };
    steps.file = [&](const WalkDir& d, const WalkEntry& f) {
        if ((f.attr & DOS_ATTR_DIRECTORY) != 0)
            return WalkStep::go_on;   // a link to a directory is not searched
        return s.test(d.path, f.name) ? WalkStep::go_on : WalkStep::stop;
    };
    // dirs counts each directory the walk leaves.
    steps.leaving = [&](const WalkDir&) {
        status.clear();
        s.dirs++;
        return WalkStep::go_on;
    };
    const WalkResult r = walk_tree(dir, WalkKind::counting, steps);
    status.flush();
    if (r != WalkResult::done && r != WalkResult::stopped && s.outcome == NONE)
        s.outcome = END_OF_DIR;
}

void run_search(Search& s)
{
    Panel& p = active();
    const char drive = path_drive(p.path);
    if (change_drive(drive) != 0) {
        s.outcome = NOT_READY;
        return;
    }
    dos_chdir(p.path);
    // The report goes to a fixed file on drive C, whatever drive the panel is on. A failed create
    // sets handle to -1, so nothing is written or closed later.
    if (dos_create("c:/vizar.tmp", s.handle) != 0) {
        s.handle = -1;
        s.outcome = CANNOT_OPEN;
        return;
    }
    // write returns false only when a flush fails, and that flush has already set WRITE_ERROR.
    if (!s.write("Search " + s.pattern + " results: \n\n"))
        return;
    status_clear();
    status_at(420, "Press <ESC> to abort");
    for (int i = 0; i < p.entry_count && s.outcome == NONE; i++) {
        const char kind = entry_kind(p.entries[i]);
        const std::string name = entry_name(p.entries[i]);
        if (s.escape())
            break;
        // Both cases of the kind letter are searched. A directory that is a link is skipped; if
        // the link check itself fails, the tree is walked.
        if (kind == 'D' || kind == 'd') {
            const std::string dir = dos_join(p.path, path_name(name));
            bool link = false;
            if (dos_is_symlink(dir, link) == 0 && link)
                continue;
            search_tree(s, dir);
        } else if (kind == 'F' || kind == 'f') {
            // Files listed directly in the panel are tested with the panel's path.
            if (!s.test(p.path, name))
                break;
            status_at(23, "Searching...");
            status_at(420, "Press <ESC> to abort");
        }
    }
}

// Turns the single outcome into a status line. Only ABORTED reloads the other panel, and NONE
// reports the counts.
void show_outcome(const Search& s)
{
    status_clear();
    const char drive = path_drive(active().path);
    switch (s.outcome) {
    case ABORTED:
        status_show("Aborted by user.");
        reload_other_panel();
        break;
    case END_OF_DIR: status_at(23, "System error: Unexpected end of dir!"); break;
    case NOT_READY:
        status_at(23, drive == 'A' || drive == 'B'
                          ? "Error: Drive not ready! Check disk and try again."
                          : "Error: Drive not ready! Check drive and try again.");
        break;
    case WRITE_ERROR: status_at(23, "Error: Write error C:\\vizar.tmp! Out of free space?"); break;
    case CANNOT_OPEN: status_at(23, "Error: Can't open swapfile C:\\vizar.tmp!"); break;
    case NONE:
        status_at(23, "Scanned " + std::to_string(s.files) + " files and " +
                          std::to_string(s.dirs) + " dirs -> Result: " + std::to_string(s.hits) +
                          " hits.");
        break;
    }
}

}  // namespace

// Returns 1 when the base matches and either the pattern has no extension or both extensions
// match. So 'read*' matches 'readme.txt', but '*.txt' does not match 'readme', which has no
// extension.
int search_match(std::string& pattern, std::string& name)
{
    lower_in_place(pattern);
    lower_in_place(name);
    const BaseAndExtension pat = split_pattern(pattern);
    const BaseAndExtension nm = split_name(name);
    if (!part_matches(nm.base, pat.base))
        return 0;
    if (!pat.has_ext)
        return 1;
    if (!nm.has_ext)
        return 0;
    return part_matches(nm.ext, pat.ext) ? 1 : 0;
}

void search_files()
{
    hide_pointer();
    put_sprite(main_at(7, 96), 384, 403, 127, 18);

    Search s;
    s.pattern = ask_pattern();
    // An empty pattern skips the search, but the cleanup below still runs.
    if (!s.pattern.empty()) {
        run_search(s);
        // The trailer and final flush happen only when the report was created.
        if (s.handle >= 0) {
            // What was found goes out with the trailer, also after an Escape.
            s.pending += "\nSearched " + std::to_string(s.files) + " files and " + std::to_string(s.dirs) +
                         " dirs. Hits: " + std::to_string(s.hits) + "\n\n";
            [[maybe_unused]] const bool written = s.flush();   // a failure is the outcome
        }
        show_outcome(s);
    }

    wait_release();
    hide_pointer();
    put_block(work_buffer, 210, 125, 220, 69, 220);
    restore_from_main(384, 403, 127, 18);
    status_timer = 0;
    // The report is closed before the viewer opens it.
    if (s.handle >= 0)
        dos_close(s.handle);
    // The viewer opens only when there were hits, and a return of 4 from view_file sets
    // quit_requested.
    if (s.hits > 0 && view_file("c:\\vizar.tmp") == 4)
        quit_requested = 1;
    // A report left behind is replaced by the next one.
    [[maybe_unused]] const int gone = dos_unlink("C:/vizar.tmp");
    status_timer = 0;
}
