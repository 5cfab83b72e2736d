/*
 * Support code for the tests: temporary folders, PCX screenshots read into pictures, text read
 * back from those pictures, and runs of the program as a child process with its output caught in a
 * file. The two data pictures are loaded on first use and kept in function statics, and the text
 * reader builds its glyph table from the main picture on its first call, so both need QM_BIN_DIR
 * to hold the data files. run_program and run_bare both end in one spawn helper that waits for the
 * child and returns its status and output. start_headless_platform instead starts the platform
 * inside the test process.
 */
#include "support/qm_test.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/backend.h"
#include "screen/pcx.h"
#include "screen/screen.h"

extern char** environ;

TempDir::TempDir()
{
    // mkdtemp needs a writable, NUL-terminated template that it edits in place, so the string is
    // copied into buf; on failure path stays empty and the destructor removes nothing.
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/qmtest.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (mkdtemp(buf.data()))
        path = buf.data();
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor;
    // QM_KEEP_TEMP set to any value keeps the folder for inspection.
    std::error_code ec;
    if (!path.empty() && !std::getenv("QM_KEEP_TEMP"))
        std::filesystem::remove_all(path, ec);
}

void write_file(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool read_picture(const std::string& path, int width, int height, Picture& out)
{
    std::string data = read_file(path);
    // A PCX file has a 128-byte header and, for 256 colours, a 768-byte palette at its end, so a
    // shorter file is refused; a file that cannot be opened reads as empty and lands here too.
    if (data.size() < 128 + 768)
        return false;
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * height, 0);
    pcx_decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
               out.pixels, out.palette);
    return true;
}

// loaded is set even when the read fails, so a missing file is tried only once and the picture
// stays at width 0.
static const Picture& load_once(Picture& p, bool& loaded, const char* name)
{
    if (!loaded) {
        read_picture(std::string(QM_BIN_DIR) + "/" + name, 640, 480, p);
        loaded = true;
    }
    return p;
}

const Picture& main_picture()
{
    static Picture p;
    static bool loaded = false;
    return load_once(p, loaded, "qmdata1.dat");
}

const Picture& box_picture()
{
    static Picture p;
    static bool loaded = false;
    return load_once(p, loaded, "qmdata2.dat");
}

// The ink mask of a glyph cell: one bit per pixel that is not paper.
using CellMask = std::array<uint8_t, 12>;

// The font sits in the main picture as rows of 30 cells of 8x12 starting at (24, 266), the first
// cell being code 30; for 'A' (65), k = 35 gives column 5, row 1, so (64, 278). Colour 21 is the
// paper there, and column 0 is the high bit of each row byte.
static CellMask glyph_mask(int code)
{
    const Picture& m = main_picture();
    CellMask mask{};
    int k = code - 30;
    int gx = 24 + (k % 30) * 8, gy = 266 + (k / 30) * 12;
    for (int r = 0; r < 12; r++)
        for (int c = 0; c < 8; c++)
            if (m.at(gx + c, gy + r) != 21)
                mask[r] |= uint8_t(0x80 >> c);
    return mask;
}

std::string read_text(const Picture& shot, int x, int y, int cells, int paper)
{
    // Built once per process; the lookup takes the first exact match, so when two glyphs share a
    // mask the lower code wins.
    static std::vector<std::pair<CellMask, char>> glyphs;
    if (glyphs.empty()) {
        // Blank first, so a cell of paper reads as a blank.
        for (int code = 32; code < 127; code++)
            glyphs.push_back({glyph_mask(code), char(code)});
        for (int code = 127; code < 240; code++)
            glyphs.push_back({glyph_mask(code), char(code)});
    }
    std::string text;
    for (int i = 0; i < cells; i++) {
        // Ink is any pixel that is not the given paper, so text of any colour matches; a cell past
        // the picture's edge ends the text early.
        CellMask cell{};
        int cx = x + i * 8;
        if (cx + 8 > shot.width || y + 12 > shot.height)
            break;
        for (int r = 0; r < 12; r++)
            for (int c = 0; c < 8; c++)
                if (shot.at(cx + c, y + r) != paper)
                    cell[r] |= uint8_t(0x80 >> c);
        char found = '?';
        for (auto& g : glyphs)
            if (g.first == cell) {
                found = g.second;
                break;
            }
        text += found;
    }
    return text;
}

std::string status_text(const Picture& shot)
{
    // 71 cells on paper colour 32; a line of only blanks gives an empty string.
    std::string t = read_text(shot, 23, 3, 71, 32);
    size_t end = t.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : t.substr(0, end + 1);
}

namespace {

// The arguments are copied because argv needs non-const char pointers. Standard error is
// duplicated onto the output file so both streams land in one file in order, and standard input is
// /dev/null so the program cannot wait on a terminal.
RunResult spawn(const std::vector<std::string>& arguments, char* const* env, const std::string& out_path)
{
    RunResult r;
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, QM_EXE, &fa, nullptr, argv.data(), env) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        // A death by signal reads as 128 plus its number (SIGABRT, 6, gives 134); if the spawn
        // fails the status stays -1.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    r.output = read_file(out_path);
    return r;
}

}  // namespace

RunResult run_program(const std::string& dir, const std::string& script,
                      const std::vector<std::string>& options)
{
    std::string script_path = dir + "/script.txt";
    write_file(script_path, script);

    std::vector<std::string> args = {QM_EXE, "--headless", "--script", script_path,
                                     "--program-dir", QM_BIN_DIR};
    // A caller's own "C=..." option replaces the default drive C:, which is otherwise dir/c;
    // options that merely mention C later, such as "D=", leave it in place.
    bool has_c = false;
    for (auto& o : options)
        if (o.rfind("C=", 0) == 0)
            has_c = true;
    if (!has_c) {
        std::filesystem::create_directories(dir + "/c");
        args.push_back("--drive");
        args.push_back("C=" + dir + "/c");
    }
    for (auto& o : options)
        args.push_back(o);
    return spawn(args, environ, dir + "/output.txt");
}

RunResult run_bare(const std::string& dir, const std::vector<std::string>& options,
                   const std::vector<std::string>& unset)
{
    // Only the given options are passed, with no --headless or script. An entry's name is the text
    // before its first '=', and kept keeps the strings alive while env points into them.
    std::vector<std::string> args = {QM_EXE};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<std::string> kept;
    for (char** e = environ; *e; e++) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(unset.begin(), unset.end(), name) == unset.end())
            kept.push_back(entry);
    }
    std::vector<char*> env;
    for (auto& k : kept)
        env.push_back(k.data());
    env.push_back(nullptr);
    return spawn(args, env.data(), dir + "/output.txt");
}

void start_headless_platform()
{
    // Options are reset to their defaults, so nothing an earlier test in this process set carries
    // over into this start.
    plat_options = PlatformOptions{};
    plat_options.headless = true;
    screen_connect_platform();
    plat_init();
    headless_set_script("", "");
    plat.close_requested = false;
}
