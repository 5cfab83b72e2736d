// The LHA unpacker the configuration names as P_LHA: lsar lists and checks,
// unar extracts; there is no LHA packer.
//
//   qmlha l|v ARCHIVE          the listing (lsar -j, in our layout)
//   qmlha t ARCHIVE            lsar -t ARCHIVE
//   qmlha x|e ARCHIVE TARGET\  the checked extraction into TARGET; files
//                              that exist there are kept and named (a
//                              command letter f replaces them, i leaves the
//                              archive's folders out)
#include <string>
#include <vector>

#include "archive_entries.h"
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

    if (const int read = read_archive_command(verb, archive); read >= 0)
        return read;
    if (verb != 'x' && verb != 'e') {
        say("only listing (l), testing (t) and extraction (x) are possible: there is no LHA packer");
        return 2;
    }
    Extraction x;
    x.archive = archive;
    x.target = absolute_path(
        without_trailing_separators(operands.size() > 2 ? operands[2] : std::string()));
    x.overwrite = command.find_first_of("fF") != std::string::npos;
    x.flat = command.find_first_of("iI") != std::string::npos;
    return extract_archive(x);
}
