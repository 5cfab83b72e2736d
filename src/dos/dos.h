// The DOS personality of the host: drive letters mapped to host directories,
// DOS paths with 8.3 names, DOS attributes, dates and error codes. This is the
// only layer that calls the host for files and directories; everything above
// it speaks DOS.
//
// Paths: every call that takes a path accepts a DOS path (X:\DIR\FILE.TXT,
// case-insensitive, '\' or '/', relative to the drive's current directory when
// it does not start with a separator, on the current drive when it has no
// letter) or a host path (starting with '/'), which is used as it is. A DOS
// path component matches an entry's host name exactly, else its 8.3 name,
// else its host name without regard to case. A new entry gets the last
// component as typed. "." and ".." are honoured; ".." at a root stays there.
//
// Results: 0 (DOS_OK) on success, otherwise one of the DOS error codes below.
// Nothing here prompts, prints or throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Error codes, as DOS returns them.

enum DosError : int {
    DOS_OK = 0,
    DOS_INVALID_FUNCTION = 0x01,
    DOS_FILE_NOT_FOUND = 0x02,
    DOS_PATH_NOT_FOUND = 0x03,
    DOS_TOO_MANY_FILES = 0x04,
    DOS_ACCESS_DENIED = 0x05,
    DOS_INVALID_HANDLE = 0x06,
    DOS_INVALID_DRIVE = 0x0F,
    DOS_CURRENT_DIRECTORY = 0x10,   // removing a drive's current directory
    DOS_NOT_SAME_DEVICE = 0x11,
    DOS_NO_MORE_FILES = 0x12,
    DOS_WRITE_PROTECTED = 0x13,
    DOS_NOT_READY = 0x15,
    DOS_WRITE_FAULT = 0x1D,
    DOS_READ_FAULT = 0x1E,
    DOS_GENERAL_FAILURE = 0x1F,
    DOS_DISK_FULL = 0x27,
    DOS_FILE_EXISTS = 0x50,
};

// Attribute bits.
constexpr uint8_t DOS_ATTR_READONLY = 0x01;
constexpr uint8_t DOS_ATTR_HIDDEN = 0x02;
constexpr uint8_t DOS_ATTR_SYSTEM = 0x04;
constexpr uint8_t DOS_ATTR_VOLUME = 0x08;
constexpr uint8_t DOS_ATTR_DIRECTORY = 0x10;
constexpr uint8_t DOS_ATTR_ARCHIVE = 0x20;

// ---------------------------------------------------------------------------
// The drive map.

struct DosDrive {
    char letter = 0;
    bool mapped = false;        // has a host directory
    std::string root;           // host directory, no trailing '/' (except "/")
    std::string label;          // label= of the map ("" = the default label)
    bool has_label = false;
    bool read_only = false;
    bool floppy = false;        // A: and B: always; others with ",floppy"
};

// Builds the map: defaults (C: = $HOME, D: = /), QMDRIVES.CFG in
// settings_dir (the settings folder, platform/places.h), then the --drive options of plat_options; reads
// QM_FAULTS; takes the host's current directory as the start directory and
// selects its drive. Returns 0, or -1 when a map line, option or QM_FAULTS
// was bad (the rest still applies; the complaints, one per line, go to
// *errors when given).
int dos_init(const std::string& settings_dir, std::string* errors = nullptr);

// Test and tool helpers: forget every mapping (A:/B: stay unmapped floppies),
// and add one mapping "X=DIR[,label=NAME][,ro][,floppy]". 0 or -1 (bad text,
// explanation in *error).
void dos_reset_drives();
int dos_map_drive(std::string_view mapping, std::string* error = nullptr);
// Reads a QMDRIVES.CFG style file (one mapping per line, '#' or ';' comments).
// 0, or -1 when a line was bad; a missing file is not an error.
int dos_read_drive_file(const std::string& host_file, std::string* errors = nullptr);

DosDrive dos_drive_info(char letter);
// 0 ready, 1 not ready (mapped directory missing), 2 floppy not ready,
// 3 no such drive.
int dos_drive_status(char letter);

