/*
 * Lists, tests and extracts archives by running the lsar and unar tools. read_entries turns lsar's
 * JSON listing into ArchiveEntry records through parse_listing. list_archive prints them as a
 * fixed-width table under the archive's DOS path, using the configured date separator.
 * test_archive runs lsar's test and reports the first failure it finds. extract_archive first
 * lists the archive, then rejects it if entry_problem finds any bad entry, then tests it, and only
 * then unpacks with unar into a stage, where ARJ folder names are repaired and folders are
 * optionally flattened.
 */
#include "archive_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "config/config.h"
#include "config/config_text.h"
#include "packer_common.h"
#include "tool_common.h"

using nlohmann::json;

namespace {

// A nonzero number or true counts as set; a missing key or any other type counts as unset.
bool flag(const json& e, const char* key)
{
    const auto it = e.find(key);
    return it != e.end() && ((it->is_number() && it->get<double>() != 0) ||
                             (it->is_boolean() && it->get<bool>()));
}

// A missing, non-numeric or non-positive value gives 0; fractions are cut, so 12.9 gives 12.
uint64_t count(const json& e, const char* key)
{
    const auto it = e.find(key);
    if (it == e.end() || !it->is_number())
        return 0;
    const double v = it->get<double>();
    return v > 0 ? static_cast<uint64_t>(v) : 0;
}

// A link, device, pipe or socket, by the entry's flags or its Unix mode.
std::string special_kind(const json& e)
{
    // The flags are checked before the mode bits, so a flagged link is a link whatever its mode
    // says.
    if (flag(e, "XADIsLink") || flag(e, "XADIsHardLink"))
        return "a link";
    if (flag(e, "XADIsCharacterDevice") || flag(e, "XADIsBlockDevice"))
        return "a device";
    if (flag(e, "XADIsFIFO"))
        return "a pipe";
    // Only an integer mode is read; the type bits of a regular file or folder give "".
    const auto mode = e.find("XADPosixPermissions");
    if (mode != e.end() && mode->is_number_integer()) {
        switch (mode->get<int64_t>() & S_IFMT) {
        case S_IFLNK: return "a link";
        case S_IFCHR: case S_IFBLK: return "a device";
        case S_IFIFO: return "a pipe";
        case S_IFSOCK: return "a socket";
        default: break;
        }
    }
    return "";
}

// The stored checksum: a key ending in CRC32 gives 8 hex digits, one ending
// in CRC16 or CRC 4.
std::string checksum_of(const json& e)
{
    // The first matching key in iteration order wins. A key ending in plain CRC counts as narrow:
    // the value 0x1A2B3C4D gives "1A2B3C4D" under a CRC32 key and "3C4D" under a CRC16 key.
    for (const auto& [key, value] : e.items()) {
        if (!value.is_number_integer())
            continue;
        const bool wide = key.size() >= 5 && key.compare(key.size() - 5, 5, "CRC32") == 0;
        const bool narrow = (key.size() >= 5 && key.compare(key.size() - 5, 5, "CRC16") == 0) ||
                            (key.size() >= 3 && key.compare(key.size() - 3, 3, "CRC") == 0);
        if (!wide && !narrow)
            continue;
        char text[16];
        const auto v = static_cast<uint64_t>(value.get<int64_t>());
        std::snprintf(text, sizeof text, wide ? "%08X" : "%04X",
                      static_cast<unsigned>(v & (wide ? 0xFFFFFFFFu : 0xFFFFu)));
        return text;
    }
    return "";
}

// "2026-12-13 10:30:33 +0000": the date and the hours and minutes as stored.
void split_date(const json& e, ArchiveEntry& out)
{
    const auto it = e.find("XADLastModificationDate");
    if (it == e.end() || !it->is_string())
        return;
    const std::string s = it->get<std::string>();
    // Only a string with '-' at 4 and 7, a space at 10 and ':' at 13 is split; otherwise date and
    // time stay empty as they were.
    if (s.size() >= 16 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':') {
        out.date = s.substr(0, 10);
        out.time = s.substr(11, 5);
    }
}

// The file name of a path, for messages.
std::string base_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// unar takes RAR archives whose names differ in a number ("a4.rar",
// "a5.rar") for volumes of one archive and then reads neither. A RAR archive
// is read through a link of its own in a private folder, so that it is read
// alone; the link and folder go when this does.
struct ReadAlone {
    std::string dir, link;
    explicit ReadAlone(const std::string& archive)
    {
        const size_t dot = archive.rfind('.');
        std::string ext = dot == std::string::npos ? "" : archive.substr(dot);
        // OR-ing with 0x20 lower-cases ASCII letters and leaves '.' as it is, so ".RAR" and ".Rar"
        // match too.
        for (char& c : ext)
            c = static_cast<char>(c | 0x20);
        if (ext != ".rar")
            return;
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        dir = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qm-rar-XXXXXX";
        if (mkdtemp(dir.data()) == nullptr) {
            dir.clear();
            return;
        }
        link = dir + "/archive.rar";
        // If the link cannot be made, path() falls back to the archive itself, and the destructor
        // still removes the empty folder.
        if (symlink(archive.c_str(), link.c_str()) != 0)
            link.clear();
    }
    ~ReadAlone()
    {
        if (!link.empty())
            unlink(link.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }
    // Not copyable, so the link and folder are removed exactly once.
    ReadAlone(const ReadAlone&) = delete;
    ReadAlone& operator=(const ReadAlone&) = delete;
    std::string path(const std::string& archive) const { return link.empty() ? archive : link; }
};

// Runs lsar with the arguments before the archive, confined to writing
// nowhere; its output (and errors) in text.
int run_lister(const std::vector<std::string>& switches, const std::string& archive, std::string& text)
{
    // alone lives until run_tool returns, so the link exists for the tool's whole run.
    const ReadAlone alone(archive);
    std::vector<std::string> args = {"lsar"};
    args.insert(args.end(), switches.begin(), switches.end());
    // "--" ends the switches, so an archive name starting with '-' is not taken for one.
    args.insert(args.end(), {"-nr", "--", alone.path(archive)});
    ToolRun how;
    how.stdin_null = true;
    how.errors_to_output = true;
    how.output = &text;
    how.confined = true;
    return run_tool(args, how);
}

// The entries of the archive; false with the reason printed.
bool read_entries(const std::string& archive, std::vector<ArchiveEntry>& entries)
{
    std::string text, why;
    // A negative status returns false without a message from this function.
    const int status = run_lister({"-j"}, archive, text);
    if (status < 0)
        return false;
    // Anything printed before the first '{' is skipped, since errors go into the same text.
    const size_t json_at = text.find('{');
    if (status != 0 || json_at == std::string::npos ||
        !parse_listing(text.substr(json_at), entries, why)) {
        say(base_name(archive) + " cannot be read: it is damaged or no archive");
        return false;
    }
    return true;
}

// The first entry lsar's test names as failed, or its last complaint.
std::string first_failure(const std::string& text)
{
    size_t start = 0;
    std::string last;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // A line like "a.txt... Wrong checksum", with no "OK." after the dots and something after
        // them, gives "a.txt: Wrong checksum" at once.
        const size_t dots = line.find("... ");
        if (dots != std::string::npos && line.find("OK.", dots) == std::string::npos &&
            line.find_first_not_of(' ', dots + 4) != std::string::npos)
            return line.substr(0, dots) + ": " + line.substr(dots + 4);
        // Otherwise the last line saying failed is kept and returned when no entry line matched.
        if (line.find("failed") != std::string::npos || line.find("Failed") != std::string::npos)
            last = line;
    }
    return last;
}

// Moves every file below the stage's folders into the stage itself (a
// later one replaces an earlier of the same name) and removes the folders.
void flatten(int root, int dirfd)
{
    // fdopendir gets a duplicate, because closedir closes the descriptor it was given and the
    // caller still needs dirfd.
    int copy = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (d == nullptr) {
        if (copy >= 0)
            close(copy);
        return;
    }
    // Every name is read and the stream closed before anything moves, so the renames and removals
    // cannot disturb the reading.
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    closedir(d);
    for (const std::string& n : names) {
        struct stat st;
        if (fstatat(dirfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int sub = openat(dirfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                // Owner rwx is added so the folder can be opened, read and emptied even when its
                // stored mode forbids it.
                fchmod(sub, st.st_mode | S_IRWXU);
                flatten(root, sub);
                close(sub);
            }
            // Removed once emptied; if a file was held back, the removal fails and the folder
            // stays.
            unlinkat(dirfd, n.c_str(), AT_REMOVEDIR);
        } else if (dirfd != root) {
            struct stat there;
            // A folder of that name at the top is never replaced; any other clash is overwritten
            // by renameat.
            if (fstatat(root, n.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode))
                say("left out " + n + ": a folder of that name is in the way");
            else
                renameat(dirfd, n.c_str(), root, n.c_str());
        }
    }
}

std::string with(std::string s, char from, char to)
{
    for (char& c : s)
        if (c == from)
            c = to;
    return s;
}

// unar takes '/' in an ARJ name for a character of the name unless the
// archive says otherwise ("d/b.txt" becomes the file "d_b.txt"), and ARJ
// archives made on Linux say nothing; such files are moved to the folders
// their names give.
void restore_folders(const std::string& stage, const std::vector<ArchiveEntry>& entries)
{
    for (const ArchiveEntry& e : entries) {
        // proper turns backslashes into slashes; made is what unar wrote, with slashes turned into
        // '_' first. "d/b.txt" gives proper "d/b.txt" and made "d_b.txt"; a name without '/' gives
        // equal strings and is skipped.
        const std::string proper = with(e.name, '\\', '/');
        const std::string made = with(with(e.name, '/', '_'), '\\', '/');
        if (made == proper)
            continue;
        struct stat st;
        // Moved only when unar's flattened file exists and the proper path does not, so nothing is
        // overwritten and a name unar already placed in a folder is left alone.
        if (lstat((stage + "/" + made).c_str(), &st) != 0 || lstat((stage + "/" + proper).c_str(), &st) == 0)
            continue;
        const size_t slash = proper.rfind('/');
        // The parent folders are made first; if that fails, the file keeps its made name.
        if (slash != std::string::npos && make_folders(stage + "/" + proper.substr(0, slash)) != 0)
            continue;
        if (rename((stage + "/" + made).c_str(), (stage + "/" + proper).c_str()) != 0)
            say("left out " + e.name + ": " + std::strerror(errno));
    }
}

std::string right(const std::string& s, size_t width)
{
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string left(const std::string& s, size_t width)
{
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string ratio(uint64_t size, uint64_t packed)
{
    // The percentage saved, cut toward zero: size 1000 and packed 250 give "75%", size 100 and
    // packed 150 give "-50%"; size 0 gives "0%" instead of dividing by zero.
    if (size == 0)
        return "0%";
    const double saved = (static_cast<double>(size) - static_cast<double>(packed)) * 100.0 / size;
    return std::to_string(static_cast<long long>(saved)) + "%";
}

// "2026-12-13" as the panels show dates: day, month, year of the century.
std::string panel_date(const std::string& date, char sep)
{
    // Only the ten-character form is read. atoi stops at each '-', and neither day nor month gets
    // a leading zero; the year keeps its last two digits.
    if (date.size() != 10)
        return "";
    const int year = std::atoi(date.c_str()), month = std::atoi(date.c_str() + 5),
              day = std::atoi(date.c_str() + 8);
    return std::to_string(day) + sep + std::to_string(month) + sep + std::to_string(year % 100);
}

// The width of the name column; longer names go on lines of their own, cut at LINE_WIDTH
// characters.
constexpr size_t NAME_WIDTH = 23;
constexpr size_t LINE_WIDTH = 79;

// The name padded to 23 columns, then the size and packed size right-aligned in 10 columns each
// and the ratio in 5, each separated by one space.
std::string figures(const std::string& name, uint64_t size, uint64_t packed)
{
    return left(name, NAME_WIDTH) + " " + right(std::to_string(size), 10) + " " +
           right(std::to_string(packed), 10) + " " + right(ratio(size, packed), 5);
}

}  // namespace

bool parse_listing(const std::string& text, std::vector<ArchiveEntry>& entries, std::string& why)
{
    entries.clear();
    // With false as the third argument, bad JSON gives a discarded value instead of throwing.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        why = "the listing cannot be read";
        return false;
    }
    const auto contents = root.find("lsarContents");
    if (contents == root.end() || !contents->is_array()) {
        why = "the listing names no entries";
        return false;
    }
    for (const json& e : *contents) {
        // Non-object items are skipped, but an object without a string name fails the whole
        // listing, and the entries already pushed stay in the vector.
        if (!e.is_object())
            continue;
        ArchiveEntry a;
        const auto name = e.find("XADFileName");
        if (name == e.end() || !name->is_string()) {
            why = "an entry has no readable name";
            return false;
        }
        a.name = name->get<std::string>();
        a.size = count(e, "XADFileSize");
        // Without a compressed size the entry counts as stored unpacked, so its ratio shows "0%".
        a.packed = e.contains("XADCompressedSize") ? count(e, "XADCompressedSize") : a.size;
        a.folder = flag(e, "XADIsDirectory");
        a.special = special_kind(e);
        a.checksum = checksum_of(e);
        split_date(e, a);
        entries.push_back(a);
    }
    return true;
}

std::string entry_problem(const ArchiveEntry& e)
{
    // The checks run in order: a special kind, then an empty name or one holding NUL, then an
    // absolute name ('/', '\' or a drive letter with ':'), then any ".." part.
    if (!e.special.empty())
        return "is " + e.special;
    const std::string& n = e.name;
    if (n.empty() || n.find('\0') != std::string::npos)
        return "has no usable name";
    if (n[0] == '/' || n[0] == '\\' ||
        (n.size() >= 2 && n[1] == ':' && ((n[0] | 0x20) >= 'a' && (n[0] | 0x20) <= 'z')))
        return "has an absolute name";
    size_t start = 0;
    // The loop runs up to and including the end of the name so that the last part is checked too;
    // "a\..\b" fails at its middle part.
    while (start <= n.size()) {
        size_t end = n.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = n.size();
        if (n.compare(start, end - start, "..") == 0)
            return "leads out of its folder";
        start = end + 1;
    }
    return "";
}

std::string listing_text(const std::string& dos_path, const std::vector<ArchiveEntry>& entries,
                         char date_separator)
{
    const std::string rule = std::string(NAME_WIDTH, '-') + " ---------- ---------- ----- -------- ----- --------\n";
    std::string out = "Archive: " + dos_path + "\n\n";
    out += left("Name", NAME_WIDTH) + "     Length     Packed Ratio     Date  Time Checksum\n" + rule;
    uint64_t files = 0, size = 0, packed = 0;
    for (const ArchiveEntry& e : entries) {
        // Folders are neither listed nor counted in the totals.
        if (e.folder)
            continue;
        files++;
        size += e.size;
        packed += e.packed;
        std::string name = e.name;
        // A 100-character name prints as 79 characters, then 21, then a figures row with an empty
        // name column.
        if (name.size() > NAME_WIDTH) {
            // Its own lines, cut into pieces that fit.
            for (size_t at = 0; at < name.size(); at += LINE_WIDTH)
                out += name.substr(at, LINE_WIDTH) + "\n";
            name.clear();
        }
        out += figures(name, e.size, e.packed) + " " + right(panel_date(e.date, date_separator), 8) +
               " " + right(e.time, 5) + " " + right(e.checksum, 8);
        // Trims the trailing spaces left by an empty date, time or checksum column.
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        out += "\n";
    }
    out += rule;
    // The file count fills the name column, right-aligned in 6, as in "     3 files".
    std::string totals = figures(right(std::to_string(files), 6) + (files == 1 ? " file" : " files"),
                                 size, packed);
    return out + totals + "\n";
}

std::string dos_path_of(const std::string& host_path)
{
    char real[PATH_MAX];
    const std::string name = base_name(host_path);
    // When the path cannot be resolved, or no mapped drive holds it, only the file name is shown.
    if (realpath(host_path.c_str(), real) == nullptr)
        return name;
    const std::string path = real;
    // The drive whose folder holds the path most closely.
    DosDrive best;
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        const DosDrive d = dos_drive_info(letter);
        if (!d.mapped)
            continue;
        char root[PATH_MAX];
        if (realpath(d.root.c_str(), root) == nullptr)
            continue;
        const std::string r = root;
        // A root matches only at a folder boundary, so a drive on /data does not claim /database;
        // "/" holds everything.
        const bool inside = r == "/" || (path.compare(0, r.size(), r) == 0 &&
                                             (path.size() == r.size() || path[r.size()] == '/'));
        // The longest matching root wins, so a drive on a subfolder beats one on its parent; on a
        // tie the earlier letter stays.
        if (inside && (!best.mapped || r.size() > best.root.size())) {
            best = d;
            best.root = r;
        }
    }
    if (!best.mapped)
        return name;
    std::string dos = std::string(1, best.letter) + ":";
    std::string host = best.root;
    size_t at = best.root == "/" ? 1 : best.root.size() + 1;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        // Each part is replaced by its 8.3 alias within the folder built so far, or kept as it is
        // when there is no alias.
        const std::string alias = dos_short_name(host, part);
        dos += "\\" + (alias.empty() ? part : alias);
        host += (host == "/" ? "" : "/") + part;
        at = end + 1;
    }
    // A path equal to the drive root gives only "X:", which becomes "X:\".
    return dos.size() == 2 ? dos + "\\" : dos;
}

