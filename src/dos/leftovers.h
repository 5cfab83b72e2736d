// Our hidden work names in a user's folder and how a later run tells a
// leftover from one in use. A copy writes ".qm-XXXXXX.tmp" where the file
// system cannot give it an unnamed file; an extraction unpacks into the
// folder ".qm-extract-XXXXXX" (X a letter or digit). The process that makes
// one holds an advisory lock (flock) on it for as long as it uses it, so a
// kill releases the lock with the process. A sweep of a folder removes the
// entries of those names whose lock it can take: their process is gone.
//
// POSIX only: the packer adapters link this file on its own.
#pragma once

#include <string>
#include <string_view>

// ".qm-" + six letters or digits + ".tmp": a copy's temporary file.
[[nodiscard]] bool leftover_file_name(std::string_view name);
// ".qm-extract-" + six letters or digits: an extraction's staging folder.
[[nodiscard]] bool leftover_folder_name(std::string_view name);

// A fresh name of the temporary form (for an entry made before it takes
// its real name).
[[nodiscard]] std::string leftover_new_file_name();

// Takes the lock of an open file or folder without waiting. It lasts while
// the descriptor, or one duplicated from it, stays open. 0, or an errno
// value (EWOULDBLOCK: another process holds it).
[[nodiscard]] int leftover_lock(int fd);

// Creates a fresh file of the temporary form in the folder dir_fd (never an
// existing name, never through a link), write-only, mode 0666 less the
// umask, locked. Returns its descriptor and gives its name, or -1 with
// errno set.
[[nodiscard]] int leftover_create_file(int dir_fd, std::string& name);
// Makes a fresh staging folder in dir_fd and returns it open and locked,
// with its name; -1 with errno set.
[[nodiscard]] int leftover_make_folder(int dir_fd, std::string& name);

// Removes the entries of dir_fd that carry our names and whose lock can be
// taken: a file of the temporary form, a staging folder with everything in
// it (emptied through descriptors, no link followed, no other file system
// entered). Anything else stays: a link, a name of another form, an entry a
// live process holds. Returns how many entries were removed.
int leftovers_sweep(int dir_fd);
