// The ARJ packer the configuration names as P_ARJ. lsar lists and checks
// and unar extracts; arj packs and does the rest, confined to writing in the
// archive's folder.
//
//   qmarj l|v ARCHIVE                  the listing (lsar -j, in our layout)
//   qmarj t ARCHIVE                    lsar -t ARCHIVE
//   qmarj x|e [-SW...] ARCHIVE [NAME...] TARGET
//                                      the checked extraction into TARGET
//                                      (e: without the archive's folders;
//                                      -y replaces existing files)
//   qmarj a [-SW...] ARCHIVE !LIST     arj a -SW... ARCHIVE !HOSTLIST
//   anything else                      arj with the same arguments
//
// LIST holds DOS names (8.3 or long, '\' between folders); HOSTLIST the host
// names they stand for. arj matches wildcards in archive names: such an
// archive is never written.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive_entries.h"
#include "packer_common.h"

const char* adapter_name = "qmarj";

namespace {

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool is_switch(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

// The folder holding path ("/" for a file at the root).
std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

}  // namespace

int adapter_main(int argc, char** argv)
{
    std::string command;
    std::vector<std::string> switches, operands;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (command.empty())
            command = a;
        else if (is_switch(a))
            switches.push_back(a);
        else
            operands.push_back(a);
    }
    if (command.empty() || operands.empty()) {
        say("usage: qmarj COMMAND [-SWITCH...] ARCHIVE [NAMES...]");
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
        x.members.assign(operands.begin() + 1, operands.size() > 1 ? operands.end() - 1 : operands.end());
        for (const std::string& s : switches)
            x.overwrite = x.overwrite || s == "-y" || s == "-Y";
        x.flat = verb == 'e';
        return extract_archive(x);
    }
    if (has_wildcard(operands[0])) {
        say("an archive name with * or ? is not written to: " + operands[0]);
        return 2;
    }

    // List files after '!' are translated; the temporary copies go at the end.
    std::vector<std::string> lists;
    std::vector<std::string> args = {"arj", command};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back(archive);
    int result = append_operands(args, operands, '!', lists);
    if (result == 0) {
        ToolRun how;
        how.confined = true;
        how.writable = {folder_of(archive)};
        const int r = run_tool(args, how);
        result = r < 0 ? 2 : r;
    }
    for (const std::string& l : lists)
        unlink(l.c_str());
    return result;
}
