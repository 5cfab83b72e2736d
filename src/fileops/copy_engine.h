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

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

// The attributes a copy carries over: read-only, hidden, system, archive.
constexpr uint8_t KEPT_ATTRIBUTES = 0x27;

#include "dos/dir.h"
#include "dos/in_flight.h"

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
    // Its device and inode, once the engine looked (at its first copy).
    bool identity_known = false;
    std::pair<uint64_t, uint64_t> identity{0, 0};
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

// The copy of a small file written behind the command on a worker thread
// (into a folder on a slow file system, dos_dir_writes_behind): the
// command's thread decides what it needs (copy_behind_prepare: the sweep of
// the folder, the room, the attributes), a worker writes it
// (copy_behind_write: the same hidden file, data, attributes, name as
// copy_entry), and the command's thread takes the result back
// (copy_behind_taken: the percentage, the room of a copy that failed).
struct CopyStop;
struct CopyBehind {
    std::shared_ptr<const DosFileRead> data;   // the file's bytes and stored attributes
    std::shared_ptr<CopyTarget> to;            // the worker uses only to->dir
    std::string final_name;
    uint8_t attr = 0;
    CopyResult result = COPY_OK;
    std::atomic<bool> done{false};             // result is set
    // Its queue's stop: once stopped, a copy that has not taken its name
    // ends without leaving anything (COPY_ABORTED).
    std::shared_ptr<CopyStop> stop;
};
// Prepares job for the file name (its host name in the source folder) read
// as data; COPY_NO_SPACE when it does not fit (job is then not to run).
[[nodiscard]] CopyResult copy_behind_prepare(const std::shared_ptr<CopyTarget>& to, const std::string& name,
                                             const std::string& final_name,
                                             std::shared_ptr<const DosFileRead> data, CopyBehind& job);
// Writes the copy; on any thread. A copy that fails leaves nothing.
void copy_behind_write(CopyBehind& job);
// The result of a copy written, taken back: progress_x as for copy_entry.
void copy_behind_taken(const CopyBehind& job, int progress_x);

// The copies written behind a tree copy, and the target folders'
// attributes that wait for them, taken back on the command's thread in the
// order they were handed over. A folder's copies run one at a time (its
// creates and renames pass the kernel one by one anyway), copies into
// several folders side by side. Going out of scope stops it.
struct CopyQueue {
    struct Item {
        std::shared_ptr<CopyBehind> copy;       // a file's copy, or
        std::shared_ptr<CopyTarget> folder;     // a folder whose attributes are set after the copies before
        uint8_t attr = 0;
    };
    std::unique_ptr<InFlightLanes> lanes;       // made for the first copy
    std::deque<Item> items;
    uint64_t held = 0;                          // bytes of the copies not taken back
    std::shared_ptr<CopyStop> stop;             // made with the lanes
    bool stopped = false;
    bool cut = false;                           // stopped, and a copy was left out
    CopyQueue() = default;
    CopyQueue(const CopyQueue&) = delete;
    CopyQueue& operator=(const CopyQueue&) = delete;
    ~CopyQueue();
};
// Copies of one folder running at once, and copies or bytes handed over
// and not taken back before the command waits for the first.
constexpr int COPY_BEHIND_PER_FOLDER = 1;
constexpr size_t COPY_BEHIND_HELD = 4096;
constexpr uint64_t COPY_BEHIND_BYTES = 16 * COPY_CHUNK;
// Hands over a copy copy_behind_prepare made ready.
void copy_queue_hand(CopyQueue& q, std::shared_ptr<CopyBehind> copy);
// The folder's attributes, set (dos_dir_set_attr) once the copies handed
// before are taken back; at once when there are none.
void copy_queue_folder(CopyQueue& q, std::shared_ptr<CopyTarget> folder, uint8_t attr);
// Whether the command is to wait for the first copy before handing more.
[[nodiscard]] bool copy_queue_full(const CopyQueue& q);
enum class CopyTaken {
    none,      // nothing (more) is done and waiting for it was not asked
    copy,      // copy is the next one, written (copy_behind_taken is the caller's)
    dropped,   // copy is the next one, not written: the queue was stopped
    escape,    // Escape while waiting
};
// The next copy's result; with wait, waits for it (polling Escape). Once
// stopped nothing waits: a copy without its result is dropped, and a
// folder after a dropped copy keeps its attributes unset.
[[nodiscard]] CopyTaken copy_queue_take(CopyQueue& q, bool wait, std::shared_ptr<CopyBehind>& copy);
// Stops the queue: copies not started never start, and those that have not
// yet taken their name end on their own without leaving anything (their
// hidden files go); returns once no copy is taking its name, so no name
// appears afterwards.
void copy_queue_stop(CopyQueue& q);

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
