// The ZIP packer the configuration names as PKZIP: takes the DOS packer's
// switches and runs Info-ZIP's zip. (zip's own -P means a password; it is
// never passed on.)
//
//   qmzip ARCHIVE FILE...             adds the files under their names only
//   qmzip -r ARCHIVE DIR...           adds the folders' files, names only
//   qmzip -P -r ARCHIVE DIR [DIR\*.*] adds the folders with their paths,
//                                     stored from the folder's name down
//
// A name ending in \*.* or /*.* stands for its folder. Links are stored as
// links, and names are taken literally (no wildcards). zip is confined to
// writing in the archive's folder (where it keeps its temporary copy).
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "packer_common.h"

const char* adapter_name = "qmzip";

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// "DIR\*.*" and "DIR/*.*" stand for DIR; "*.*" for the working folder.
std::string folder_of_pattern(std::string name)
{
    for (const char* tail : {"\\*.*", "/*.*", "*.*"}) {
        const std::string t = tail;
        if (name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0) {
            name.erase(name.size() - t.size());
            return name.empty() ? std::string(".") : name;
        }
    }
    return name;
}

}  // namespace

int adapter_main(int argc, char** argv)
{
    bool paths = false, recurse = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (operands.empty() && a.size() > 1 && a[0] == '-') {
            for (char c : a.substr(1)) {
                switch (c) {
                case 'p': case 'P': paths = true; break;
                case 'r': case 'R': recurse = true; break;
                default:
                    say(std::string("unknown switch -") + c);
                    return 2;
                }
            }
            continue;
        }
        operands.push_back(a);
    }
    if (operands.size() < 2) {
        say("usage: qmzip [-P] [-r] ARCHIVE FILE...");
        return 2;
    }
    const std::string archive = absolute_path(operands[0]);
    const std::string here = absolute_path("");
    ToolRun confined;
    confined.confined = true;
    const size_t slash = archive.rfind('/');
    confined.writable = {slash == 0 ? std::string("/") : archive.substr(0, slash)};

    if (!paths) {
        std::vector<std::string> args = {"zip", "-y", "-nw", "-j"};
        if (recurse)
            args.push_back("-r");
        args.push_back(archive);
        args.push_back("--");
        for (size_t i = 1; i < operands.size(); i++) {
            std::string name = operands[i];
            if (!exists(name)) {
                const std::string host = resolve_dos_relative(here, name);
                if (!host.empty())
                    name = host;
            }
            args.push_back(name);
        }
        const int r = run_tool(args, confined);
        return r < 0 ? 2 : r;
    }

    // Each folder is added from its parent, so that the stored paths begin
    // with the folder's own name.
    std::set<std::string> done;
    int worst = 0;
    for (size_t i = 1; i < operands.size(); i++) {
        std::string name = without_trailing_separators(folder_of_pattern(operands[i]));
        if (name != "." && !exists(name)) {
            const std::string host = resolve_dos_relative(here, name);
            if (host.empty()) {
                say("left out " + operands[i] + ": no such file or folder");
                worst = worst < 1 ? 1 : worst;
                continue;
            }
            name = host;
        }
        std::string dir = here, rel = name;
        if (name[0] == '/') {
            const size_t slash = name.rfind('/');
            dir = slash == 0 ? "/" : name.substr(0, slash);
            rel = name.substr(slash + 1);
        }
        if (!done.insert(dir + "\n" + rel).second)
            continue;
        ToolRun how = confined;
        how.dir = dir;
        std::vector<std::string> args = {"zip", "-y", "-nw"};
        if (recurse)
            args.push_back("-r");
        args.insert(args.end(), {archive, "--", rel});
        const int r = run_tool(args, how);
        const int code = r < 0 ? 2 : r;
        worst = code > worst ? code : worst;
    }
    return worst;
}
