// Deleting a selected folder with its whole tree: the Delete command's walk.
// Names only are read; a file goes whatever its attributes, a read-only
// folder gets its write bit back before it is emptied, a link is removed
// itself and never followed, and a folder is removed when the walk leaves it.
//
// On a local disk every removal happens in its step. Where each request is a
// round trip (dos_dir_in_flight) the removals are handed to the lanes of the
// in-flight pool, one lane per folder, so removals in several folders are
// under way at once while the walk reads on; what they did is taken back on
// the walk's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct TreeRemoval {
    int64_t dirs = 0;    // folders whose removal was tried (one that stays is counted too)
    int64_t files = 0;   // files and links removed
    bool failed = false;           // a file could not go: the command ends
    bool aborted = false;          // Escape
    bool listing_failed = false;   // a listing could not be read, or a branch was left out
};

// Deletes the tree of the folder at path (DOS path), adding to run's counts.
// escape is polled where the walk polls for Escape and while the last
// removals finish. Draws the walk's status line.
void remove_tree(const std::string& path, TreeRemoval& run, const std::function<bool()>& escape);
