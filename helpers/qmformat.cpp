// qmformat X: [/q] [/s] [/u] [/c] [/v:LABEL] - "formats" a floppy drive:
// empties the folder that a drive mapped with ",floppy" stands for and gives
// it its new label. Every other drive is refused untouched. /q, /u and /c
// change nothing here (the folder is emptied the same way); /s cannot put a
// system on a folder.
#include <cstdio>
#include <iostream>

#include <unistd.h>
#include <string>

#include "dos/drive_file.h"
#include "empty_folder.h"
#include "tool_common.h"

namespace {

// Filled by parse. A letter of 0 means no drive has been named yet. has_label separates a "/v:"
// with an empty label from no "/v:" at all.
struct Request {
    char letter = 0;
    bool system = false;
    bool has_label = false;
    std::string label;
};

// Writes to standard output rather than standard error and flushes it, so the message appears
// before the ENTER prompt in main. Every refusal exits with 1.
int refuse(const std::string& why)
{
    std::printf("%s\n", why.c_str());
    std::fflush(stdout);
    return 1;
}

// False with a message in why when the arguments cannot be used.
bool parse(int argc, char** argv, Request& r, std::string& why)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a.size() >= 2 && (a[0] == '/' || a[0] == '-')) {
            // Lowering with | 0x20 makes "/Q" and "-q" the same switch as "/q".
            const char s = char(a[1] | 0x20);
            if (a.size() == 2 && (s == 'q' || s == 'u' || s == 'c')) {
                continue;
            } else if (a.size() == 2 && s == 's') {
                r.system = true;
            } else if (s == 'v' && a.size() >= 3 && a[2] == ':') {
                r.has_label = true;
                r.label = a.substr(3);
            } else {
                why = "Invalid switch - " + a;
                return false;
            }
        } else if (r.letter == 0 && tool_drive_argument(a) != 0) {
            r.letter = tool_drive_argument(a);
        } else {
            why = r.letter == 0 ? "Invalid drive name " + a : "Too many parameters - " + a;
            return false;
        }
    }
    if (r.letter == 0) {
        why = "Required parameter missing";
        return false;
    }
    return true;
}

// A line from the console; false at the end of input.
bool read_answer(std::string& line)
{
    std::fflush(stdout);
    // Flushes first so that a prompt printed without a line feed is shown before the read blocks.
    return static_cast<bool>(std::getline(std::cin, line));
}

bool answered_yes(const std::string& line)
{
    // The first non-blank character decides, so "  yes" counts as yes, while an empty or
    // blank-only line counts as no.
    for (char c : line) {
        if (c == ' ' || c == '\t')
            continue;
        return c == 'y' || c == 'Y';
    }
    return false;
}

// The label from /v:, or asked for as DOS asks when none was given.
bool new_label(const Request& r, std::string& label)
{
    std::string why;
    // With "/v:" the label is checked once and never asked for, and a failure returns false.
    if (r.has_label) {
        if (tool_volume_label(r.label, label, why))
            return true;
        std::printf("%s\n", why.c_str());
        return false;
    }
    for (;;) {
        std::printf("Volume label (11 characters, ENTER for none)? ");
        std::string typed;
        // End of input at the prompt is taken as "no label", not as an error.
        if (!read_answer(typed)) {
            label.clear();
            std::printf("\n");
            return true;
        }
        // Drops a carriage return left by input with CRLF line endings.
        if (!typed.empty() && typed.back() == '\r')
            typed.pop_back();
        if (tool_volume_label(typed, label, why))
            return true;
        // An invalid label prints its reason and asks again, so the loop ends only at a valid
        // label or at end of input.
        std::printf("%s\n\n", why.c_str());
    }
}

