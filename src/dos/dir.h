// Directories held open by descriptor, for the tree commands. A walk opens
// the directory it starts in by path once and every directory below it
// relative to its parent's descriptor, never through a link; entries are
// examined, made, renamed and removed relative to the descriptor of the
// directory that holds them. A folder swapped for a link while a command
// works is then an error for that entry, never a way out of the tree.
//
// Results are DOS error codes (0 = DOS_OK) as in dos/dos.h. A name here is
// always a host name inside the directory (no separator).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace dosi {
struct DirTable;
}

// What an entry is, as seen without following it.
enum class DosKind : uint8_t { unknown, file, directory, link, other };

// One entry examined without following a link.
struct DosStat {
    uint64_t dev = 0, ino = 0;
    uint32_t mode = 0;          // permission bits
    uint64_t size = 0;          // regular files only
    uint64_t own_size = 0;      // what the entry itself holds (a link: its target's text)
    uint64_t allocated = 0;     // bytes the file system gave the entry
    int64_t mtime = 0;          // seconds since 1970
    DosKind kind = DosKind::unknown;
};

// The same file or folder: device and inode agree.
[[nodiscard]] inline bool same_file(const DosStat& a, const DosStat& b) {
    return a.dev == b.dev && a.ino == b.ino && a.kind != DosKind::unknown &&
           b.kind != DosKind::unknown;
}

// An open directory. Closes itself; moves, never copies.
class DosDir {
public:
    DosDir() = default;
    ~DosDir();
    DosDir(DosDir&& other) noexcept;
    DosDir& operator=(DosDir&& other) noexcept;
    DosDir(const DosDir&) = delete;
    DosDir& operator=(const DosDir&) = delete;

    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    // The host path it was reached by: for messages only.
    [[nodiscard]] const std::string& host() const { return host_; }
    // It lies inside a drive mapped read-only: every write in it is refused.
    [[nodiscard]] bool read_only() const { return read_only_; }
    void close();

    // For the DOS layer.
    [[nodiscard]] int fd() const { return fd_; }
    void adopt(int fd, std::string host, bool read_only);

private:
    int fd_ = -1;
    std::string host_;
    bool read_only_ = false;
};

struct DosDirAhead;
struct DosLook;

// Opens a directory by DOS or host path. With follow_last false a last
// component that is a link is refused (DOS_PATH_NOT_FOUND), as a walk's
// starting directory must be; a panel's own directory may be reached
// through the links the user went through. The directory counts as
// read-only when its real place lies inside a drive mapped read-only,
// whatever letter or link led there.
[[nodiscard]] int dos_dir_open(std::string_view path, DosDir& dir, bool follow_last);
// Opens the directory that holds the entry at path (following links on the
// way, as the user went) and gives the entry's host name there; the entry
// itself need not be a directory or exist.
[[nodiscard]] int dos_dir_open_parent(std::string_view path, DosDir& parent, std::string& name);
// Opens the subdirectory name of parent without following a link: a link
// or anything but a directory there is DOS_PATH_NOT_FOUND.
[[nodiscard]] int dos_dir_open_at(const DosDir& parent, const std::string& name, DosDir& dir);
// The same, taking the directory opened ahead when name is still that very
// directory (device and inode as now, the entry looked at now unless the
// caller has just done so: now, or just before with look): a folder
// swapped for a link or another folder since is opened, or refused, as it
// is now.
[[nodiscard]] int dos_dir_open_at_from(const DosDir& parent, const std::string& name, DosDirAhead& ahead,
                                       const DosStat* now, DosDir& dir, const DosLook* look = nullptr);
// The directory itself.
[[nodiscard]] int dos_dir_stat(const DosDir& dir, DosStat& st);
// Its attribute byte (directory bit, R from the owner's write permission,
// H/S/A as stored).
[[nodiscard]] int dos_dir_attr(const DosDir& dir, uint8_t& attr);
// True when the directory a lies at or below the directory b (identity of
// every folder on a's way up to the host's root). Errors count as false.
[[nodiscard]] bool dos_dir_within(const DosDir& a, const DosDir& b);
// True when the directory is the root of a file system of its own (a
// mount point: its parent lies on another device), so the file system's
// space is the directory's alone. Errors count as false.
[[nodiscard]] bool dos_dir_is_fs_root(const DosDir& dir);
// Free bytes of the file system that holds the directory.
[[nodiscard]] int dos_dir_free_bytes(const DosDir& dir, uint64_t& bytes);

