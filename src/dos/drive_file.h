// The drive map file QMDRIVES.CFG of the settings folder: the labels that the
// relabel and format tools keep in it, and the map handed to those tools
// (they are programs of their own and see the run's --drive options only
// through it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The name of the map file in the settings folder.
constexpr const char* DRIVE_MAP_FILE = "QMDRIVES.CFG";

// One mapping as the map file spells it, "X=DIR[,label=L][,ro][,floppy]";
// "" for a drive that is not mapped.
std::string dos_drive_spec(char letter);

// The letter, folder and options of one line of the map file (no check of
// the folder); false for comments, blank lines and lines without "X=".
struct DriveLine {
    char letter = 0;                 // upper case
    std::string dir;                 // as written
    std::vector<std::string> options;
    bool has_label = false;
    std::string label;
};
bool parse_drive_line(std::string_view line, DriveLine& out);

enum DriveFileResult : int {
    DRIVE_FILE_OK = 0,
    DRIVE_FILE_NOT_MAPPED = 1,       // the drive has no folder in this run
    DRIVE_FILE_OTHER_FOLDER = 2,     // the file maps the letter to another folder
    DRIVE_FILE_READ_ERROR = 3,
    DRIVE_FILE_WRITE_ERROR = 4,
};

// Keeps the drive's label in the map file of `dir` (the settings folder,
// ending in '/'): the drive's line gets label=LABEL ("" = unlabelled), or a
// line with the drive's mapping is added when the file has none. The file is
// replaced as a whole: a new file in the same folder renamed over the old
// name, so it is never written through a link and never left half written.
// A line that maps the letter to another folder than this run's is left
// alone (DRIVE_FILE_OTHER_FOLDER): the label would land on the wrong folder.
int dos_store_drive_label(const std::string& dir, char letter, std::string_view label);

// Takes the label of the drive's line in the map file of `dir` as the
// drive's label for this run, when that line maps the drive's folder and
// names a label. 0 taken, 1 nothing to take.
int dos_reload_drive_label(const std::string& dir, char letter);

// The environment of the tools we start: QM_DRIVES (the run's mappings, one
// a line) and QM_SETTINGS_DIR (the folder of the map file).
void dos_export_drive_map(const std::string& settings_dir);
// In such a tool: the mappings and the settings folder it was given; false
// when it was started without them.
bool dos_imported_drive_map(std::vector<std::string>& specs, std::string& settings_dir);
