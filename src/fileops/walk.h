// The directory-tree walk of the tree commands: pre-order, depth first, in
// listing order, one directory open at a time as far as the commands can
// tell. A subdirectory is finished completely before the entries after it
// in its parent are read; the walk then "reopens" the parent and goes on
// after what it handled. Links to directories are never entered: they reach
// the file step (is_symlink set, DIRECTORY bit set).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dos/dos.h"

// Limits: deepest level that can be entered, and the working path buffer
// (with its zero). A directory is entered only when its path leaves room
// for a separator and an 8.3 name below it.
constexpr int WALK_MAX_LEVEL = 49;
constexpr size_t WALK_MAX_PATH = 500;

enum WalkKind : int {
    WALK_COUNTING = 0,   // the tree stays: reopening skips what was handled
    WALK_CONSUMING = 1,  // handled entries vanish (move, delete)
    WALK_DRIVE_ROOT = 2, // counting walk from a drive root (level 0 is the root)
};

// What a step returns.
enum WalkStep : int {
    WALK_GO_ON = 0,
    WALK_STOP = 1,       // end the walk now (Escape, a fatal error)
    WALK_SKIP = 2,       // subdirectory step only: do not enter this one
};

// Result of walk_tree.
enum WalkResult : int {
    WALK_DONE = 0,
    WALK_STOPPED = 1,      // a step returned WALK_STOP
    WALK_OPEN_FAILED = 2,  // a listing could not be opened ("Unexpected end of dir")
    WALK_TOO_DEEP = 3,     // a subdirectory below level 49 was left out
    WALK_PATH_TOO_LONG = 4 // a subdirectory whose path would not fit was left out
};

struct WalkDir {
    std::string path;      // working path of the directory (DOS path)
    int level = 0;         // 1 = the directory the walk started in (0 for a root walk)
    bool reopened = false; // entering again after a subdirectory was finished
};

struct WalkSteps {
    // Entering or reopening a directory, before its listing is opened.
    std::function<int(const WalkDir&)> entering;
    // The listing is open and the handled entries are passed over.
    std::function<int(const WalkDir&)> opened;
    // Before each entry is read (the Escape poll point).
    std::function<int(const WalkDir&)> before_entry;
    std::function<int(const WalkDir&, const DosFind&)> file;
    // A subdirectory about to be entered (WALK_SKIP leaves it out).
    std::function<int(const WalkDir&, const DosFind&)> subdir;
    // Every entry of the directory is handled; the walk goes up afterwards.
    std::function<int(const WalkDir&)> leaving;
    // A subdirectory left out for a limit (code WALK_TOO_DEEP or
    // WALK_PATH_TOO_LONG); the walk goes on unless it returns WALK_STOP.
    std::function<int(const WalkDir&, const DosFind&, int code)> limit;
    // What the steps read of each entry (DosFindDetail): a walk that only
    // looks at names or sizes spares the host the rest.
    int detail = DOS_FIND_EVERYTHING;
};

// Walks the tree of the directory at path (a selected directory: level 1;
// for WALK_DRIVE_ROOT a root "X:\", level 0). Missing steps do nothing.
// Returns WALK_DONE, WALK_STOPPED, WALK_OPEN_FAILED, or the limit code when a
// branch was left out (and nothing else went wrong).
int walk_tree(const std::string& path, int kind, const WalkSteps& steps);
