// qmlabel X:[LABEL] - gives drive X: a new volume label, kept in the drive
// map file beside the program so that every later look at the drive (and
// the next start) sees it. "X:" alone leaves the drive unlabelled.
#include <cstdio>
#include <string>

#include "dos/drive_file.h"
#include "tool_common.h"

namespace {

int fail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: qmlabel X:[LABEL]\n");
        return 2;
    }
    const std::string first = argv[1];
    const char letter = first.size() >= 2 ? tool_drive_argument(first.substr(0, 2)) : 0;
    if (letter == 0) {
        std::fprintf(stderr, "Usage: qmlabel X:[LABEL]\n");
        return 2;
    }
    // The label may also come as further words, as typed on a command line.
    std::string typed = first.substr(2);
    for (int i = 2; i < argc; i++)
        typed += std::string(typed.empty() ? "" : " ") + argv[i];

    std::string settings_dir, why;
    if (!tool_open_drive_map(settings_dir, why))
        return fail("Cannot read the drive map:\n" + why);
    const DosDrive drive = dos_drive_info(letter);
    if (std::string problem = tool_drive_problem(drive); !problem.empty())
        return fail(problem);
    std::string label;
    if (!tool_volume_label(typed, label, why))
        return fail(why);

    switch (dos_store_drive_label(settings_dir, letter, label)) {
    case DRIVE_FILE_OK:
        return 0;
    case DRIVE_FILE_OTHER_FOLDER:
        return fail(std::string(DRIVE_MAP_FILE) + " maps drive " + std::string(1, letter) +
                    ": to another folder than this run; the label was not changed");
    case DRIVE_FILE_READ_ERROR:
        return fail("Cannot read " + settings_dir + DRIVE_MAP_FILE);
    default:
        return fail("Cannot write " + settings_dir + DRIVE_MAP_FILE);
    }
}