// The services from here to dos_dir_open_ahead may run on a walk's worker threads
// (they touch no state of the program).
//
// An entry of the directory, not followed. A name that is not there is
// DOS_FILE_NOT_FOUND; any other failure is its own error. (The listing's own
// look: an injected "vanish" does not hide the entry here.)
[[nodiscard]] int dos_stat_at(const DosDir& dir, const std::string& name, DosStat& st);
// What a link points to, as a listing shows it (a dangling link is
// DOS_FILE_NOT_FOUND). Never a way into a directory: only for its looks.
[[nodiscard]] int dos_stat_target_at(const DosDir& dir, const std::string& name, DosStat& st);
// The attribute byte of an entry from its stat (H/S/A read only when
// with_hsa; a link gives the defaults for its name).
[[nodiscard]] uint8_t dos_attr_at(const DosDir& dir, const std::string& name, const DosStat& st,
                                  bool with_hsa);
// A subdirectory opened ahead of the walk that will enter it, and what it
// was when opened (result: 0, or the error of the open; -1 not tried).
struct DosDirAhead {
    DosDir dir;
    DosStat st;
    int result = -1;
    std::shared_ptr<dosi::DirTable> listing;   // its names, when read ahead too
    // What the look at its name on entry found (for the listing's check
    // that the folder is unchanged).
    bool looked = false;
    int64_t looked_mtime_ns = 0, looked_size = 0;
    uint64_t looked_nlink = 0;
};
// An entry looked at (its device and inode, and what a folder's listing
// check needs) just before the walk reaches it, beside another request.
struct DosLook {
    bool done = false;
    DosStat st;
    int64_t mtime_ns = 0, size = 0;
    uint64_t nlink = 0;
};
// Looks at the entry name of parent now, without following it (look.done
// false when it cannot be looked at).
void dos_look_at(const DosDir& parent, const std::string& name, DosLook& look);
// Opens the subdirectory name of parent ahead, without following a link,
// and with_listing reads its names as well.
[[nodiscard]] int dos_dir_open_ahead(const DosDir& parent, const std::string& name, bool with_listing,
                                     DosDirAhead& ahead);
// Sets R/H/S/A of an entry that is not a link: clearing R gives the write
// bit back before the stored bits are written, setting R writes them first,
// so an ordinary owner can do both. Where the file system keeps no stored
// bits, R still changes and the result is DOS_ACCESS_DENIED only when
// H/S/A other than the defaults were asked for.
[[nodiscard]] int dos_set_attr_at(const DosDir& dir, const std::string& name, uint8_t attr);
// The same for an open directory itself.
[[nodiscard]] int dos_dir_set_attr(const DosDir& dir, uint8_t attr);
// Gives a directory its owner's write bit back (delete empties a read-only
// folder as DOS does).
[[nodiscard]] int dos_dir_make_writable(const DosDir& dir);

// Names: removing a file or link, removing an empty directory (not a
// drive's current directory), making a directory (DOS_FILE_EXISTS when the
// name is taken by anything), renaming (replace: an existing file or link of
// the new name is replaced in one step; otherwise DOS_FILE_EXISTS when
// taken), reading and making links.
[[nodiscard]] int dos_unlink_at(const DosDir& dir, const std::string& name);
[[nodiscard]] int dos_rmdir_at(const DosDir& dir, const std::string& name);
[[nodiscard]] int dos_mkdir_at(const DosDir& dir, const std::string& name);
[[nodiscard]] int dos_rename_at(const DosDir& from, const std::string& name, const DosDir& to,
                                const std::string& new_name, bool replace);
[[nodiscard]] int dos_read_link_at(const DosDir& dir, const std::string& name, std::string& target);
[[nodiscard]] int dos_make_link_at(const std::string& target, const DosDir& dir,
                                   const std::string& name);

// ---------------------------------------------------------------------------
// Listings of an open directory: host names sorted by bytes with their 8.3
// names, shared with the listings the panels read.

class DosListing {
public:
    [[nodiscard]] size_t size() const;
    [[nodiscard]] const std::string& host(size_t i) const;
    [[nodiscard]] const std::string& alias(size_t i) const;
    // From the directory reading; unknown where the file system does not say.
    [[nodiscard]] DosKind kind(size_t i) const;
    // Removed by this program since the reading.
    [[nodiscard]] bool gone(size_t i) const;
    [[nodiscard]] bool empty() const { return size() == 0; }

private:
    friend int dos_dir_list(const DosDir&, DosListing&);
    friend int dos_dir_list_from(const DosDir&, DosDirAhead&, DosListing&);
    friend int dos_listing_changed(const DosDir&, const DosListing&);
    std::shared_ptr<const dosi::DirTable> table_;
};

// Reads the listing of the directory (from its start). A directory that
// may be searched but not read has no listing: DOS_ACCESS_DENIED.
[[nodiscard]] int dos_dir_list(const DosDir& dir, DosListing& listing);
// The same for a directory dos_dir_open_at_from took from ahead: the names
// read ahead serve while the directory is unchanged since.
[[nodiscard]] int dos_dir_list_from(const DosDir& dir, DosDirAhead& ahead, DosListing& listing);
// 0 while the directory still matches the listing, 1 when it changed, or a
// negated DOS error when it cannot be examined.
[[nodiscard]] int dos_listing_changed(const DosDir& dir, const DosListing& listing);
// How many directory listings were read from the host so far (for tests).
[[nodiscard]] uint64_t dos_listing_reads();

