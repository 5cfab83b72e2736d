// QMDRIVES.CFG: labels kept in the map file, and the map handed to the tools.
#include "dos/drive_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos.h"
#include "platform/hostfile.h"

namespace {

// Blanks, tabs, carriage returns and line feeds go from both ends; read_lines splits on '\n' only,
// so this is what drops the '\r' of a CRLF file's line before it is parsed.
std::string trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string expand_home(const std::string& dir)
{
    // Only "~" alone or a leading "~/" is expanded, and only when HOME is an absolute path:
    // "~/dos" with HOME=/home/u gives "/home/u/dos", while "~user/dos" is returned as written.
    if (dir == "~" || dir.rfind("~/", 0) == 0) {
        const char* home = getenv("HOME");
        if (home != nullptr && home[0] == '/')
            return home + dir.substr(1);
    }
    return dir;
}

// Two folder names are the same folder when device and inode agree; when
// either cannot be examined, when their texts agree.
bool same_folder(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    // stat follows links, so a link to a drive's root counts as that root; the text comparison
    // strips trailing slashes but keeps a lone "/".
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::string x = a, y = b;
    while (x.size() > 1 && x.back() == '/')
        x.pop_back();
    while (y.size() > 1 && y.back() == '/')
        y.pop_back();
    return x == y;
}

// The file's lines without their line feeds; false when it exists and
// cannot be read.
bool read_lines(const std::string& path, std::vector<std::string>& lines, bool& ends_with_newline)
{
    lines.clear();
    ends_with_newline = true;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        struct stat st;
        // A missing file reads as empty and succeeds; lstat does not follow links, so a dangling
        // link of that name, or any other failure to open, gives false.
        return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    }
    std::stringstream all;
    all << in.rdbuf();
    if (in.bad())
        return false;
    const std::string text = all.str();
    size_t i = 0;
    // Lines keep any '\r'; an empty file gives no lines with ends_with_newline still true, and
    // text after the last '\n' becomes a final line with ends_with_newline false.
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) {
            lines.push_back(text.substr(i));
            ends_with_newline = false;
            break;
        }
        lines.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return true;
}

