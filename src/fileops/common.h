// Small pieces the file commands share: panel entry fields, status-line
// text, key and mouse polls, button looks and path building.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/copy_engine.h"
#include "panels/panel.h"
#include "screen/modal.h"

// Kind letter tests: 'd' / 'f' selected, 'D' / 'F' not.
inline char entry_kind(const DirEntry& e) { return e.text[ENTRY_KIND]; }
// The 8.3 name as a path component. The panel shows file names in lower case;
// the upper-case form always names the entry the panel row stands for.
std::string path_name(std::string_view short_name);

// Draws text on the status line's row at x (INK on PAPER).
void status_at(int x, std::string_view text);

// The status line of a walk: drawing it for every entry costs more than
// handling a small file, and the window shows it only so often. What it
// should show is kept, in order, and drawn at most every STATUS_MS and
// when flushed; a piece that a later one covers completely is dropped.
class PacedStatus {
public:
    static constexpr uint64_t STATUS_MS = 10;
    // A status_clear to come (what waited before it is dropped).
    void clear();
    // Text to draw at x on the status row.
    void at(int x, std::string text);
    // Whether a drawing now would be done (the last one is STATUS_MS old):
    // text that costs something to make is made only then.
    [[nodiscard]] bool due() const;
    // Draws what waits when the last drawing is STATUS_MS old; true when it drew.
    bool draw_when_due();
    // Draws what waits now.
    void flush();
    // Forgets what waits (a message is about to take the status line).
    void discard();

private:
    struct Piece {
        int x;
        std::string text;
    };
    bool clear_ = false;
    std::vector<Piece> pieces_;
    uint64_t drawn_ms_ = 0;
    bool drawn_once_ = false;
};

// The status line of a file that failed to copy: the message of its result
// (copy engine codes) with the file's name where the message names it, or the
// write-protection message for a floppy target. `out_of_space` and
// `no_target_name_x` are the command's own wording. False when r is no failure.
struct CopyFailureText {
    const char* out_of_space;
    int no_target_name_x;
};
[[nodiscard]] bool show_copy_failure(CopyResult r, const std::string& name, char target_drive,
                                     const CopyFailureText& text);
// A waiting key is read; true when it was Escape. False when none waits.
bool escape_pressed();
// Waits for a key and returns its character (27 for Escape; also when input ends).
int wait_key();
// One pass of the standard OK/Cancel box (OK at (217,132), Cancel at
// (217,161)): 1 OK and 0 Cancel, each drawn pressed; 0 also for a right
// click; -1 while nothing was chosen.
int ok_cancel_pass();
// The normal look of a piece of the main screen, from the main picture.
void restore_from_main(int x, int y, int w, int h);

// Paths: the drive letter (upper case), the last component, joining.
char path_drive(const std::string& dos_path);
std::string last_component(const std::string& path);
std::string dos_join(const std::string& dir, std::string_view name);
// The host path of a DOS path ("" when it cannot be resolved), and a host
// directory joined with a host name.
std::string host_path(const std::string& dos_path);
std::string host_join(const std::string& host_dir, std::string_view name);
// The host name of a panel entry (its 8.3 name as the panel shows it) in
// the panel's directory; "" when it cannot be found.
std::string entry_host_name(const std::string& dos_dir, const std::string& name);

// A name typed for a new entry is a plain name: not empty, not "." or "..",
// no separator and no drive colon.
bool name_is_plain(std::string_view name);

// Upper-case ASCII copy.
std::string upper_text(std::string_view s);

// How a copy or a move ended, and the closing status line that says so: the
// standing errors first (a source that could not be deleted, a folder that
// could not be made, an Escape), then the outcome or the totals.
enum class TransferOutcome {
    OK, ABORTED, LISTING_FAILED, TARGET_NOT_READY, SOURCE_NOT_READY, ILLEGAL_MOVE, INTO_ITSELF
};
struct TransferEnd {
    TransferOutcome outcome = TransferOutcome::OK;
    bool mkdir_failed = false, delete_failed = false, aborted_at_file = false;
    CopyResult last_result = COPY_OK;
    char source_drive = 0, target_drive = 0;
    int64_t dirs = 0, files = 0;
    uint64_t bytes = 0;
};
// The words that differ between the two commands.
struct TransferTexts {
    const char* done;              // "Copied", "Moved"
    const char* mkdir_refused;     // a folder not made on a drive past C:
    const char* listing_failed;
    const char* into_itself;
};
void show_transfer_end(const TransferEnd& e, const TransferTexts& t);
