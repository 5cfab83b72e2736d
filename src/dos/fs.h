// File-system access layer: the long-name calls, existence test and the two
// path helpers the tree commands use on their working paths. Paths are DOS
// paths (X:\DIR\SUB) or host paths (see platform/dos.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Working paths of the tree commands hold at most this many bytes with the
// terminating zero.
constexpr size_t PATH_BUFFER = 500;

// Whether the file can be opened for reading (DOS path or host path).
[[nodiscard]] bool file_exists(std::string_view path);
// 0 when the long-file-name interface is available, -1 when it is missing.
// Always available here.
int lfn_available();

// Long-name calls: 0 on success, -1 on failure.
int lfn_rename(const char* old_path, const char* new_path);
int lfn_mkdir(const char* path);
int lfn_unlink(const char* path);      // -1 also when the file does not exist
// Finds the entry named by the path's last component (a long name or an 8.3
// name) and fills long_name (the host name, at most 259 bytes + zero) and
// short_name (the 8.3 name, 13 bytes + zero; empty when it is the same text as
// the long name). Returns a search handle (> 0) to pass to lfn_find_close, or
// -1 when nothing matches (buffers untouched).
int lfn_find_names(const char* path, char* long_name, char* short_name);
int lfn_find_names(std::string_view path, std::string& long_name, std::string& short_name);
void lfn_find_close(int handle);

// The parent directory, in place: C:\DIR\SUB -> C:\DIR, C:\DIR -> C:\, and
// C:\ stays C:\.
void path_up(char* path);
void path_up(std::string& path);
// path + '\' + name (no doubled separator after a root). The buffer version
// refuses (returns -1, path unchanged) when the result would not fit in
// capacity bytes with its zero; else 0.
int path_append(char* path, const char* name, size_t capacity = PATH_BUFFER);
void path_append(std::string& path, std::string_view name);
