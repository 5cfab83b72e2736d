// The ZIP unpacker the configuration names as PKUNZIP: takes the DOS
// unpacker's switches and runs Info-ZIP's unzip.
//
//   qmunzip -v[b] ARCHIVE                  listing (b: brief, as unzip -l)
//   qmunzip [-d] [-o] ARCHIVE [TARGET] [MEMBER...]
//                                          extraction into TARGET (the working
//                                          folder when absent; made when
//                                          missing); -d keeps the archive's
//                                          folders, -o replaces existing files
#include <string>
#include <vector>

#include "packer_common.h"

const char* adapter_name = "qmunzip";

namespace {

// unzip matches wildcards in the archive name; these brackets make each
// wildcard character stand for itself.
std::string literal_archive_name(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (c == '[' || c == '*' || c == '?')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out;
}

}  // namespace

int adapter_main(int argc, char** argv)
{
    bool list = false, brief = false, folders = false, overwrite = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (operands.empty() && a.size() > 1 && a[0] == '-') {
            for (char c : a.substr(1)) {
                switch (c) {
                case 'v': case 'V': list = true; break;
                case 'b': case 'B': brief = true; break;
                case 'd': case 'D': folders = true; break;
                case 'o': case 'O': overwrite = true; break;
                default:
                    say(std::string("unknown switch -") + c);
                    return 2;
                }
            }
            continue;
        }
        operands.push_back(a);
    }
    if (operands.empty()) {
        say("usage: qmunzip -v[b] ARCHIVE | qmunzip [-d] [-o] ARCHIVE [TARGET] [MEMBER...]");
        return 2;
    }
    const std::string archive = literal_archive_name(absolute_path(operand(operands[0])));
    if (list) {
        ToolRun how;
        how.errors_to_output = true;
        how.stdin_null = true;
        const int r = run_tool({"unzip", brief ? "-l" : "-v", archive}, how);
        return r < 0 ? 2 : r;
    }

    const std::string target =
        absolute_path(operands.size() > 1 ? without_trailing_separators(operands[1]) : "");
    std::vector<std::string> members(operands.begin() + (operands.size() > 1 ? 2 : 1), operands.end());
    const int r = extract_staged(
        target, overwrite,
        [&](const std::string& stage) {
            std::vector<std::string> args = {"unzip", "-o"};
            if (!folders)
                args.push_back("-j");
            args.push_back(archive);
            for (const std::string& m : members)
                args.push_back(m);
            ToolRun how;
            how.dir = stage;   // its messages then name the members as stored
            how.stdin_null = true;   // a full disk ends it instead of asking
            return run_tool(args, how);
        },
        // 1 is a warning (a path part was dropped); 2 and above mean that
        // some member was not written whole.
        [](int status) { return status == 0 || status == 1; });
    return r;
}
