// The LHA unpacker the configuration names as P_LHA, on Debian's lhasa
// (which lists and extracts; it cannot pack).
//
//   qmlha l|v ARCHIVE          lhasa l|v ARCHIVE
//   qmlha x|e ARCHIVE TARGET\  lhasa xf ARCHIVE in a staging folder, merged into TARGET;
//                              files that exist there are kept and named
//                              (a command letter f replaces them)
#include <string>
#include <vector>

#include "packer_common.h"

const char* adapter_name = "qmlha";

int adapter_main(int argc, char** argv)
{
    std::vector<std::string> operands;
    for (int i = 1; i < argc; i++)
        operands.push_back(argv[i]);
    if (operands.size() < 2) {
        say("usage: qmlha l|x ARCHIVE [TARGET\\]");
        return 2;
    }
    std::string command = operands[0];
    if (command.size() > 1 && command[0] == '-')
        command.erase(0, 1);
    const char verb = static_cast<char>(command[0] | 0x20);
    const std::string archive = absolute_path(operands[1]);

    if (verb == 'l' || verb == 'v') {
        ToolRun how;
        how.errors_to_output = true;
        how.stdin_null = true;
        const int r = run_tool({"lhasa", verb == 'v' ? "v" : "l", archive}, how);
        return r < 0 ? 2 : r;
    }
    if (verb != 'x' && verb != 'e') {
        say("only listing (l) and extraction (x) are possible: lhasa cannot pack");
        return 2;
    }
    const bool overwrite = command.find_first_of("fF") != std::string::npos;
    const bool flat = command.find_first_of("iI") != std::string::npos;
    const std::string target = absolute_path(
        without_trailing_separators(operands.size() > 2 ? operands[2] : std::string()));
    return extract_staged(
        target, overwrite,
        [&](const std::string& stage) {
            ToolRun how;
            how.stdin_null = true;
            how.dir = stage;
            return run_tool({"lhasa", flat ? "xif" : "xf", archive}, how);
        },
        [](int status) { return status == 0; });
}
