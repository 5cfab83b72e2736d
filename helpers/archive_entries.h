// Reading archives through unar's lister: the entries of an archive, the
// entries that must never be extracted, the checksum test, the one listing
// layout every format gets, and the checked extraction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveEntry {
    std::string name;             // as stored: '/' or '\' between folders
    uint64_t size = 0, packed = 0;
    bool folder = false;
    std::string special;          // "a link", "a device", "a pipe", ... ("" = plain)
    std::string date, time;       // "YYYY-MM-DD", "HH:MM" ("" = unknown)
    std::string checksum;         // upper-case hex ("" = none stored)
};

// The entries of lsar's JSON listing. False (why set) when it is no listing.
bool parse_listing(const std::string& json, std::vector<ArchiveEntry>& entries, std::string& why);

// Why the entry must not be extracted ("" when it may): an absolute name, a
// ".." part (either separator), a link, device or pipe.
std::string entry_problem(const ArchiveEntry& e);

// The listing as shown: header with the archive's DOS path, one line per
// file with its figures (a name too long for its column on lines of its own
// above them), totals. Lines stay within 79 columns.
std::string listing_text(const std::string& dos_path, const std::vector<ArchiveEntry>& entries,
                         char date_separator);

// The archive's path as the file manager names it (drive letter, 8.3 names)
// in the drive map opened (tool_open_drive_map); the bare file name when no
// drive holds it.
std::string dos_path_of(const std::string& host_path);
// The panels' date separator in the program's configuration.
char configured_date_separator();

// List command: prints the listing. 0, or 1 with the reason printed.
int list_archive(const std::string& archive);
// Test command: checks every entry's checksum. 0, or 1 with the reason.
int test_archive(const std::string& archive);
// The reading commands of the adapters (l and v list, t tests): their
// result, or -1 when verb is none of them.
int read_archive_command(char verb, const std::string& archive);

// Extraction of a whole archive (or the members named) into target through a
// staging folder. Nothing is extracted when any entry is refused by
// entry_problem or the archive is damaged. flat: every file lands in the
// target itself, without the archive's folders.
struct Extraction {
    std::string archive, target;
    bool overwrite = false, flat = false;
    std::vector<std::string> members;
};
int extract_archive(const Extraction& x);