// Writes the text under a fresh name in the folder and renames it over
// `path`: the old file (or a link of that name) is replaced whole.
bool replace_file(const std::string& dir, const std::string& path, const std::string& text)
{
    // dir comes from folder_of and ends in '/', so the temporary file lies in the map file's own
    // folder and rename can replace it in one step.
    std::string temp = dir + ".qmdrives.XXXXXX";
    struct stat old;
    mode_t mode = 0644;
    // Only an existing regular file lends its permission bits; a link or a missing file gives
    // 0644.
    if (lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    if (host_write_fresh_file(temp, text, mode) != 0)
        return false;
    const bool ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

std::string folder_of(const std::string& dir)
{
    // An empty folder means the working directory, so the map file becomes "./QMDRIVES.CFG".
    if (dir.empty())
        return "./";
    return dir.back() == '/' ? dir : dir + "/";
}

}  // namespace

std::string dos_drive_spec(char letter)
{
    // For example, D mapped to /data with label GAMES and read-only gives
    // "D=/data,label=GAMES,ro"; floppy is spelt out only for letters after B.
    DosDrive d = dos_drive_info(letter);
    if (!d.mapped)
        return "";
    std::string mapping = std::string(1, d.letter) + "=" + d.root;
    if (d.has_label)
        mapping += ",label=" + d.label;
    if (d.read_only)
        mapping += ",ro";
    if (d.floppy && d.letter > 'B')
        mapping += ",floppy";
    return mapping;
}

bool parse_drive_line(std::string_view line, DriveLine& out)
{
    std::string t = trim(line);
    // The letter must sit directly before '=': "c = /x" trims to a line whose second character is
    // a blank and is refused.
    if (t.size() < 2 || t[1] != '=' || t[0] == '#' || t[0] == ';')
        return false;
    char letter = t[0];
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return false;
    out = DriveLine();
    out.letter = letter;
    size_t i = 2;
    bool first = true;
    for (;;) {
        size_t j = t.find(',', i);
        // Parts are split on every comma and trimmed: "d=~/g, ro ,label=W" gives dir "~/g",
        // options {"ro"} and label "W"; a later label part overrides an earlier one, and empty
        // parts are kept as options.
        std::string part = trim(std::string_view(t).substr(i, j == std::string::npos ? j : j - i));
        if (first) {
            out.dir = part;
            first = false;
        } else if (part.rfind("label=", 0) == 0) {
            out.has_label = true;
            out.label = trim(part.substr(6));
        } else {
            out.options.push_back(part);
        }
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    return true;
}

int dos_store_drive_label(const std::string& dir, char letter, std::string_view label)
{
    const std::string mapping = dos_drive_spec(letter);
    const DosDrive drive = dos_drive_info(letter);
    // The spec serves only to tell whether the letter is mapped in this run.
    if (mapping.empty())
        return DRIVE_FILE_NOT_MAPPED;
    const std::string folder = folder_of(dir);
    const std::string path = folder + DRIVE_MAP_FILE;
    std::vector<std::string> lines;
    bool newline_at_end = true;
    if (!read_lines(path, lines, newline_at_end))
        return DRIVE_FILE_READ_ERROR;

    // The last line of the letter is the one that counts when the map is read.
    int found = -1;
    DriveLine line;
    for (size_t k = 0; k < lines.size(); k++) {
        DriveLine l;
        if (parse_drive_line(lines[k], l) && l.letter == drive.letter) {
            found = int(k);
            line = l;
        }
    }
    const std::string label_option = ",label=" + std::string(label);
    // The line keeps its folder as written (unexpanded) and its other options, while any old label
    // parts are dropped and the new one goes last; a CRLF line keeps its '\r'.
    if (found >= 0 && !line.dir.empty()) {
        if (!same_folder(expand_home(line.dir), drive.root))
            return DRIVE_FILE_OTHER_FOLDER;
        std::string text = std::string(1, drive.letter) + "=" + line.dir;
        for (const std::string& o : line.options)
            text += "," + o;
        text += label_option;
        if (!lines[found].empty() && lines[found].back() == '\r')
            text += '\r';
        lines[found] = text;
    } else {
        // No line, or one that takes the mapping away: the run's mapping
        // with the label is added after it.
        std::string text = std::string(1, drive.letter) + "=" + drive.root;
        if (drive.read_only)
            text += ",ro";
        if (drive.floppy && drive.letter > 'B')
            text += ",floppy";
        lines.push_back(text + label_option);
        // The appended line always ends in a line feed, even when the file before did not.
        newline_at_end = true;
    }
    std::string out;
    for (size_t k = 0; k < lines.size(); k++) {
        out += lines[k];
        // A final line feed is written only when the file had one or a line was appended, so the
        // rest of the file keeps its bytes.
        if (k + 1 < lines.size() || newline_at_end)
            out += '\n';
    }
    return replace_file(folder, path, out) ? DRIVE_FILE_OK : DRIVE_FILE_WRITE_ERROR;
}

int dos_reload_drive_label(const std::string& dir, char letter)
{
    const DosDrive drive = dos_drive_info(letter);
    if (!drive.mapped)
        return 1;
    std::vector<std::string> lines;
    bool newline_at_end = true;
    if (!read_lines(folder_of(dir) + DRIVE_MAP_FILE, lines, newline_at_end))
        return 1;
    DriveLine line;
    bool found = false;
    for (const std::string& text : lines) {
        DriveLine l;
        if (parse_drive_line(text, l) && l.letter == drive.letter) {
            line = l;
            found = true;
        }
    }
    // Every case with nothing to take gives 1, including an unreadable or missing file, an empty
    // folder and a line for another folder.
    if (!found || !line.has_label || line.dir.empty() ||
        !same_folder(expand_home(line.dir), drive.root))
        return 1;
    return dos_set_drive_label(drive.letter, line.label) == 0 ? 0 : 1;
}

void dos_export_drive_map(const std::string& settings_dir)
{
    std::string map;
    // Letters are visited from A to Z, so the list is in drive order; setenv overwrites earlier
    // values, and tools started afterwards inherit both variables.
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        std::string mapping = dos_drive_spec(letter);
        // A folder name with a line feed cannot be passed one a line.
        if (mapping.empty() || mapping.find('\n') != std::string::npos)
            continue;
        map += mapping + "\n";
    }
    setenv("QM_DRIVES", map.c_str(), 1);
    setenv("QM_SETTINGS_DIR", settings_dir.c_str(), 1);
}

bool dos_imported_drive_map(std::vector<std::string>& specs, std::string& settings_dir)
{
    const char* map = getenv("QM_DRIVES");
    const char* dir = getenv("QM_SETTINGS_DIR");
    specs.clear();
    // An empty QM_DRIVES still counts as given (no specs), but an empty settings folder does not.
    if (map == nullptr || dir == nullptr || dir[0] == 0)
        return false;
    settings_dir = dir;
    std::string text = map;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        std::string line = text.substr(i, j == std::string::npos ? j : j - i);
        // Blank lines are skipped; the others are kept untrimmed for the caller to parse.
        if (!trim(line).empty())
            specs.push_back(line);
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    return true;
}
