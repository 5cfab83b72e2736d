// The file copy engine: one file from a source directory into a target
// directory, through the transfer area of the work_buffer, with the copy
// percentage on the status line and Escape between chunks.
#pragma once

#include <cstdint>
#include <string>

enum CopyResult : int {
    COPY_OK = 0,
    COPY_NO_SOURCE = 1,      // the source cannot be opened
    COPY_NO_TARGET = 2,      // the destination (or temporary) file cannot be made
    COPY_NO_SPACE = 3,       // fewer free bytes on the target drive than the file needs
    COPY_WRITE_ERROR = 11,
    COPY_READ_ERROR = 12,
    COPY_ABORTED = 15,       // Escape between chunks; nothing partial stays
    COPY_NAME_FAILED = 20,   // data complete, but the final name could not be given
};

constexpr uint64_t COPY_CHUNK = 1024000;

// Owned by the copy commands; the engine only adds to progress_done.
extern int64_t progress_total;
extern int64_t progress_done;
// The bytes of the last file the engine copied (its size when opened; 0 for
// a link), or the size the caller gave when the source could not be opened.
extern uint64_t copy_last_size;

// name: the file's 8.3 name as the panel or the listing gives it; the
// directories are DOS paths; size: what the caller knows of the file's size
// (the engine copies the file to its end as it is when opened).
int copy_file(const std::string& name, const std::string& source_dir,
              const std::string& target_dir, uint64_t size);
// As copy_file, the copy named new_name in target_dir (a plain name).
int copy_file_as(const std::string& name, const std::string& new_name,
                 const std::string& source_dir, const std::string& target_dir, uint64_t size);

// The same engine for callers that already hold host paths (the tree
// walks): source file, target directory, the copy's name there, the target
// drive (for the free-space test); progress_x is where the percentage area
// starts.
int copy_host_file(const std::string& source_host, const std::string& target_dir_host,
                   const std::string& target_name, char target_drive,
                   uint64_t size, int progress_x);
