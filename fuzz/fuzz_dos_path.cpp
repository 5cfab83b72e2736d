// Fuzzes DOS path resolution, find first/next, the path helpers and the 8.3
// alias scheme. A path that resolves on a drive must stay below its root, and
// a directory's 8.3 names must be unique, short and legal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "dos/fs.h"
#include "dos/dos.h"

namespace {

// Host folder made once by setup; check_below_root compares every resolved path against it.
std::string root;

void setup() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qmfuzzXXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    root = pattern;
    namespace fs = std::filesystem;
    for (const char* d : {"Program Files/App", "DOS", "a b/c d/e f", ".hidden dir"})
        fs::create_directories(root + "/" + d);
    for (const char* f : {"README.TXT", "readme.txt", "Long File Name.text", "DOS/COMMAND.COM",
                          "a b/c d/x.y.z", "caf\xc3\xa9.txt", "Program Files/App/tool.exe"})
        std::ofstream(root + "/" + f) << "x";
    // Link failures are ignored; the rest of the tree is still used.
    std::error_code ec;
    fs::create_symlink("..", root + "/DOS/up", ec);
    fs::create_symlink("/etc", root + "/etc-link", ec);
    dos_reset_drives();
    dos_map_drive("C=" + root);
    dos_map_drive("E=" + root + "/a b,ro");
    dos_set_drive('C');
}

// Accepts BASE or BASE.EXT with 1 to 8 base characters, 1 to 3 extension characters and one dot at
// most, using only upper-case letters, digits and the listed punctuation. For example
// "LONGFI~1.TEX" passes, while "readme.txt" fails on its lower case.
bool legal_alias(const std::string& a) {
    size_t dot = a.find('.');
    std::string base = a.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : a.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && (ext.empty() || ext.find('.') != std::string::npos)) return false;
    for (char c : base + ext)
        if (!(isupper(static_cast<unsigned char>(c)) || isdigit(static_cast<unsigned char>(c)) ||
              strchr("!#$%&'()-@^_`{}~", c) != nullptr))
            return false;
    return true;
}

// Inputs starting with '/' are skipped. Every other resolved path must equal root or start with
// root plus '/', and must contain no "/../" or "/./" piece, so an input like "..\..\etc" that
// climbs past the drive root traps.
void check_below_root(const std::string& path, const std::string& host) {
    if (path.empty() || path[0] == '/') return;
    if (host != root && host.compare(0, root.size() + 1, root + "/") != 0) __builtin_trap();
    if (host.find("/../") != std::string::npos || host.find("/./") != std::string::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The function-local static runs setup once per process, on the first input.
    static bool ready = (setup(), true);
    (void)ready;
    if (size == 0) return 0;
    // The first byte is the attribute mask for find-first, and its lowest bit also sets
    // find-first's last argument; the rest is the text.
    const uint8_t mask = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // The text as one path, on drive C:, on the read-only E: and as given.
    for (const std::string& path : {text, "C:\\" + text, "E:" + text, "c:/DOS/" + text}) {
        std::string host, dos;
        if (dos_resolve(path, host) == 0) check_below_root(path, host);
        dos_full_path(path, dos);
        DosFind f;
        int n = 0;
        // At most 50 matches per path, so a large listing cannot stall one input; every match must
        // carry both a short and a long name.
        for (int e = dos_find_first(path, mask, f, (mask & 1) != 0); e == 0 && n < 50; e = dos_find_next(f), ++n)
            if (f.name.empty() || f.long_name.empty()) __builtin_trap();
        std::string l, s;
        lfn_find_names(path, l, s);
        file_exists(path.c_str());
        uint8_t attr = 0;
        dos_get_attr(path, attr);
    }
    // Writing calls on the read-only drive never succeed.
    if (dos_mkdir("E:\\" + text) == 0 || dos_unlink("E:\\" + text) == 0) __builtin_trap();

    // The path helpers on a 500-byte buffer.
    char buf[PATH_BUFFER];
    // At most 200 bytes of input go into the start, so the copy usually fits, and path_append then
    // meets the full text.
    std::string start = "C:\\" + text.substr(0, 200);
    memcpy(buf, start.c_str(), std::min(start.size() + 1, sizeof buf));
    // Forces termination when the copy was cut at the buffer size.
    buf[sizeof buf - 1] = 0;
    path_append(buf, text.c_str());
    // After any append, the string must still end inside the buffer.
    if (strlen(buf) >= sizeof buf) __builtin_trap();
    path_up(buf);
    path_up(buf);

    // The text as a directory of names, one per line.
    std::vector<std::string> names;
    std::set<std::string> unique_names;
    size_t i = 0;
    // Splits the text at newlines into at most 64 names. Empty names, "." and "..", and names
    // holding '/' or NUL are dropped, as are repeated names, since no real directory holds them.
    while (i < text.size() && names.size() < 64) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        std::string name = text.substr(i, j - i);
        i = j + 1;
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos || !unique_names.insert(name).second)
            continue;
        names.push_back(name);
    }
    // Each alias must be legal 8.3, and no two aliases may be equal.
    std::vector<std::string> aliases = dos_assign_short_names(names);
    std::set<std::string> seen;
    for (const std::string& a : aliases) {
        if (!legal_alias(a)) __builtin_trap();
        if (!seen.insert(a).second) __builtin_trap();
    }
    return 0;
}
