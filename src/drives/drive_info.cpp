// The drive information report: sizes, waste, cluster geometry and the
// volume name of the current drive, written to the swap file and shown in
// the reader.
#include "drives/drive_info.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dos/dos.h"
#include "dos/drive_table.h"
#include "drives/commands.h"
#include "fileops/dir_size.h"
#include "launch/reader.h"
#include "panels/panel.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// Bytes per megabyte. The Mb figure is truncated, so 1572864 bytes shows as 1Mb.
constexpr int64_t MB = 1048576;

// The attribute lets the compiler check each call's arguments against its format.
std::string line_of(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string line_of(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer line at 255 characters and always terminates the buffer.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string bytes_line(const char* title, int64_t bytes, const char* end = "\n")
{
    // For example "Free space        - 3145728 bytes  (3Mb)" and a newline. end lets the last line
    // of a group add a blank line.
    return line_of("%s - %" PRId64 " bytes  (%" PRId64 "Mb)%s", title, bytes, bytes / MB, end);
}

bool write_all(int handle, const std::string& text)
{
    uint64_t done = 0;
    // true only when every byte was written, so a short write counts as a failure.
    return dos_write(handle, text.data(), text.size(), done) == DOS_OK && done == text.size();
}

int64_t waste_of(const DiskSpace& space, const DriveUsage& usage)
{
    // On a file system of its own, 100 MB total, 40 MB free and 55 MB in files give 5 MB of waste.
    // A negative result becomes 0.
    const int64_t waste = usage.own_file_system
                              ? space.total_bytes - space.free_bytes - usage.file_bytes
                              : usage.slack_bytes;
    return waste > 0 ? waste : 0;
}

}  // namespace

std::string drive_report(char letter, const DiskSpace& space, const char* label,
                         const DriveUsage& usage, int64_t entry_count)
{
    std::string r = line_of("Drive %c info:\n\n", letter);
    // The audio CD report holds only the total and the entry count, given as tracks.
    if (std::strcmp(label, " Audio CD") == 0) {
        r += bytes_line("Total space      ", space.total_bytes, "\n\n");
        r += line_of("This is audio CD with %" PRId64 " audio tracks.\n", entry_count);
        return r;
    }
    const int64_t used = space.total_bytes - space.free_bytes;
    r += bytes_line("Total space      ", space.total_bytes);
    r += bytes_line("Free space       ", space.free_bytes);
    r += bytes_line("Used space       ", used);
    if (usage.file_bytes > 0) {
        r += bytes_line("Bytes in files   ", usage.file_bytes);
        r += bytes_line("Waste space      ", waste_of(space, usage));
    }
    // A drive without clusters counts as empty rather than printing "nan".
    float full = 0.0f;
    // Free 25 of 100 bytes prints 75.00%.
    if (space.total_bytes > 0)
        full = 100.0f - (float(space.free_bytes) / float(space.total_bytes)) * 100.0f;
    r += line_of("Drive is %.2f%% full.\n\n", double(full));
    r += line_of("Bytes / sector    - %" PRId64 " bytes\n", space.bytes_per_sector);
    r += line_of("Cluster size      - %" PRId64 " bytes\n", space.cluster_bytes);
    r += line_of("Sectors / cluster - %" PRId64 "\n", space.sectors_per_cluster);
    r += line_of("Free clusters     - %" PRId64 "\n", space.free_clusters);
    r += line_of("Used clusters     - %" PRId64 "\n", space.total_clusters - space.free_clusters);
    r += line_of("Total clusters    - %" PRId64 "\n\n", space.total_clusters);
    // No blank follows the dash; the label's first character takes that place, as in " Audio CD".
    r += line_of("Volume name       -%s\n\n", label);
    return r;
}

void drive_info()
{
    press_grid_button(512, 403, 128);
    status_show("Counting waste space of current drive...");
    const DriveUsage usage = drive_usage();
    status_clear();
    wait_release();

    const char* error = nullptr;
    int handle = -1;
    // Nothing is reported when the current drive cannot be changed to.
    if (change_drive(current_drive()) == 0) {
        // The report goes through a swap file on C:, created before anything else. A failed
        // creation resets handle so that it is not closed.
        if (dos_create("c:/vizar.tmp", handle) != DOS_OK) {
            handle = -1;
            error = "Error: Can't make swapfile C:\\VIZAR.TMP";
        } else {
            const char letter = current_drive();
            read_volume_label(letter);
            // disk_space_info is shared. C's free space is checked first; then the drive is
            // selected again and its own figures refill disk_space_info before the report reads
            // them. With fewer than 2000 bytes free on C, nothing is written, and the still open
            // file is closed further down.
            disk_space('C');
            if (disk_space_info.free_bytes < 2000) {
                error = "Error: No space to make swapfile C:\\VIZAR.TMP";
            } else {
                change_drive(letter);
                disk_space(letter);
                const std::string report = drive_report(letter, disk_space_info, volume_label.text,
                                                        usage, active().entry_count);
                const bool written = write_all(handle, report);
                dos_close(handle);
                handle = -1;
                if (!written)
                    error = "Error: No space to make swapfile C:\\VIZAR.TMP";
                else if (view_file("c:\\vizar.tmp") == 4)
                    quit_requested = 1;
            }
        }
    }
    if (handle >= 0)
        dos_close(handle);
    // The swap file is removed on every path, even when it was never created.
    dos_discard("c:/vizar.tmp");
    // A count cut short by an unreadable folder left the report without its
    // file figures: the reason stays on view once the report is closed.
    if (error == nullptr && usage.failed)
        error = "System error: Unexpected end of dir!!!";
    hide_pointer();
    // An error stays on the status line once the button is drawn released.
    if (error != nullptr)
        status_show(error);
    put_sprite(main_at(512, 403), 512, 403, 128, 18);
    status_timer = 0;
}