// The current drive (upper case) and its selection. dos_set_drive checks
// readiness (results as dos_drive_status) and on 0 makes the drive current;
// the host's current directory follows the drive's current directory.
char dos_get_drive();
int dos_set_drive(char letter);

// Current directory of a drive as a full DOS path with 8.3 names ("C:\",
// "C:\DOCS\LONGNA~1"). 0 or an error (drive not mapped / not ready).
int dos_getcwd(char letter, std::string& path);
// Changes the current directory of the path's drive (DOS 3Bh); the current
// drive stays. Fails with DOS_PATH_NOT_FOUND when it is not a directory.
int dos_chdir(std::string_view path);

// The DOS path of the host's current directory at start-up (or "C:\").
std::string dos_start_path();

// ---------------------------------------------------------------------------
// Paths.

// Resolves a path to the host path. The last component need not exist (it is
// then taken as typed); a missing directory on the way gives
// DOS_PATH_NOT_FOUND, an unmapped letter DOS_PATH_NOT_FOUND, a drive whose
// directory is missing DOS_NOT_READY.
int dos_resolve(std::string_view path, std::string& host);
// The full DOS path of an existing or new entry, with 8.3 names for the parts
// that exist ("C:\DOCS\README.TXT"); host paths are mapped to the drive with
// the longest matching root (DOS_PATH_NOT_FOUND when none covers it).
int dos_full_path(std::string_view path, std::string& dos_path);

// The 8.3 name that a host name gets in a directory (the alias table of that
// directory; "" when the directory cannot be read).
std::string dos_short_name(const std::string& host_dir, const std::string& host_name);

// Pure helpers of the alias scheme, for tests: whether a host name is a valid
// 8.3 name once upper-cased, and the alias basis ("BASIS", "EXT") it yields.
bool dos_is_valid_83(std::string_view host_name);
void dos_alias_basis(std::string_view host_name, std::string& basis, std::string& ext);
// Assigns 8.3 names to a whole directory's host names (any order) the way a
// listing does on a directory read for the first time; result[i] is the
// 8.3 name of names[i].
std::vector<std::string> dos_assign_short_names(const std::vector<std::string>& names);

// ---------------------------------------------------------------------------
// Dates.

// Modification time (seconds since 1970, UTC) as DOS date and time words in
// local time; years before 1980 give 1 January 1980 00:00:00, years after 2107
// 31 December 2107 23:59:58.
void dos_pack_time(int64_t unix_seconds, uint16_t& date, uint16_t& time);
int64_t dos_unpack_time(uint16_t date, uint16_t time);

// ---------------------------------------------------------------------------
// Find first / find next.

struct DosFindState;    // the listing snapshot and position (opaque)

// One entry as a listing gives it. Keep these (not DosFind) when storing
// results: a DosFind holds its search open.
struct DosEntry {
    std::string name;           // the 8.3 name, upper case ("." and ".." as they are)
    std::string long_name;      // the host name
    uint8_t attr = 0;
    uint16_t date = 0, time = 0;
    uint64_t size = 0;          // exact; 0 for directories, devices, dangling links
    bool is_symlink = false;    // a link (to a directory or file, or dangling)
};

// What a search fills in for each entry.
enum DosFindDetail : int {
    DOS_FIND_EVERYTHING = 0,
    // Everything but the HIDDEN, SYSTEM and ARCHIVE bits: attr holds only
    // READONLY and DIRECTORY.
    DOS_FIND_NO_HSA = 1,
    // name, long_name, is_symlink and the DIRECTORY bit of attr; date, time
    // and size are 0. Mostly taken from the listing as it was read, so an
    // entry that vanished since may still be given.
    DOS_FIND_NAMES = 2,
};

// The entry found and the search (closed by dos_find_close, at its end, or
// when the last copy of the record goes away).
struct DosFind : DosEntry {
    std::shared_ptr<DosFindState> state;
};

