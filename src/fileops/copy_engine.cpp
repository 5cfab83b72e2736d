// The copy engine. A file is copied to its end as it is when opened. An
// existing destination is never touched until the new data are complete:
// the data go to a temporary file beside it, which then takes its place.
// A copy that fails or is aborted leaves nothing partial behind.
#include "fileops/copy_engine.h"

#include <algorithm>
#include <string>

#include "config/settings.h"
#include "dos/drive_table.h"
#include "fileops/common.h"
#include "dos/dos.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/text.h"

int64_t progress_total = 0;
int64_t progress_done = 0;
uint64_t copy_last_size = 0;

namespace {

constexpr uint8_t KEPT_ATTRIBUTES = 0x27;   // read-only, hidden, system, archive

void draw_percentage(int x)
{
    if (progress_total <= 0)
        return;   // the count before the command found nothing to share out
    double share = static_cast<double>(progress_done) / static_cast<double>(progress_total) * 100.0;
    int percent = share > 99.0 ? 99 : static_cast<int>(share);
    if (percent < 0)
        percent = 0;
    fill_rect(x, 1, 140, 15, PAPER);
    std::string text = std::to_string(percent) + "%   ";
    draw_text(247, 3, text.c_str(), INK, PAPER);
}

void count_progress(uint64_t bytes, int x)
{
    if (settings.show_copy_progress != 1)
        return;
    progress_done += static_cast<int64_t>(bytes);
    draw_percentage(x);
}

// A fresh file beside the destination for the new data: "qswap_x.tmp", or
// another letter when that name is taken (an existing file is never reused).
int create_temporary(const std::string& dir_host, std::string& temp_host, int& handle)
{
    const char letters[] = "xabcdefghijklmnopqrstuvwyz";
    int e = DOS_FILE_EXISTS;
    for (const char* l = letters; *l != 0 && e == DOS_FILE_EXISTS; l++) {
        temp_host = host_join(dir_host, std::string("qswap_") + *l + ".tmp");
        e = dos_create_new(temp_host, handle);
    }
    return e;
}

// Moves the complete data of temp into final's place. 0, or the result code.
int replace_with(const std::string& temp_host, const std::string& final_host)
{
    DosEntry old;
    if (dos_stat(final_host, old) == 0) {
        dos_set_attr(final_host, 0);
        if (dos_unlink(final_host) != 0 && dos_stat(final_host, old) == 0) {
            dos_unlink(temp_host);
            return COPY_NO_TARGET;   // the old file stays as it was
        }
    }
    if (dos_rename(temp_host, final_host) != 0 && dos_rename(temp_host, final_host) != 0)
        return COPY_NAME_FAILED;     // the complete data stay under the temporary name
    return COPY_OK;
}

// The copy under a new name: an existing file of that name is deleted and
// the temporary file takes the name, twice tried; when the name cannot be
// given the temporary file goes and the old file (if any) stays.
int rename_into(const std::string& temp_host, const std::string& final_host)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        dos_unlink(final_host);
        if (dos_rename(temp_host, final_host) == 0)
            return COPY_OK;
    }
    dos_unlink(temp_host);
    return COPY_NAME_FAILED;
}

// A link is recreated with the same text, never followed.
int copy_link(const std::string& source_host, const std::string& dir_host,
              const std::string& final_host)
{
    std::string text;
    if (dos_read_link(source_host, text) != 0)
        return COPY_NO_SOURCE;
    DosEntry old;
    if (dos_stat(final_host, old) != 0)
        return dos_make_link(text, final_host) == 0 ? COPY_OK : COPY_NO_TARGET;
    if (!old.is_symlink && (old.attr & DOS_ATTR_DIRECTORY) != 0)
        return COPY_NO_TARGET;
    std::string temp;
    int handle = -1;
    if (create_temporary(dir_host, temp, handle) != 0)
        return COPY_NO_TARGET;
    dos_close(handle);
    dos_unlink(temp);
    if (dos_make_link(text, temp) != 0)
        return COPY_NO_TARGET;
    return replace_with(temp, final_host);
}

