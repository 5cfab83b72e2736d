// The file copy engine: one file from a source directory into a target
// directory, with the copy percentage on the status line and Escape between
// chunks. The copy is written to a file without a name in the target
// directory (a file of one chunk, or where the file system has none: a
// hidden ".qm-XXXXXX.tmp" the program holds locked) and takes its real name
// only when complete, so no failure, abort, crash or kill leaves a cut-short
// file under a real name; an existing file of that name is replaced in the
// same step. The first copy of a command into a directory removes the
// hidden files and staging folders there whose program is gone.
#pragma once

#include <cstdint>
#include <string>

// The attributes a copy carries over: read-only, hidden, system, archive.
constexpr uint8_t KEPT_ATTRIBUTES = 0x27;

#include "dos/dir.h"

enum CopyResult : int {
    COPY_OK = 0,
    COPY_NO_SOURCE = 1,      // the source cannot be opened
    COPY_NO_TARGET = 2,      // the copy cannot be made or cannot take its name
    COPY_NO_SPACE = 3,       // fewer free bytes on the target drive than the file needs
    COPY_WRITE_ERROR = 11,
    COPY_READ_ERROR = 12,
    COPY_ABORTED = 15,       // Escape between chunks; nothing partial stays
};

constexpr uint64_t COPY_CHUNK = 1024000;

// Owned by the copy commands; the engine only adds to progress_done.
extern int64_t progress_total;
extern int64_t progress_done;
// The bytes of the last file the engine copied (its size when opened; 0 for
// a link), or the size the caller gave when the source could not be opened.
extern uint64_t copy_last_size;

// A target directory of a copy, open, with its free space read once and
// then kept up to date from what the copies take.
struct CopyTarget {
    DosDir dir;
    bool free_known = false;
    uint64_t free_bytes = 0;
};

// A copy or move command begins: each target directory is swept of
// leftovers once more, at its first copy.
void copy_command_started();

// Copies the entry name of from (a regular file, or a link, which is made
// again with the same text) into to as final_name. examined: what a walk
// found the entry to be just now (nullptr: the engine looks itself); read:
// the file's data the walk read ahead for it (the source is then not
// opened again). progress_x is where the percentage area starts.
[[nodiscard]] CopyResult copy_entry(const DosDir& from, const std::string& name,
                                    const DosStat* examined, CopyTarget& to,
                                    const std::string& final_name, int progress_x,
                                    const DosFileRead* read = nullptr);

// The panel-level copies. name: the file's 8.3 name as the panel gives it;
// the directories are DOS paths; size: what the caller knows of the file's
// size (the engine copies the file to its end as it is when opened).
[[nodiscard]] CopyResult copy_file(const std::string& name, const std::string& source_dir,
                                   const std::string& target_dir, uint64_t size);
// As copy_file, the copy named new_name in target_dir (a plain name).
[[nodiscard]] CopyResult copy_file_as(const std::string& name, const std::string& new_name,
                                      const std::string& source_dir, const std::string& target_dir,
                                      uint64_t size);
// Draws the copy percentage when one is waiting (the engine draws it at
// most every few milliseconds).
void draw_waiting_percentage();