// DOS 4Eh: the pattern's last component may hold '*' and '?' (DOS 8.3
// matching on the 8.3 name; with long_names also glob matching on the host
// name). Normal files always match; hidden, system and directory entries
// only when their bits are in attr_mask. "." and ".." come first below a
// drive root, then the entries sorted by host name. Returns 0 and fills f;
// DOS_NO_MORE_FILES when the directory exists but no wildcard matches (an empty
// root) or a name without wildcards names nothing (DOS_FILE_NOT_FOUND);
// DOS_PATH_NOT_FOUND when the directory does not exist; DOS_NOT_READY for a
// drive that is not ready.
//
// detail says which fields the caller reads; a listing that needs less asks
// the host less (see DosFindDetail). Hidden and system entries are left out
// by the mask the same way whatever the detail.
int dos_find_first(std::string_view pattern, uint8_t attr_mask, DosFind& f,
                   bool long_names = false, int detail = DOS_FIND_EVERYTHING);
// Find first in the subdirectory that parent holds as its current entry,
// with pattern that subdirectory's path and the last component ("X\*.*"):
// the same as dos_find_first(pattern, attr_mask, f, false, detail), but
// while parent's listing is unchanged the subdirectory is opened through it
// instead of resolving the path again, component by component.
int dos_find_first_below(const DosFind& parent, std::string_view pattern, uint8_t attr_mask,
                         DosFind& f, int detail = DOS_FIND_EVERYTHING);
// DOS 4Fh: the next entry, or DOS_NO_MORE_FILES. Entries that vanished since
// the search began are passed over.
int dos_find_next(DosFind& f);
void dos_find_close(DosFind& f);

// For the tree walk: 0 when the directory of the search is unchanged since
// its listing was read (so reopening it would read the same listing), 1 when
// it changed, or a negated DOS error when it is gone.
int dos_find_changed(const DosFind& f);
// Passes over up to n entries without delivering them (as n find-next calls
// would with the search's mask; with "*.*" and every attribute allowed,
// without looking at them); returns how many were passed.
int dos_find_skip(DosFind& f, int n);
// The host names of every entry in the search's listing, in listing order.
std::vector<std::string> dos_find_names(const DosFind& f);

// The record find first would give for one existing entry (no wildcards).
int dos_stat(std::string_view path, DosEntry& info);
// Whether the existing entry at path is itself a symbolic link: only its
// kind is looked at (no name, date or attributes), one request fewer than
// dos_stat on a network drive.
int dos_is_symlink(std::string_view path, bool& link);

// ---------------------------------------------------------------------------
// Directories, names, attributes.

[[nodiscard]] int dos_mkdir(std::string_view path);
[[nodiscard]] int dos_rmdir(std::string_view path);          // must be empty
[[nodiscard]] int dos_unlink(std::string_view path);         // refuses read-only files and directories
// Removes a scratch file of the program's own (the swap file, a test file, a
// list not taken): one that is already gone is what was wanted, and one that
// cannot go is replaced whole by the next writer, so nothing is reported.
void dos_discard(std::string_view path);
// Renames or moves within one drive (DOS_NOT_SAME_DEVICE across drives);
// fails when the new name exists.
[[nodiscard]] int dos_rename(std::string_view old_path, std::string_view new_path);
int dos_get_attr(std::string_view path, uint8_t& attr);
// R via the owner's write permission, H/S/A via user.DOSATTRIB. Setting H, S
// or A other than the defaults where extended attributes are refused gives
// DOS_ACCESS_DENIED. A symbolic link is never changed through it: asking for
// other attributes than it shows gives DOS_ACCESS_DENIED.
[[nodiscard]] int dos_set_attr(std::string_view path, uint8_t attr);
int dos_get_file_time(std::string_view path, uint16_t& date, uint16_t& time);
int dos_set_file_time(std::string_view path, uint16_t date, uint16_t time);

// Symbolic links, so that copies can recreate them.
int dos_read_link(std::string_view path, std::string& target);
int dos_make_link(std::string_view target, std::string_view path);

