// Emptying a folder without ever following a link out of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct EmptyResult {
    uint64_t files = 0;        // files, links and other non-folders removed
    uint64_t folders = 0;      // folders removed
    uint64_t failures = 0;     // entries that stayed
};

// Removes everything inside the folder `root` (which itself stays). The walk
// works from directory descriptors: each folder is opened through its
// parent's descriptor without following a link, entries are removed by name
// relative to that descriptor, so a folder swapped for a link while the walk
// runs is removed as the link it has become, never walked into. A read-only
// folder is made writable before it is emptied; a folder on which another
// file system is mounted is not entered. `report` gets each failure
// (the path below root and the reason).
EmptyResult empty_folder(const std::string& root,
                         const std::function<void(const std::string&, const std::string&)>& report);
