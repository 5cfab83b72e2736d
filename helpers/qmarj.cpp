// The ARJ packer the configuration names as P_ARJ: the real arj takes the
// switches as they come; this adapter only mends what differs on Linux.
//
//   qmarj l ARCHIVE                    arj l ARCHIVE
//   qmarj x|e [-SW...] ARCHIVE TARGET  arj x|e -SW... ARCHIVE ./ in a staging
//                                      folder, merged into TARGET (replacing
//                                      files with -y)
//   qmarj a [-SW...] ARCHIVE !LIST     arj a -SW... ARCHIVE !HOSTLIST
//   anything else                      arj with the same arguments
//
// LIST holds DOS names (8.3 or long, '\' between folders); HOSTLIST the host
// names they stand for. arj matches wildcards in archive names: an archive
// whose name holds * or ? is read through a plain-named link and never
// written.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "packer_common.h"

const char* adapter_name = "qmarj";

namespace {

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool is_switch(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

// A private folder with a link "archive.arj" to the archive; removed on exit.
struct PlainName {
    std::string dir, link;
    ~PlainName()
    {
        if (!link.empty())
            unlink(link.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }
    bool make(const std::string& archive)
    {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qm-arj-XXXXXX";
        if (mkdtemp(dir.data()) == nullptr) {
            dir.clear();
            return false;
        }
        link = dir + "/archive.arj";
        if (symlink(absolute_path(archive).c_str(), link.c_str()) != 0) {
            link.clear();
            return false;
        }
        return true;
    }
};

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
    const bool reads_only = command.size() == 1 && (verb == 'l' || verb == 'v' || verb == 'x' ||
                                                    verb == 'e' || verb == 't');
    std::string archive = operand(operands[0]);
    PlainName plain;
    if (has_wildcard(operands[0])) {
        if (!reads_only) {
            say("an archive name with * or ? is not written to: " + operands[0]);
            return 2;
        }
        if (!plain.make(operands[0])) {
            say("cannot reach " + operands[0]);
            return 2;
        }
        archive = plain.link;
    }
    archive = absolute_path(archive);

    if (reads_only && (verb == 'x' || verb == 'e')) {
        std::string target = operands.size() > 1 ? operands.back() : std::string();
        std::vector<std::string> names(operands.begin() + 1,
                                       operands.size() > 1 ? operands.end() - 1 : operands.end());
        target = absolute_path(without_trailing_separators(target));
        bool overwrite = false;
        for (const std::string& s : switches)
            overwrite = overwrite || s == "-y" || s == "-Y";
        return extract_staged(
            target, overwrite,
            [&](const std::string& stage) {
                std::vector<std::string> args = {"arj", command};
                args.insert(args.end(), switches.begin(), switches.end());
                args.push_back(archive);
                args.push_back("./");   // arj knows a target folder by the slash
                args.insert(args.end(), names.begin(), names.end());
                ToolRun how;
                how.dir = stage;
                how.stdin_null = true;
                return run_tool(args, how);
            },
            // 1 is a warning; 3 a bad CRC, 5 a full disk and the rest errors.
            [](int status) { return status == 0 || status == 1; });
    }

    // List files after '!' are translated; the temporary copies go at the end.
    std::vector<std::string> lists;
    std::vector<std::string> args = {"arj", command};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back(archive);
    int result = append_operands(args, operands, '!', lists);
    if (result == 0) {
        ToolRun how;
        how.errors_to_output = verb == 'l' || verb == 'v';
        const int r = run_tool(args, how);
        result = r < 0 ? 2 : r;
    }
    for (const std::string& l : lists)
        unlink(l.c_str());
    return result;
}
