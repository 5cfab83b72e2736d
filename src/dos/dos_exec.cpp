// Program execution of the DOS personality: finding a program by a DOS path,
// a host path or a bare name, turning arguments that name files into host
// paths, and the small command interpreter that runs command lines and batch
// files by starting each program directly.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "dos/dir.h"
#include "dos/dos_internal.h"
#include "dos/exec.h"
#include "platform/hostfile.h"
#include "platform/places.h"
#include "platform/platform.h"

namespace {

constexpr int MAX_BATCH_DEPTH = 8;
int batch_depth = 0;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ieq(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool ends_with_bat(std::string_view name)
{
    return name.size() >= 4 && ieq(name.substr(name.size() - 4), ".bat");
}

bool host_regular(const std::string& host)
{
    struct stat st {};
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool host_program(const std::string& host)
{
    return host_regular(host) && access(host.c_str(), X_OK) == 0;
}

bool host_batch(const std::string& host)
{
    size_t slash = host.rfind('/');
    return ends_with_bat(slash == std::string::npos ? host : host.substr(slash + 1)) &&
           host_regular(host);
}

// What a lookup may start: a batch file by its name, else an executable.
bool runnable(const std::string& host) { return host_batch(host) || host_program(host); }

std::string host_of(std::string_view path)
{
    std::string host;
    return dos_resolve(path, host) == DOS_OK ? host : std::string();
}

bool bare_name(std::string_view name)
{
    return name.find_first_of("/\\:") == std::string_view::npos;
}

// A runnable file named `name` in host directory `dir`: the exact name
// first, then the name without regard to case (the smallest such name by
// bytes when several differ only in case), then with the DOS program
// extensions when the name has no point.
std::string find_in_dir(const std::string& dir, std::string_view name)
{
    std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    std::string exact = base + std::string(name);
    if (runnable(exact))
        return exact;
    std::vector<std::string> wanted{std::string(name)};
    if (name.find('.') == std::string_view::npos)
        for (const char* ext : {".com", ".exe", ".bat"})
            wanted.push_back(std::string(name) + ext);
    DIR* d = opendir(base.empty() ? "." : base.c_str());
    if (!d)
        return "";
    std::vector<std::string> found[4];
    while (dirent* e = readdir(d)) {
        for (size_t i = 0; i < wanted.size(); ++i)
            if (ieq(e->d_name, wanted[i]))
                found[i].push_back(e->d_name);
    }
    closedir(d);
    for (auto& names : found) {
        std::sort(names.begin(), names.end());
        for (const std::string& n : names)
            if (runnable(base + n))
                return base + n;
    }
    return "";
}

std::string find_bare(std::string_view name, const std::string& program_dir)
{
    if (!program_dir.empty()) {
        std::string hit = find_in_dir(program_dir, name);
        if (!hit.empty())
            return hit;
    }
    const char* env = std::getenv("PATH");
    std::string_view dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
    // The usual spelling costs one look per directory; the scans without
    // regard to case come only when no directory has it.
    std::string hit = host_find_on_path(name);
    if (!hit.empty())
        return hit;
    while (true) {
        size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        hit = find_in_dir(dir.empty() ? "." : dir, name);
        if (!hit.empty())
            return hit;
        if (colon == std::string_view::npos)
            break;
        dirs.remove_prefix(colon + 1);
    }
    return "";
}

// Reads one word from line at i (quotes group and are removed), stopping at
// a blank or, outside quotes, at a redirection sign. `any` tells whether a
// word was there at all (an empty pair of quotes is a word).
std::string read_word(std::string_view line, size_t& i, bool& any)
{
    std::string word;
    bool quoted = false;
    any = false;
    while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            any = true;
            ++i;
            continue;
        }
        if (!quoted && (is_blank(c) || c == '>' || c == '<'))
            break;
        word += c;
        any = true;
        ++i;
    }
    return word;
}

void skip_blanks(std::string_view line, size_t& i)
{
    while (i < line.size() && is_blank(line[i]))
        ++i;
}

std::vector<std::string> host_arguments(const std::vector<std::string>& words, size_t from)
{
    std::vector<std::string> out;
    for (size_t i = from; i < words.size(); ++i)
        out.push_back(dos_host_argument(words[i]));
    return out;
}

// The host directory programs start in: the current directory of the
// current drive.
std::string current_host_dir()
{
    std::string host;
    return dos_resolve(".", host) == DOS_OK ? host : std::string();
}

// A descriptor held for a program's standard input or output while it runs.
struct HeldFile {
    int fd = -1;
    HeldFile() = default;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Opens the file a redirection names, as every write of the DOS layer
// reaches a file: the path resolved through the drive map (relative to the
// current DOS folder), then the folder that really holds it, whatever
// letter or link led there, must lie inside a drive of the map, and for
// output inside one that is not read-only. The name itself is opened in
// that folder without following a link and must be a regular file; an
// output file must not be read-only and is emptied only once all that held.
// The null device answers to NUL in every folder and with any extension.
bool names_null_device(std::string_view path)
{
    const size_t cut = path.find_last_of("\\/:");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    name = name.substr(0, name.find('.'));
    return name.size() == 3 && ieq(name, "nul");
}

bool open_redirection(std::string_view path, bool output, bool append, HeldFile& file)
{
    if (names_null_device(path)) {
        file.fd = open("/dev/null", (output ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        return file.fd >= 0;
    }
    DosDir parent;
    std::string name;
    if (dos_dir_open_parent(path, parent, name) != DOS_OK || name.empty())
        return false;
    const dosi::MapPlace place = dosi::fd_map_place(parent.fd());
    if (place == dosi::MapPlace::outside)
        return false;
    if (output && (place == dosi::MapPlace::read_only || parent.read_only()))
        return false;
    const int how = output ? O_WRONLY | O_CREAT | (append ? O_APPEND : 0) : O_RDONLY;
    // Not blocking: a FIFO put at the name must not stop the interpreter.
    file.fd = openat(parent.fd(), name.c_str(), how | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (file.fd < 0)
        return false;
    struct stat st {};
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (output && ((st.st_mode & S_IWUSR) == 0 || (!append && ftruncate(file.fd, 0) != 0)))
        return false;
    fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

int run_found(const std::string& host, const std::vector<std::string>& args,
              const DosCommand* redirect)
{
    if (host_batch(host))
        return dos_run_batch(host, args);
    PlatProcess p;
    p.argv.push_back(host);
    p.argv.insert(p.argv.end(), args.begin(), args.end());
    p.directory = current_host_dir();
    HeldFile input, output;
    if (redirect != nullptr && !redirect->input.empty()) {
        if (!open_redirection(redirect->input, false, false, input)) {
            plat_console_write("File not found\n");
            return -1;
        }
        p.input_fd = input.fd;
    }
    if (redirect != nullptr && !redirect->output.empty()) {
        if (!open_redirection(redirect->output, true, redirect->append, output)) {
            plat_console_write("File creation error\n");
            return -1;
        }
        p.output_fd = output.fd;
    }
    return plat_run_process(p);
}

// The interpreter's own words; true when the command was one of them.
bool builtin(const DosCommand& c, int& result)
{
    const std::string& w = c.words[0];
    result = 0;
    if (ieq(w, "rem") || w.starts_with("::"))
        return true;
    if (ieq(w, "echo") && c.words.size() == 2 && (ieq(c.words[1], "off") || ieq(c.words[1], "on")))
        return true;
    if (ieq(w, "pause") && c.words.size() == 1) {
        plat_console_write("Press any key to continue . . .");
        plat_key_wait();
        plat_console_write("\n");
        return true;
    }
    return false;
}

// %0..%9 and %% in one word of a batch line: %0 is the batch file, %N its
// N-th argument (nothing when it has fewer). Substituted after the line is
// split, so an argument with blanks or quotes stays one word.
std::string substitute(std::string_view word, const std::string& file,
                       const std::vector<std::string>& args)
{
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        char n = i + 1 < word.size() ? word[i + 1] : 0;
        if (word[i] != '%' || !(n == '%' || (n >= '0' && n <= '9'))) {
            out += word[i];
            continue;
        }
        ++i;
        if (n == '%')
            out += '%';
        else if (n == '0')
            out += file;
        else if (static_cast<size_t>(n - '0') <= args.size())
            out += args[static_cast<size_t>(n - '1')];
    }
    return out;
}

void substitute_all(DosCommand& c, const std::string& file, const std::vector<std::string>& args)
{
    std::vector<std::string> words;
    for (const std::string& w : c.words) {
        std::string v = substitute(w, file, args);
        if (!v.empty() || w.empty())    // a missing %N is no word; "" stays one
            words.push_back(std::move(v));
    }
    c.words = std::move(words);
    c.input = substitute(c.input, file, args);
    c.output = substitute(c.output, file, args);
}

int run_parsed(const DosCommand& c)
{
    if (c.words.empty())
        return 0;
    int result = 0;
    if (builtin(c, result))
        return result;
    std::string host = dos_find_program(c.words[0]);
    if (host.empty()) {
        plat_console_write("Bad command or file name\n");
        return -1;
    }
    return run_found(host, host_arguments(c.words, 1), &c);
}

}  // namespace

int dos_parse_command_line(std::string_view line, DosCommand& out)
{
    out = DosCommand{};
    size_t i = 0;
    while (true) {
        skip_blanks(line, i);
        if (i >= line.size())
            return 0;
        char c = line[i];
        if (c == '>' || c == '<') {
            bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
            i += append ? 2 : 1;
            skip_blanks(line, i);
            bool any = false;
            std::string file = read_word(line, i, any);
            if (file.empty())
                return -1;
            if (c == '<') {
                out.input = file;
            } else {
                out.output = file;
                out.append = append;
            }
            continue;
        }
        bool any = false;
        std::string word = read_word(line, i, any);
        if (any)
            out.words.push_back(std::move(word));
    }
}

bool dos_is_program(std::string_view path)
{
    std::string host = host_of(path);
    return !host.empty() && host_program(host);
}

bool dos_is_batch(std::string_view path)
{
    std::string host = host_of(path);
    return !host.empty() && host_batch(host);
}

std::string dos_find_program_in(std::string_view name, const std::string& program_dir)
{
    if (name.empty())
        return "";
    if (bare_name(name))
        return find_bare(name, program_dir);
    std::string host = host_of(name);
    return !host.empty() && runnable(host) ? host : std::string();
}

std::string dos_find_program(std::string_view name)
{
    return dos_find_program_in(name, plat_places().tools);
}

std::string dos_host_argument(std::string_view word)
{
    if (word.empty() || word[0] == '/')
        return std::string(word);
    bool dos_path = (word.size() >= 2 && word[1] == ':') || word.find('\\') != std::string_view::npos;
    dosi::Resolved r;
    if (dosi::resolve(word, r, true) != DOS_OK)
        return std::string(word);
    if (dos_path || r.found)
        return r.host;
    return std::string(word);
}

int dos_run_found(const std::string& host, const std::vector<std::string>& args,
                  const DosCommand* redirect)
{
    return run_found(host, args, redirect);
}

int dos_run_program(std::string_view program, const std::vector<std::string>& args)
{
    std::string host = dos_find_program(program);
    if (host.empty())
        return -1;
    return run_found(host, host_arguments(args, 0), nullptr);
}

int dos_run_command_line(std::string_view line)
{
    DosCommand c;
    if (dos_parse_command_line(line, c) != 0) {
        plat_console_write("Syntax error\n");
        return -1;
    }
    return run_parsed(c);
}

int dos_run_batch(const std::string& host_path, const std::vector<std::string>& args)
{
    std::string text;
    if (batch_depth >= MAX_BATCH_DEPTH || host_read_file(host_path, text) != 0)
        return -1;
    ++batch_depth;
    int result = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        while (!line.empty() && is_blank(line.front()))
            line.remove_prefix(1);
        if (!line.empty() && line.front() == '@')
            line.remove_prefix(1);
        while (!line.empty() && is_blank(line.back()))
            line.remove_suffix(1);
        if (line.empty() || line.starts_with("::") ||
            (line.size() >= 3 && ieq(line.substr(0, 3), "rem") && (line.size() == 3 || is_blank(line[3]))))
            continue;
        DosCommand c;
        if (dos_parse_command_line(line, c) != 0) {
            plat_console_write("Syntax error\n");
            result = -1;
            continue;
        }
        substitute_all(c, host_path, args);
        result = run_parsed(c);
    }
    --batch_depth;
    return result;
}