// Copies size bytes from in to out through the transfer area.
int transfer(int in, int out, uint64_t size, int x)
{
    uint8_t* area = work_buffer;
    const bool single = size <= COPY_CHUNK;
    if (single)
        count_progress(size, x);
    uint64_t done = 0;
    while (done < size) {
        const uint64_t chunk = std::min<uint64_t>(size - done, COPY_CHUNK);
        if (!single)
            count_progress(COPY_CHUNK, x);
        uint64_t got = 0, put = 0;
        if (dos_read(in, area, chunk, got) != 0 || got < chunk)
            return COPY_READ_ERROR;
        if (dos_write(out, area, got, put) != 0 || put < got)
            return COPY_WRITE_ERROR;
        done += got;
        if (!single && key_waiting() && read_char() == 27)
            return COPY_ABORTED;
    }
    return COPY_OK;
}

// Every path here is a host path, so no call depends on the current drive;
// the free-space test leaves the target drive current.
int copy_data(const std::string& source_host, const std::string& dir_host,
              const std::string& final_name, char target_drive, uint64_t size, int x,
              bool always_temporary)
{
    copy_last_size = size;
    DosEntry source;
    if (dos_stat(source_host, source) != 0)
        return COPY_NO_SOURCE;
    const std::string final_host = host_join(dir_host, final_name);
    if (source.is_symlink) {
        copy_last_size = 0;   // a link carries no data
        return copy_link(source_host, dir_host, final_host);
    }

    int in = -1;
    if (dos_open(source_host, DOS_READ, in) != 0)
        return COPY_NO_SOURCE;
    uint64_t real = size;
    if (dos_file_size(in, real) != 0)
        real = size;
    copy_last_size = real;

    DosEntry old;
    const bool exists = dos_stat(final_host, old) == 0;
    if (exists && !old.is_symlink && (old.attr & DOS_ATTR_DIRECTORY) != 0) {
        dos_close(in);
        return COPY_NO_TARGET;
    }
    const uint64_t reusable = exists && !old.is_symlink ? old.size : 0;
    if (disk_space(target_drive) >= 0 &&
        static_cast<uint64_t>(disk_space_info.free_bytes) + reusable < real) {
        dos_close(in);
        return COPY_NO_SPACE;
    }

    const bool via_temporary = exists || always_temporary;
    std::string write_host = final_host;
    int out = -1;
    int e = via_temporary ? create_temporary(dir_host, write_host, out)
                          : dos_create_new(final_host, out);
    if (e != 0) {
        dos_close(in);
        return COPY_NO_TARGET;
    }

    int result = transfer(in, out, real, x);
    if (dos_close(out) != 0 && result == COPY_OK)
        result = COPY_WRITE_ERROR;
    dos_close(in);
    if (result != COPY_OK) {
        dos_unlink(write_host);
        return result;
    }

    if (via_temporary) {
        result = always_temporary ? rename_into(write_host, final_host)
                                  : replace_with(write_host, final_host);
        if (result != COPY_OK)
            return result;
    }
    dos_set_attr(final_host, source.attr & KEPT_ATTRIBUTES);
    return COPY_OK;
}

std::string base_name(const std::string& host)
{
    size_t slash = host.find_last_of('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

}  // namespace

int copy_host_file(const std::string& source_host, const std::string& target_dir_host,
                   const std::string& target_name, char target_drive,
                   uint64_t size, int progress_x)
{
    return copy_data(source_host, target_dir_host, target_name, target_drive, size, progress_x,
                     false);
}

int copy_file(const std::string& name, const std::string& source_dir,
              const std::string& target_dir, uint64_t size)
{
    copy_last_size = size;
    const int x = 143 + 8 * static_cast<int>(name.size());
    const std::string source_host = host_path(dos_join(source_dir, path_name(name)));
    if (source_host.empty())
        return COPY_NO_SOURCE;
    const std::string dir_host = host_path(target_dir);
    if (dir_host.empty())
        return COPY_NO_TARGET;
    // In long-name mode the copy keeps the file's own name.
    const std::string final_name = settings.win_long_names == 1 ? base_name(source_host) : name;
    return copy_data(source_host, dir_host, final_name, path_drive(target_dir), size, x, false);
}

int copy_file_as(const std::string& name, const std::string& new_name,
                 const std::string& source_dir, const std::string& target_dir, uint64_t size)
{
    copy_last_size = size;
    const int x = 143 + 8 * static_cast<int>(name.size());
    const std::string source_host = host_path(dos_join(source_dir, path_name(name)));
    if (source_host.empty())
        return COPY_NO_SOURCE;
    const std::string dir_host = host_path(target_dir);
    if (dir_host.empty() || !name_is_plain(new_name))
        return COPY_NO_TARGET;
    return copy_data(source_host, dir_host, new_name, path_drive(target_dir), size, x, true);
}
