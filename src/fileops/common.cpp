/*
 * Shared helpers of the file commands: upper-casing names, drawing on the status row at y 3, a
 * paced status buffer, messages for a failed copy and for the end of a transfer, one poll of the
 * OK/Cancel box, and joining DOS and host paths. PacedStatus collects pieces through clear and at.
 * Then draw_when_due or flush draws them with status_clear and status_at and records the time,
 * while discard drops them unseen. The message functions all write at x 23, so a later message
 * draws over an earlier one. Host paths come from dos_resolve, and an empty string stands for
 * failure.
 */
#include "fileops/common.h"

#include <cstdio>
#include <cstring>

#include "fileops/copy_engine.h"
#include "dos/dos.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

std::string upper_text(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string path_name(std::string_view short_name)
{
    return upper_text(short_name);
}

void status_at(int x, std::string_view text)
{
    std::string t(text);
    draw_text(x, 3, t.c_str(), INK, PAPER);
}

void PacedStatus::clear()
{
    clear_ = true;
    pieces_.clear();
}

void PacedStatus::at(int x, std::string text)
{
    // The covered span counts 8 pixels per character. Text "AB" at x 100 ends at 116, so an
    // earlier one-character piece at 104 (104 to 112) is dropped, while one starting at 96 stays.
    const int end = x + 8 * static_cast<int>(text.size());
    // Walks backwards so erasing index i never shifts the pieces still to be checked.
    for (size_t i = pieces_.size(); i-- > 0;) {
        const Piece& p = pieces_[i];
        if (p.x >= x && p.x + 8 * static_cast<int>(p.text.size()) <= end)
            pieces_.erase(pieces_.begin() + static_cast<long>(i));
    }
    pieces_.push_back(Piece{x, std::move(text)});
}

bool PacedStatus::due() const
{
    // The first drawing is always due; after that, only once STATUS_MS milliseconds have passed
    // since the last flush.
    return !drawn_once_ || plat_ticks_ms() - drawn_ms_ >= STATUS_MS;
}

bool PacedStatus::draw_when_due()
{
    // With nothing waiting the timer is left alone, so the next piece can still be drawn at once.
    if (!clear_ && pieces_.empty())
        return false;
    if (!due())
        return false;
    flush();
    return true;
}

void PacedStatus::flush()
{
    if (clear_)
        status_clear();
    for (const Piece& p : pieces_)
        status_at(p.x, p.text);
    // The time is stamped even when nothing was waiting, so every flush restarts the interval.
    discard();
    drawn_ms_ = plat_ticks_ms();
    drawn_once_ = true;
}

void PacedStatus::discard()
{
    clear_ = false;
    pieces_.clear();
}

bool show_copy_failure(CopyResult r, const std::string& name, char target_drive,
                       const CopyFailureText& text)
{
    struct Row {
        CopyResult result;
        const char* text;
        int name_x;
    };
    // Each row pairs a result with its message and the x where the file name follows it. A name_x
    // of 0 means no name is shown, as for COPY_NO_SPACE.
    const Row rows[] = {
        {COPY_NO_SPACE, text.out_of_space, 0},
        {COPY_NO_SOURCE, "Can't open source file: ", 216},
        {COPY_NO_TARGET, "Can't write destination file: ", text.no_target_name_x},
        {COPY_READ_ERROR, "Read error: ", 120},
        {COPY_WRITE_ERROR, "Write error: ", 128},
    };
    for (const Row& row : rows) {
        if (row.result != r)
            continue;
        status_clear();
        // On drive A or B, a target that cannot be written shows the write-protection message
        // instead, without the name.
        if (r == COPY_NO_TARGET && (target_drive == 'A' || target_drive == 'B')) {
            status_at(23, "Write error! Write protected disk?");
        } else {
            status_at(23, row.text);
            if (row.name_x != 0)
                status_at(row.name_x, name);
        }
        return true;
    }
    return false;
}

int ok_cancel_pass()
{
    static const Gadget buttons[] = {
        {1, 217, 132, 69, 25},
        {2, 217, 161, 69, 25},
        {GADGET_END, 0, 0, 0, 0},
    };
    pointer_pass();
    const int code = hit_test(buttons, mouse_x, mouse_y);
    // Only a left click on button 1 or 2 counts. The button is redrawn pressed from the picture
    // region at (559,239).
    if (mouse_buttons == 1 && (code == 1 || code == 2)) {
        hide_pointer();
        put_sprite(main_at(559, 239), 217, code == 1 ? 132 : 161, 69, 25);
        return code == 1 ? 1 : 0;
    }
    // A right click anywhere cancels; any other state gives -1, so the caller polls again.
    return mouse_buttons == 2 ? 0 : -1;
}

bool escape_pressed()
{
    if (!key_waiting())
        return false;
    // Reading consumes the waiting key even when it is not Escape.
    return read_char() == 27;
}

int wait_key()
{
    return read_char();
}

void restore_from_main(int x, int y, int w, int h)
{
    // Takes the same rectangle out of MainPicture, with SCREEN_W as the row stride for both the
    // offset and the pitch.
    put_block(MainPicture + y * SCREEN_W + x, x, y, w, h, SCREEN_W);
}

char path_drive(const std::string& dos_path)
{
    // An empty path gives 0.
    char c = dos_path.empty() ? 0 : dos_path[0];
    if (c >= 'a' && c <= 'z')
        c = char(c - 'a' + 'A');
    return c;
}

std::string last_component(const std::string& path)
{
    size_t i = path.find_last_of('\\');
    if (i == std::string::npos || i < 2)
        return i == std::string::npos ? path : path.substr(i + 1);
    return path.substr(i + 1);
}

std::string dos_join(const std::string& dir, std::string_view name)
{
    std::string p = dir;
    if (p.empty() || p.back() != '\\')
        p += '\\';
    p += name;
    return p;
}

std::string host_path(const std::string& dos_path)
{
    std::string host;
    if (dos_resolve(dos_path, host) != 0)
        return std::string();
    return host;
}

std::string host_join(const std::string& host_dir, std::string_view name)
{
    std::string p = host_dir;
    if (p.empty() || p.back() != '/')
        p += '/';
    p += name;
    return p;
}

std::string entry_host_name(const std::string& dos_dir, const std::string& name)
{
    // The 8.3 name is upper-cased before resolving, and only the final component of the host path
    // is returned.
    const std::string host = host_path(dos_join(dos_dir, path_name(name)));
    const size_t slash = host.find_last_of('/');
    return slash == std::string::npos ? std::string() : host.substr(slash + 1);
}

bool name_is_plain(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of("\\/:") == std::string_view::npos;
}

void show_transfer_end(const TransferEnd& e, const TransferTexts& t)
{
    if (e.delete_failed) {
        if (e.source_drive == 'A' || e.source_drive == 'B')
            status_at(23, std::string("Error: Disk in drive ") + e.source_drive +
                              " is write protected.");
        else
            status_at(23, "Error: Can't delete file. File is locked/in use? Read-only drive?");
    }
    if (e.mkdir_failed) {
        if (e.target_drive == 'A' || e.target_drive == 'B')
            status_at(23, std::string("Error: Disk in drive ") + e.target_drive +
                              " is write protected.");
        else
            status_at(23, t.mkdir_refused);
    }
    // Standing errors are written first; the outcome's message that follows draws over them at the
    // same x.
    if (e.aborted_at_file || e.last_result == COPY_ABORTED) {
        status_at(23, "Aborted by user.");
        reload_other_panel();
    }
    switch (e.outcome) {
    case TransferOutcome::ABORTED:
        status_at(23, "Aborted by user.");
        reload_other_panel();
        break;
    case TransferOutcome::LISTING_FAILED: status_at(23, t.listing_failed); break;
    case TransferOutcome::TARGET_NOT_READY: status_at(23, "Error: Target drive not ready!"); break;
    case TransferOutcome::SOURCE_NOT_READY: status_at(23, "Error: Source drive not ready!"); break;
    case TransferOutcome::INTO_ITSELF: status_at(23, t.into_itself); break;
    case TransferOutcome::ILLEGAL_MOVE: status_at(23, "Error: Illegal move."); break;
    case TransferOutcome::OK:
        // Totals appear only when no standing error or abort was recorded and the last copy
        // succeeded.
        if (!e.mkdir_failed && !e.delete_failed && !e.aborted_at_file && e.last_result == COPY_OK)
            status_at(23, std::string("Status: ") + t.done + " " + std::to_string(e.dirs) +
                              " dirs and " + std::to_string(e.files) + " files = " +
                              std::to_string(e.bytes) + " bytes.");
        break;
    }
}
