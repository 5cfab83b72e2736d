// The long-name calls, the existence test and the path helpers over the DOS
// personality.
#include "dos/fs.h"

#include <cstring>

#include "dos/dos.h"

bool file_exists(std::string_view path) {
    // An empty path is refused without asking the DOS layer; otherwise the file is opened for
    // reading and closed at once.
    if (path.empty()) return false;
    int handle = -1;
    if (dos_open(path, DOS_READ, handle) != 0) return false;
    dos_close(handle);
    return true;
}

int lfn_available() { return 0; }

int lfn_rename(const char* old_path, const char* new_path) {
    return dos_rename(old_path, new_path) == 0 ? 0 : -1;
}

int lfn_mkdir(const char* path) { return dos_mkdir(path) == 0 ? 0 : -1; }

int lfn_unlink(const char* path) { return dos_unlink(path) == 0 ? 0 : -1; }

// Searches end at once; the handle only has to be positive.
constexpr int FIND_HANDLE = 1;

int lfn_find_names(std::string_view path, std::string& long_name, std::string& short_name) {
    DosFind f;
    // Read-only, hidden, system and directory entries match as well as plain files.
    const uint8_t every = DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM |
                          DOS_ATTR_DIRECTORY | DOS_ATTR_ARCHIVE;
    if (dos_find_first(path, every, f, true) != 0) return -1;
    long_name = f.long_name;
    short_name = f.name == f.long_name ? std::string() : f.name;
    // The search is closed before returning, so the handle is a fixed number and lfn_find_close
    // has nothing to do.
    dos_find_close(f);
    return FIND_HANDLE;
}

int lfn_find_names(const char* path, char* long_name, char* short_name) {
    std::string l, s;
    if (path == nullptr || lfn_find_names(std::string_view(path), l, s) < 0) return -1;
    // The callers' buffers must hold 260 and 14 bytes, zeros included.
    if (l.size() > 259) l.resize(259);
    if (s.size() > 13) s.resize(13);
    memcpy(long_name, l.c_str(), l.size() + 1);
    memcpy(short_name, s.c_str(), s.size() + 1);
    return FIND_HANDLE;
}

void lfn_find_close(int) {}

void path_up(char* path) {
    size_t len = strlen(path);
    // The scan starts at the end zero and never looks at index 0. C:\DIR\SUB loses \SUB, and
    // C:\DIR becomes C:, whose backslash is put back below.
    for (size_t i = len; i >= 1; --i) {
        if (path[i] == '\\') {
            path[i] = 0;
            break;
        }
    }
    if (strlen(path) == 2 && path[1] == ':') {
        path[2] = '\\';
        path[3] = 0;
    }
}

void path_up(std::string& path) {
    size_t i = path.size() > 1 ? path.find_last_of('\\') : std::string::npos;
    if (i != std::string::npos && i >= 1) path.resize(i);
    if (path.size() == 2 && path[1] == ':') path += '\\';
}

int path_append(char* path, const char* name, size_t capacity) {
    size_t len = strlen(path);
    size_t add = strlen(name);
    const bool sep = len == 0 || path[len - 1] != '\\';
    if (len + (sep ? 1 : 0) + add + 1 > capacity) return -1;
    if (sep) path[len++] = '\\';
    memcpy(path + len, name, add + 1);
    return 0;
}

void path_append(std::string& path, std::string_view name) {
    if (path.empty() || path.back() != '\\') path += '\\';
    path += name;
}