char configured_date_separator()
{
    Settings s;
    // The defaults come first, so a missing or unreadable setting still leaves a separator.
    install_defaults(s);
    std::FILE* f = std::fopen(config_file_name().c_str(), "rb");
    if (f == nullptr)
        return s.date_bchar;
    std::string text, log;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    std::array<bool, PROGRAM_COUNT> read_none{};
    parse_config_text(text, s, log, read_none);
    return s.date_bchar;
}

int list_archive(const std::string& archive)
{
    std::vector<ArchiveEntry> entries;
    if (!read_entries(archive, entries))
        return 1;
    std::string why;
    // The run's drive map names the settings folder, whose QMANAGER.CFG
    // gives the date separator.
    tool_open_drive_map(config_dir, why);
    const std::string text = listing_text(dos_path_of(archive), entries, configured_date_separator());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
}

int test_archive(const std::string& archive)
{
    std::string text;
    const int status = run_lister({"-t"}, archive, text);
    if (status < 0)
        return 1;
    // A nonzero status names the first failing entry when one is found, as in "x.rar is damaged
    // (a.txt: Wrong checksum)".
    if (status != 0) {
        const std::string failure = first_failure(text);
        say(base_name(archive) + " is damaged" + (failure.empty() ? "" : " (" + failure + ")"));
        return 1;
    }
    return 0;
}