void print_summary(const DosDrive& d, const std::string& label, const EmptyResult& emptied)
{
    std::printf("%s\n", emptied.failures == 0 ? "Format complete." : "Format terminated.");
    if (!label.empty())
        std::printf("Volume label is %s.\n", label.c_str());
    std::printf("\n%16s files and %s folders removed\n", tool_grouped(emptied.files).c_str(),
                tool_grouped(emptied.folders).c_str());
    if (emptied.failures > 0)
        std::printf("%16s entries could not be removed\n", tool_grouped(emptied.failures).c_str());
    DosDiskFree space;
    if (dos_disk_free(d.letter, space) == 0) {
        // With 512 bytes per sector and 4 sectors per cluster, a cluster is 2048 bytes, and 100
        // free clusters print as 204800 bytes available. Both space lines are left out when
        // dos_disk_free fails.
        const uint64_t cluster = space.bytes_per_sector * space.sectors_per_cluster;
        std::printf("%16s bytes total disk space\n",
                    tool_grouped(cluster * space.total_clusters).c_str());
        std::printf("%16s bytes available on disk\n",
                    tool_grouped(cluster * space.free_clusters).c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int format_main(int argc, char** argv)
{
    Request r;
    std::string why;
    if (!parse(argc, argv, r, why))
        return refuse(why);
    std::string settings_dir;
    if (!tool_open_drive_map(settings_dir, why))
        return refuse("Cannot read the drive map:\n" + why);
    const DosDrive d = dos_drive_info(r.letter);
    const std::string name = std::string(1, r.letter) + ":";
    // Only a mapped drive without the floppy mark is refused here. An unmapped letter goes on to
    // tool_drive_problem.
    if (d.mapped && !d.floppy)
        return refuse("Drive " + name + " is not a floppy drive: only a drive mapped with ,floppy\n"
                      "can be formatted. Nothing was changed.");
    if (std::string problem = tool_drive_problem(d); !problem.empty())
        return refuse(problem + ". Nothing was changed.");
    if (d.root == "/")
        return refuse("Drive " + name + " is the whole host file system. Nothing was changed.");
    std::string label;
    // The label from "/v:" is checked before the question, so a bad label deletes nothing.
    if (r.has_label && !tool_volume_label(r.label, label, why))
        return refuse(why + ". Nothing was changed.");

    if (r.system)
        std::printf("System files cannot be transferred to drive %s (/s is left out).\n\n",
                    name.c_str());
    std::printf("WARNING, ALL FILES AND FOLDERS ON DRIVE %s\n(%s) WILL BE DELETED!\n"
                "Proceed with Format (Y/N)?",
                name.c_str(), d.root.c_str());
    std::string answer;
    // End of input, or an answer whose first non-blank character is not y, cancels before anything
    // is removed.
    if (!read_answer(answer) || !answered_yes(answer))
        return refuse("\nFormat cancelled. Nothing was changed.");

    std::printf("\nFormatting %s\n", name.c_str());
    std::fflush(stdout);
    // Each entry that cannot be removed is printed by the callback and counted in
    // emptied.failures.
    const EmptyResult emptied = empty_folder(d.root, [](const std::string& path, const std::string& reason) {
        std::printf("Cannot remove %s: %s\n", path.c_str(), reason.c_str());
    });

    std::string old_label;
    dos_volume_label(r.letter, old_label);
    if (!new_label(r, label))
        label.clear();
    int stored = DRIVE_FILE_OK;
    // When the old and the new label are both empty, nothing is stored and stored stays
    // DRIVE_FILE_OK.
    if (!label.empty() || !old_label.empty())
        stored = dos_store_drive_label(settings_dir, r.letter, label);
    if (stored != DRIVE_FILE_OK) {
        std::printf("The volume label could not be kept in %s%s.\n", settings_dir.c_str(),
                    DRIVE_MAP_FILE);
        // When storing fails, the summary shows the old label instead of the one that was not
        // kept.
        label = old_label;
    }
    std::printf("\n");
    print_summary(d, label, emptied);
    // Exits with 1 when any entry stayed behind or the label could not be stored, even though the
    // folder was emptied.
    return emptied.failures == 0 && stored == DRIVE_FILE_OK ? 0 : 1;
}

// On a terminal the report stays until the user has read it.
int main(int argc, char** argv)
{
    const int result = format_main(argc, argv);
    // The pause happens only when standard input is a terminal, so runs fed from a pipe or file
    // end at once.
    if (isatty(0) == 1) {
        std::printf("\nPress ENTER to return...");
        std::string line;
        read_answer(line);
    }
    return result;
}