// ---------------------------------------------------------------------------
// Files for the copy engine: the source opened without following a link,
// the copy written to a fresh hidden name beside its final name.

class DosFile {
public:
    DosFile() = default;
    ~DosFile();
    DosFile(DosFile&& other) noexcept;
    DosFile& operator=(DosFile&& other) noexcept;
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    // Closes; a late write error shows here.
    [[nodiscard]] int close();
    [[nodiscard]] int fd() const { return fd_; }
    void adopt(int fd, std::string host);
    [[nodiscard]] const std::string& host() const { return host_; }
    // A copy's file: a duplicate descriptor that keeps its lock (and the
    // file itself) from close() until the DosFile goes.
    void keep_lock(int fd);
    [[nodiscard]] int lock_fd() const { return lock_; }

private:
    int fd_ = -1;
    int lock_ = -1;
    std::string host_;
};

// Opens an entry that must be a regular file, never through a link (a link,
// FIFO, device or directory is DOS_ACCESS_DENIED); st gets what it is.
[[nodiscard]] int dos_file_open_at(const DosDir& dir, const std::string& name, DosFile& file,
                                   DosStat& st);
// The same for an entry a walk has just examined as a regular file: opened
// without following a link and without looking again (whatever else took
// its place meanwhile fails to read, never blocks).
[[nodiscard]] int dos_file_open_examined_at(const DosDir& dir, const std::string& name, DosFile& file);
// The H/S/A bits an open file stores, -1 for none.
[[nodiscard]] int dos_file_stored_hsa(const DosFile& file);
// A small file read whole ahead of its copy, with what the copy carries of
// it besides its data.
struct DosFileRead {
    DosStat st;                // what the open found
    std::vector<char> data;    // st.size bytes
    int stored_hsa = -1;       // H/S/A as the file stores them, -1 for none
};
// Reads the entry name of dir whole when it opens, without following a link,
// as the very file examined (device and inode of examined, a regular file)
// of no more than limit bytes; the file's descriptor is closed again before
// it returns. Any other case (a link or another file in its place, a file
// that grew or shrank, injected faults) is an error: the copy then opens
// the file itself. May run on a walk's worker thread.
[[nodiscard]] int dos_file_read_examined_at(const DosDir& dir, const std::string& name,
                                            const DosStat& examined, uint64_t limit, DosFileRead& out);
// Writes the bytes to a copy's file at its position (injected "disk full"
// faults apply). May run on a copy's worker thread.
[[nodiscard]] int dos_file_write(const DosFile& out, const char* data, size_t size);
// Creates the file of a copy that will be named for_name in dir: when
// unnamed is asked for and the file system allows it, without a name (a
// kill then leaves nothing), else under a fresh hidden name
// (".qm-XXXXXX.tmp", never an existing name, never through a link). Either
// way it holds its lock (dos/leftovers.h) until the DosFile goes, also after
// close(). name gets the hidden name, "" for a file without one.
[[nodiscard]] int dos_temp_create_at(const DosDir& dir, const std::string& for_name, bool unnamed,
                                     DosFile& file, std::string& name);
// Gives a file that dos_temp_create_at made without a name a fresh hidden
// name in dir (the same folder), still locked, ready to be renamed into
// place; a file that has one (name not empty) keeps it.
[[nodiscard]] int dos_temp_name_at(const DosDir& dir, const DosFile& file, std::string& name);
// Removes a copy's hidden file of that form from dir (any other name is
// refused). May run on a copy's worker thread.
[[nodiscard]] int dos_temp_remove_at(const DosDir& dir, const std::string& name);
// Whether copies into dir may be written on worker threads: it lies on a
// file system where requests go in flight, and no faults are injected
// (they are counted on the command's thread).
[[nodiscard]] bool dos_dir_writes_behind(const DosDir& dir);
// A fresh name of that form (for a link made before it takes its name).
[[nodiscard]] std::string dos_temp_name();
// Names the program's temporary files carry.
[[nodiscard]] bool dos_is_temp_name(std::string_view name);
// Removes what interrupted copies and extractions of programs that are gone
// left in dir (dos/leftovers.h); what a running program holds stays.
// Returns how many entries went (0 in a folder of a read-only drive).
int dos_sweep_leftovers(const DosDir& dir);
// Moves up to count bytes from in to out at their positions (the host's
// in-kernel copy, read and write where the file systems refuse it); done
// gets how many, 0 when the source has ended. Injected faults apply.
[[nodiscard]] int dos_file_copy(const DosFile& in, const DosFile& out, uint64_t count,
                                uint64_t& done);
// Gives a fresh file (one dos_temp_create_at made) the attribute byte it is
// to have under its final name: H/S/A stored first, then R.
[[nodiscard]] int dos_file_set_attr(const DosFile& file, std::string_view name, uint8_t attr);
