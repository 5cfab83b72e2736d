// The RAR packer the configuration names as P_RAR. Debian's free unpacker
// (unrar-free) lists and extracts; packing needs a program called rar on
// PATH, which Debian's main archive does not have.
//
//   qmrar l|v ARCHIVE                  unrar-free -t ARCHIVE
//   qmrar x|e [-SW...] ARCHIVE TARGET  unrar-free -x -f [--extract-no-paths]
//                                      ARCHIVE . in a staging folder, merged
//                                      into TARGET
//                                      (replacing files with -y)
//   qmrar a [-SW...] ARCHIVE @LIST     rar a -SW... ARCHIVE @HOSTLIST, or a
//                                      message and no change without rar
#include <unistd.h>

#include <string>
#include <vector>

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

    if (command.size() == 1 && (verb == 'l' || verb == 'v')) {
        ToolRun how;
        how.errors_to_output = true;
        how.stdin_null = true;
        const int r = run_tool({"unrar-free", "-t", archive}, how);
        return r < 0 ? 2 : r;
    }
    if (command.size() == 1 && (verb == 'x' || verb == 'e')) {
        const std::string target = absolute_path(
            without_trailing_separators(operands.size() > 1 ? operands.back() : std::string()));
        bool overwrite = false;
        for (const std::string& s : switches)
            overwrite = overwrite || s == "-y" || s == "-Y" || s == "-o+";
        return extract_staged(
            target, overwrite,
            [&](const std::string& stage) {
                std::vector<std::string> args = {"unrar-free", "-x", "-f"};
                if (verb == 'e')
                    args.push_back("--extract-no-paths");
                args.push_back(archive);
                args.push_back(".");
                ToolRun how;
                how.dir = stage;
                how.stdin_null = true;
                return run_tool(args, how);
            },
            [](int status) { return status == 0; });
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
        const int r = run_tool(args);
        result = r < 0 ? 2 : r;
    }
    for (const std::string& l : lists)
        unlink(l.c_str());
    return result;
}
