// The ZIP unpacker the configuration names as PKUNZIP: takes the DOS
// unpacker's switches; lsar lists and checks, unar extracts.
//
//   qmunzip -v[b] ARCHIVE                  the listing (lsar -j, in our layout)
//   qmunzip [-d] [-o] ARCHIVE [TARGET] [MEMBER...]
//                                          the checked extraction into TARGET
//                                          (the working folder when absent;
//                                          made when missing); -d keeps the
//                                          archive's folders, -o replaces
//                                          existing files
#include <string>
#include <vector>

#include "archive_entries.h"
#include "packer_common.h"

const char* adapter_name = "qmunzip";

int adapter_main(int argc, char** argv)
{
    bool list = false, folders = false, overwrite = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (operands.empty() && a.size() > 1 && a[0] == '-') {
            for (char c : a.substr(1)) {
                switch (c) {
                case 'v': case 'V': list = true; break;
                case 'b': case 'B': break;   // one layout for every listing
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
    const std::string archive = absolute_path(operands[0]);
    if (list)
        return list_archive(archive);

    Extraction x;
    x.archive = archive;
    x.target = absolute_path(operands.size() > 1 ? without_trailing_separators(operands[1]) : "");
    x.overwrite = overwrite;
    x.flat = !folders;
    x.members.assign(operands.begin() + (operands.size() > 1 ? 2 : 1), operands.end());
    return extract_archive(x);
}
