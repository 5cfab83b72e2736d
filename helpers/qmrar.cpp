// The RAR packer the configuration names as P_RAR. lsar lists and checks
// and unar extracts (RAR 4 and 5); packing needs a program called rar on
// PATH, which Debian's main archive does not have.
//
//   qmrar l|v ARCHIVE                  the listing (lsar -j, in our layout)
//   qmrar t ARCHIVE                    lsar -t ARCHIVE
//   qmrar x|e [-SW...] ARCHIVE TARGET  the checked extraction into TARGET
//                                      (e: without the archive's folders;
//                                      -y or -o+ replaces existing files)
//   qmrar a [-SW...] ARCHIVE @LIST     rar a -SW... ARCHIVE @HOSTLIST confined
//                                      to the archive's folder, or a message
//                                      and no change without rar
#include <unistd.h>

#include <string>
#include <vector>

#include "archive_entries.h"
#include "packer_common.h"

const char* adapter_name = "qmrar";

int adapter_main(int argc, char** argv)
{
    std::string command;
    std::vector<std::string> switches, operands;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (command.empty())
            command = a;
        else if (a.size() > 1 && a[0] == '-')
            switches.push_back(a);
        else
            operands.push_back(a);
    }
    if (command.empty() || operands.empty()) {
        say("usage: qmrar COMMAND [-SWITCH...] ARCHIVE [NAMES...]");
        return 2;
    }
    const char verb = static_cast<char>(command[0] | 0x20);
    const std::string archive = absolute_path(operands[0]);

    if (const int read = command.size() == 1 ? read_archive_command(verb, archive) : -1; read >= 0)
        return read;
    if (command.size() == 1 && (verb == 'x' || verb == 'e')) {
        Extraction x;
        x.archive = archive;
        x.target = absolute_path(without_trailing_separators(operands.size() > 1 ? operands.back() : ""));
        for (const std::string& s : switches)
            x.overwrite = x.overwrite || s == "-y" || s == "-Y" || s == "-o+";
        x.flat = verb == 'e';
        return extract_archive(x);
    }

    // Every other command changes an archive: only rar can.
    if (find_on_path("rar").empty()) {
        say("packing RAR archives needs the program rar, which is not installed; " +
            operands[0] + " was not changed");
        return 1;
    }
    std::vector<std::string> lists;
    std::vector<std::string> args = {"rar", command};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back(archive);
    int result = append_operands(args, operands, '@', lists);
    if (result == 0) {
        ToolRun how;
        how.confined = true;
        const size_t slash = archive.rfind('/');
        how.writable = {slash == 0 ? std::string("/") : archive.substr(0, slash)};
        const int r = run_tool(args, how);
        result = r < 0 ? 2 : r;
    }
    for (const std::string& l : lists)
        unlink(l.c_str());
    return result;
}