// ---------------------------------------------------------------------------
// Files by handle.

enum DosOpenMode : int { DOS_READ = 0, DOS_WRITE = 1, DOS_READ_WRITE = 2 };
enum DosSeekFrom : int { DOS_SEEK_SET = 0, DOS_SEEK_CUR = 1, DOS_SEEK_END = 2 };

// DOS 3Dh: opens an existing regular file (directories, devices, FIFOs and
// sockets are refused with DOS_ACCESS_DENIED). handle >= 0 on success.
int dos_open(std::string_view path, int mode, int& handle);
// DOS 3Ch: creates or truncates for writing.
[[nodiscard]] int dos_create(std::string_view path, int& handle);
// DOS 5Bh: creates a new file; DOS_FILE_EXISTS when the name is taken.
[[nodiscard]] int dos_create_new(std::string_view path, int& handle);
// Reads/writes up to count bytes; done is what was transferred. A full disk
// gives DOS_DISK_FULL with the bytes that fit in done.
int dos_read(int handle, void* buffer, uint64_t count, uint64_t& done);
int dos_write(int handle, const void* buffer, uint64_t count, uint64_t& done);
int dos_seek(int handle, int64_t offset, int from, uint64_t& position);
int dos_file_size(int handle, uint64_t& size);
int dos_close(int handle);

// ---------------------------------------------------------------------------
// Drives: space and labels.

struct DosDiskFree {
    uint64_t bytes_per_sector = 512;
    uint64_t sectors_per_cluster = 0;
    uint64_t total_clusters = 0;
    uint64_t free_clusters = 0;
};
int dos_disk_free(char letter, DosDiskFree& out);
// The volume label (upper case, at most 11 characters; "" = unlabelled).
// DOS_NOT_READY / DOS_INVALID_DRIVE when there is no medium.
int dos_volume_label(char letter, std::string& label);
// Gives a mapped drive the label for this run, as label= in the map would
// ("" = unlabelled). 0, or DOS_INVALID_DRIVE for a drive that is not mapped.
int dos_set_drive_label(char letter, std::string_view label);

// ---------------------------------------------------------------------------
// Fault injection for tests (also from the environment variable QM_FAULTS,
// read by dos_init):
//   QM_FAULTS="KIND:N[:MATCH],..."  with KIND one of
//     diskfull  writes fail with DOS_DISK_FULL once N bytes were written
//     readerr   reads fail with DOS_READ_FAULT once N bytes were read
//     vanish    (N ignored) every path whose host path contains MATCH is
//               missing for every call but find first/next
//     swap      (N ignored; MATCH written NAME=TARGET) the first directory
//               whose host path contains NAME is, just before a walk opens
//               it, renamed aside (NAME.swapped) and a link to TARGET put in
//               its place: the race of a folder swapped for a link
//     stall     a copy from a matching file stops for good once N bytes
//               were copied (the program waits there until it is killed)
//     notmpfile (N ignored) a target folder whose host path contains MATCH
//               (every folder without one) has no unnamed files, as on a
//               file system without them: copies go to named hidden files
//   MATCH limits the fault to files whose host path contains it, without
//   regard to case (optional
//   for diskfull/readerr). Bytes are counted from the moment of injection
//   over all matching handles; a triggered fault stays until cleared.
//   Example: QM_FAULTS="diskfull:1048576:/backup/,vanish:old.txt"

enum DosFault : int {
    DOS_FAULT_DISK_FULL = 1,
    DOS_FAULT_READ_ERROR = 2,
    DOS_FAULT_VANISH = 3,
    DOS_FAULT_SWAP = 4,
    DOS_FAULT_STALL = 5,
    DOS_FAULT_NO_TMPFILE = 6,
};
void dos_inject_fault(int kind, uint64_t after_bytes, std::string_view match = {});
void dos_clear_faults();
// Parses the QM_FAULTS syntax; 0 or -1 (bad text).
int dos_parse_faults(std::string_view text);
