// The directory-tree walk of the tree commands: pre-order, depth first, in
// listing order, one directory open at a time as far as the commands can
// tell. A subdirectory is finished completely before the entries after it
// in its parent are read; the walk then "reopens" the parent and goes on
// after what it handled. Links to directories are never entered: they reach
// the file step (is_symlink set, DIRECTORY bit set).
//
// The walk holds each directory it is in open and opens a subdirectory
// relative to its parent without following a link; the steps get the open
// directory and work on its entries by name, so a folder swapped for a link
// while the walk runs is an error there, never a way out of the tree. The
// DOS paths stay for messages, limits and lists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dos/dir.h"
#include "dos/dos.h"

// Limits: deepest level that can be entered, and the working path buffer
// (with its zero). A directory is entered only when its path leaves room
// for a separator and an 8.3 name below it.
constexpr int WALK_MAX_LEVEL = 49;
constexpr size_t WALK_MAX_PATH = 500;

enum class WalkKind {
    counting,    // the tree stays: reopening skips what was handled
    consuming,   // handled entries vanish (move, delete)
    drive_root,  // counting walk from a drive root (level 0 is the root)
};

// What a step returns.
enum class WalkStep {
    go_on,
    stop,        // end the walk now (Escape, a fatal error)
    skip,        // subdirectory step only: do not enter this one
};

// Result of walk_tree.
enum class WalkResult {
    done,
    stopped,        // a step returned stop
    open_failed,    // a listing could not be opened ("Unexpected end of dir")
    too_deep,       // a subdirectory below level 49 was left out
    path_too_long,  // a subdirectory whose path would not fit was left out
    entry_failed,   // an entry could not be examined and no step took the error
};

// What the steps read of each entry; a walk that looks at less spares the
// host the rest.
enum class WalkDetail {
    names,       // names, the directory and link bits (and what a link points to)
    sizes,       // + sizes and the read-only bit
    everything,  // + hidden, system and archive
};

struct WalkDir {
    std::string path;      // working path of the directory (DOS path)
    int level = 0;         // 1 = the directory the walk started in (0 for a root walk)
    bool reopened = false; // entering again after a subdirectory was finished
    // The directory, open; nullptr only in the entering step of a directory
    // not yet opened.
    const DosDir* dir = nullptr;
    // The directory that holds it, open, and its host name there (nullptr
    // and "" for the root of a drive-root walk).
    const DosDir* parent = nullptr;
    std::string name;
    // The same two, owned: a step that leaves work behind on other threads
    // keeps them open through these until that work is done.
    std::shared_ptr<const DosDir> dir_owner, parent_owner;
};

struct WalkEntry {
    std::string name;        // the 8.3 name
    std::string long_name;   // the host name (what the steps work on)
    uint8_t attr = 0;        // as the detail gives it
    uint64_t size = 0;       // sizes and everything: regular files (a link's target's)
    bool is_symlink = false;
    DosKind kind = DosKind::unknown;   // what the entry itself is
    // The walk's own examination of the entry, not followed (sizes and
    // everything, and wherever the listing did not tell the kind).
    bool examined = false;
    DosStat st;
    // A regular file's data and attributes, read ahead for the file step
    // of a walk that asks for it (WalkSteps::read_ahead), or nullptr.
    std::shared_ptr<const DosFileRead> data;
};

struct WalkSteps {
    // Entering or reopening a directory, before its listing is opened.
    std::function<WalkStep(const WalkDir&)> entering;
    // The listing is open and the handled entries are passed over.
    std::function<WalkStep(const WalkDir&)> opened;
    // Before each entry is read (the Escape poll point).
    std::function<WalkStep(const WalkDir&)> before_entry;
    std::function<WalkStep(const WalkDir&, const WalkEntry&)> file;
    // A subdirectory about to be entered (skip leaves it out).
    std::function<WalkStep(const WalkDir&, const WalkEntry&)> subdir;
    // Every entry of the directory is handled; the walk goes up afterwards.
    std::function<WalkStep(const WalkDir&)> leaving;
    // A subdirectory left out for a limit (too_deep or path_too_long); the
    // walk goes on unless it returns stop.
    std::function<WalkStep(const WalkDir&, const WalkEntry&, WalkResult code)> limit;
    // An entry that could not be examined (a DOS error other than "not
    // there": a name that vanished is passed over). Without this step the
    // walk ends with entry_failed; with it, the walk goes on unless it
    // returns stop. Only name and long_name of the entry are known.
    std::function<WalkStep(const WalkDir&, const WalkEntry&, int error)> failed;
    WalkDetail detail = WalkDetail::everything;
    // Consuming walk: a directory is looked at again when the walk comes
    // back to it from a subdirectory (open_failed when it cannot be examined
    // any more) and when its listing is used up (read once more for entries
    // that appeared meanwhile). A walk whose removals are still under way
    // there leaves both out: each is a round trip on a network drive, its
    // own removals change the directory, what appeared stays where it is and
    // a directory gone meanwhile fails at its removal.
    bool look_again = true;
    // Where entries are examined ahead (a slow file system), regular files
    // of at most this many bytes are read ahead as well (0: none).
    uint64_t read_ahead = 0;
};

// Walks the tree of the directory at path (a selected directory: level 1;
// for drive_root a root "X:\", level 0). Missing steps do nothing. Returns
// done, stopped, open_failed, entry_failed, or the limit code when a branch
// was left out (and nothing else went wrong).
[[nodiscard]] WalkResult walk_tree(const std::string& path, WalkKind kind, const WalkSteps& steps);