int extract_archive(const Extraction& x)
{
    const std::string nothing = "; nothing was extracted";
    std::vector<ArchiveEntry> entries;
    if (!read_entries(x.archive, entries)) {
        say("nothing was extracted");
        return 1;
    }
    // Every entry is checked before anything is written, and a single bad entry refuses the whole
    // archive.
    for (const ArchiveEntry& e : entries) {
        const std::string problem = entry_problem(e);
        if (!problem.empty()) {
            say("refused " + base_name(x.archive) + ": its entry " + e.name + " " + problem + nothing);
            return 1;
        }
    }
    // The full test runs before unpacking, so a damaged archive never reaches the target.
    if (test_archive(x.archive) != 0) {
        say("nothing was extracted");
        return 1;
    }
    return extract_staged(
        x.target, x.overwrite,
        [&](const std::string& stage) {
            const ReadAlone alone(x.archive);
            // The output goes to the stage and x.members after the archive name limit what is
            // unpacked; the tool may write only in the stage.
            std::vector<std::string> args = {"unar", "-q", "-nr", "-D", "-f", "-k", "skip",
                                             "-o", stage, "--", alone.path(x.archive)};
            args.insert(args.end(), x.members.begin(), x.members.end());
            ToolRun how;
            how.stdin_null = true;
            how.dir = stage;
            how.confined = true;
            how.writable = {stage};
            const int status = run_tool(args, how);
            // Folder repair runs only after unar exits with 0, and before flattening, so the
            // repaired files are flattened too.
            if (status == 0)
                restore_folders(stage, entries);
            if (status == 0 && x.flat) {
                const int fd = open(stage.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0) {
                    flatten(fd, fd);
                    close(fd);
                }
            }
            return status;
        },
        [](int status) { return status == 0; });
}

int read_archive_command(char verb, const std::string& archive)
{
    // 'l' and 'v' both list; any other verb gives -1 to the caller.
    if (verb == 'l' || verb == 'v')
        return list_archive(archive);
    if (verb == 't')
        return test_archive(archive);
    return -1;
}
