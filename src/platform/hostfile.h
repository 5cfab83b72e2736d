// Small host-file services for the configuration: whole-file reads, complete
// and durable writes, one-step replacement, and program look-up on PATH.
// Paths here are host paths.
#pragma once

#include <string>
#include <string_view>

// Reads the whole file into `data`. 0 = read, 1 = cannot be opened or read,
// 2 = not enough memory for its text. `data` is untouched unless 0.
int host_read_file(const std::string& path, std::string& data);

// Creates the file afresh (whatever had the name, a link too, is removed
// first, never written through), writes all of `data` and flushes it to the
// disk. The new file takes the permission bits of `like` when that file
// exists. 0 on success, -1 on any failure (a partial file is removed).
int host_write_file_synced(const std::string& path, std::string_view data,
                           const std::string& like = "");

// Writes all of `data` to a fresh file made from `temp`, a path ending in
// XXXXXX that becomes the file's name, with the permission bits `mode`, and
// flushes it to the disk. 0, or -1 with nothing left behind.
int host_write_fresh_file(std::string& temp, std::string_view data, unsigned mode);

// Puts `from` in the place of `to` in one step: readers see either the old
// or the new file, never none. 0 on success, -1 on failure.
int host_replace_file(const std::string& from, const std::string& to);

// Removes a file; 0 on success, -1 on failure.
int host_remove_file(const std::string& path);

// True when `path` names a regular file (links followed).
bool host_is_file(const std::string& path);

// Full path of the executable regular file `name` in the first PATH
// directory that has one; "" when there is none. `name` must be a bare name.
std::string host_find_on_path(std::string_view name);
