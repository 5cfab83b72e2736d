// Command-line options of the platform. The program itself reads none.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

#ifndef QM_VERSION
// When the build defines no version, --version prints "unknown".
#define QM_VERSION "unknown"
#endif

// Filled in by plat_parse_options on top of the PlatformOptions defaults; plat_places reads its
// program_dir.
PlatformOptions plat_options;

const char* plat_usage()
{
    // bad_option also prints this text to stderr after each error message.
    return "Usage: qmanager [options] [FOLDER]\n"
           "  FOLDER                the folder the left panel opens in\n"
           "  --headless            run without a window (frame kept in memory)\n"
           "  --script FILE         headless input script (see README)\n"
           "  --program-dir DIR     where the pictures and QMANAGER.CFG are read\n"
           "  --drive X=DIR[,label=NAME][,ro][,floppy]\n"
           "                        map drive letter X to a host directory (repeatable)\n"
           "  --scale N             window scale factor (default: largest that fits)\n"
           "  --fullscreen          start in fullscreen (Alt+Enter toggles)\n"
           "  --no-mouse            headless: report that no mouse is present\n"
           "  --video-kb N          headless: report N KB of video memory\n"
           "  --no-vesa-mode        headless: report 640x480x256 as unsupported\n"
           "  --version             print the version\n"
           "  --help                show this text\n";
}

static bool parse_int(const char* s, int& out)
{
    char* end = nullptr;
    // Accepts only a whole decimal string from 0 to 1000000, so the cast to int cannot overflow.
    // "12x" fails because end stops at 'x', and "-3" fails the sign test. `out` is left untouched
    // on failure.
    long v = std::strtol(s, &end, 10);
    if (end == s || *end != 0 || v < 0 || v > 1000000)
        return false;
    out = static_cast<int>(v);
    return true;
}

// The folder named on the command line, made absolute against the current
// folder; false when it is no folder.
static bool take_start_folder(const char* name, std::string& out)
{
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder. An empty name fails here,
    // before out[0] is read.
    if (stat(name, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    out = name;
    // A relative name gets the current folder put in front. For example, "work" in /home/u becomes
    // "/home/u/work". No "." or ".." parts are resolved.
    if (out[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return false;
        out = std::string(cwd) + "/" + out;
    }
    return true;
}

// Returns -1 so that callers can return its result directly as the parse result.
static int bad_option(const char* what, const char* opt)
{
    std::fprintf(stderr, "qmanager: %s: %s\n%s", what, opt, plat_usage());
    return -1;
}

int plat_parse_options(int argc, char** argv)
{
    PlatformOptions& o = plat_options;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // Consumes the following argument by moving i forward, so the loop skips it. Returns false
        // when the option is the last argument.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc)
                return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        // Returns at once, so later arguments and the checks after the loop are never examined.
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            std::fputs(plat_usage(), stdout);
            return 1;
        } else if (!std::strcmp(a, "--version")) {
            std::printf("qmanager %s\n", QM_VERSION);
            return 1;
        } else if (!std::strcmp(a, "--headless")) {
            o.headless = true;
        } else if (!std::strcmp(a, "--fullscreen")) {
            o.fullscreen = true;
        } else if (!std::strcmp(a, "--no-mouse")) {
            o.no_mouse = true;
        } else if (!std::strcmp(a, "--no-vesa-mode")) {
            o.no_mode_101 = true;
        } else if (!std::strcmp(a, "--script")) {
            if (!value(v))
                return bad_option("missing file", a);
            o.script = v;
        } else if (!std::strcmp(a, "--program-dir")) {
            if (!value(v))
                return bad_option("missing directory", a);
            o.program_dir = v;
        } else if (!std::strcmp(a, "--drive")) {
            if (!value(v))
                return bad_option("missing mapping", a);
            o.drives.push_back(v);
        } else if (!std::strcmp(a, "--scale")) {
            // Allowed range is 1 to 16. A value that parses but falls outside it is still written
            // into o.scale before the error return.
            if (!value(v) || !parse_int(v, o.scale) || o.scale < 1 || o.scale > 16)
                return bad_option("scale must be 1 to 16", a);
        } else if (!std::strcmp(a, "--video-kb")) {
            if (!value(v) || !parse_int(v, o.video_kb))
                return bad_option("bad value", a);
        } else if (!std::strncmp(a, "--drive=", 8)) {
            o.drives.push_back(a + 8);
        } else if (a[0] != '-' && o.start_folder.empty()) {
            if (!take_start_folder(a, o.start_folder))
                return bad_option("not a folder", a);
        } else {
            return bad_option("unknown option", a);
        }
    }
    // These checks run after the loop, so the two options may come in any order but must appear
    // together.
    if (!o.script.empty() && !o.headless)
        return bad_option("a script needs", "--headless");
    if (o.headless && o.script.empty())
        return bad_option("the frame without a window needs a script", "--script FILE");
    return 0;
}
