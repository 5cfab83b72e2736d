// Finding the program's files and the user's settings folder.
#include "platform/places.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/hostfile.h"
#include "platform/platform.h"

// The installed layout's folders relative to each other, as the build's
// install directories give them.
#ifndef QM_DATA_FROM_BIN
#define QM_DATA_FROM_BIN "../share/qmanager"
#endif
#ifndef QM_TOOLS_FROM_BIN
#define QM_TOOLS_FROM_BIN "../libexec/qmanager"
#endif
#ifndef QM_DATA_FROM_TOOLS
#define QM_DATA_FROM_TOOLS "../../share/qmanager"
#endif

namespace {

// The file whose presence marks a folder as the pictures' folder.
const char* const FIRST_PICTURE = "qmdata1.dat";

std::string with_slash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool holds_pictures(const std::string& dir)
{
    return host_is_file(dir + FIRST_PICTURE);
}

std::string executable_dir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The settings file of a folder as the configuration reader finds it.
std::string settings_file_in(const std::string& dir)
{
    if (host_is_file(dir + SETTINGS_FILE))
        return dir + SETTINGS_FILE;
    if (host_is_file(dir + "qmanager.cfg"))
        return dir + "qmanager.cfg";
    return "";
}

// Makes the folder (and a missing parent) for this user alone.
bool make_private_dir(const std::string& dir)
{
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_private_dir(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Copies `from` to `to` unless `to` exists: the copy is written under a
// fresh name and linked to its real name, which fails rather than replace
// anything that took the name meanwhile.
bool seed_file(const std::string& from, const std::string& dir, const std::string& to, mode_t mode)
{
    if (exists(to))
        return true;
    std::string data;
    if (host_read_file(from, data) != 0)
        return false;
    std::string temp = dir + ".qmseed.XXXXXX";
    if (host_write_fresh_file(temp, data, mode) != 0)
        return false;
    const bool ok = link(temp.c_str(), to.c_str()) == 0 || errno == EEXIST;
    unlink(temp.c_str());
    return ok;
}

}  // namespace

ProgramPlaces plat_find_places(const std::string& exe_dir, const std::string& data_override)
{
    const std::string exe = with_slash(exe_dir);
    ProgramPlaces p;
    if (!data_override.empty()) {
        p.data = p.tools = with_slash(data_override);
        return p;
    }
    p.data = p.tools = exe;
    if (holds_pictures(exe))
        return p;
    const std::string from_bin = with_slash(exe + QM_DATA_FROM_BIN);
    if (holds_pictures(from_bin)) {
        p = {from_bin, with_slash(exe + QM_TOOLS_FROM_BIN), false};
        return p;
    }
    const std::string from_tools = with_slash(exe + QM_DATA_FROM_TOOLS);
    if (holds_pictures(from_tools))
        p = {from_tools, exe, false};
    return p;
}

ProgramPlaces plat_places()
{
    return plat_find_places(executable_dir(), plat_options.program_dir);
}

std::string plat_program_dir()
{
    return plat_places().data;
}

std::string plat_user_settings_dir()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return with_slash(xdg) + "qmanager/";
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/')
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir && pw->pw_dir[0] == '/')
        home = pw->pw_dir;
    if (home.empty())
        return "";
    return with_slash(home) + ".config/qmanager/";
}

int plat_seed_settings(const std::string& data_dir, const std::string& settings_dir)
{
    if (settings_dir.empty() || !make_private_dir(settings_dir))
        return -1;
    const std::string shipped = settings_file_in(data_dir);
    if (!shipped.empty())
        seed_file(shipped, settings_dir, settings_dir + SETTINGS_FILE, 0644);
    if (host_is_file(data_dir + DRIVE_SETTINGS_FILE))
        seed_file(data_dir + DRIVE_SETTINGS_FILE, settings_dir, settings_dir + DRIVE_SETTINGS_FILE, 0600);
    return settings_file_in(settings_dir).empty() ? -1 : 0;
}

std::string plat_choose_settings_dir(const ProgramPlaces& places, const std::string& user_dir)
{
    if (places.portable) {
        const std::string file = settings_file_in(places.data);
        // A portable program without a configuration asks for the defaults
        // where it stands, as it always has.
        if (file.empty())
            return places.data;
        if (access(file.c_str(), W_OK) == 0 && access(places.data.c_str(), W_OK) == 0)
            return places.data;
    }
    if (plat_seed_settings(places.data, user_dir) == 0)
        return user_dir;
    return places.data;
}

std::string plat_settings_dir()
{
    return plat_choose_settings_dir(plat_places(), plat_user_settings_dir());
}
