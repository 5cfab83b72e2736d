// Shared pieces of the DOS personality (dos*.cpp only).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/dos.h"

namespace dosi {

// The cache key of a directory's table.
struct TableKey {
    dev_t dev;
    ino_t ino;
    bool operator==(const TableKey&) const = default;
};

// ---------------------------------------------------------------------------
// One directory's names: host names sorted by bytes and their 8.3 names.

struct DirTable {
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t mtime_ns = 0;
    int64_t size = 0;
    uint64_t nlink = 0;
    int64_t read_at_ns = 0;        // wall clock when the names were read
    std::vector<std::string> host; // sorted by bytes
    std::vector<std::string> alias;
    std::vector<uint8_t> kind;     // d_type of each name (DT_UNKNOWN: not known)
    std::vector<char> dead;        // removed since the reading (kept until compacted)
    size_t dead_count = 0;
    // Lookup indexes (host -> alias, alias -> host, upper-cased host -> the
    // host names of that spelling), built on first use.
    bool indexed = false;
    std::unordered_map<std::string, std::string> by_host;
    std::unordered_map<std::string, std::string> by_alias;
    std::unordered_map<std::string, std::vector<std::string>> by_fold;
    // Where the search for a free ~N of each basis goes on (adds only).
    std::unordered_map<std::string, unsigned> next_n;
    uint64_t used = 0;             // LRU stamp of the cache
    // user.DOSATTRIB of each entry as last read (empty until then, and
    // again when names come or go): it serves again for the same inode while
    // the inode's change time is the one it was read at (setting an extended
    // attribute moves that time).
    struct Stored {
        dev_t dev = 0;
        ino_t ino = 0;
        int64_t ctime_ns = 0;
        int64_t read_ns = 0;       // wall clock when it was read
        int hsa = -1;              // -1: no attribute
    };
    std::vector<Stored> stored;
};

std::string upper_ascii(std::string_view s);
// Fills t.alias for t.host (sorted). Names that had an alias in previous
// keep it while it is free, so a name does not change under the user when
// a sibling goes away.
void assign_aliases(DirTable& t, const DirTable* previous);
// The host name a DOS path component names: exact host name, else 8.3
// name, else host name without regard to case; nullptr when none.
const std::string* lookup(DirTable& t, std::string_view component);
// Position of a host name in t.host, or -1.
int position_of(const DirTable& t, const std::string& host);
// Changes made by this process, kept without reading the directory again.
void table_remove(DirTable& t, const std::string& host);
void table_add(DirTable& t, const std::string& host);

// The cached table of a host directory (read when missing or changed).
// nullptr with a DOS error when the directory cannot be read.
std::shared_ptr<DirTable> dir_table(const std::string& host_dir, int& error);
// The same for a search, which keeps the directory open: fd gets a
// descriptor of it (the caller closes it), or -1 when it cannot be opened.
std::shared_ptr<DirTable> dir_table_open(const std::string& host_dir, int& error, int& fd);
// The table's place in the cache is renewed, as a lookup through it would.
void table_used(const TableKey& key);
// The table of the directory open as fd (read from its start when missing
// or changed), and whether it changed since (as table_changed).
std::shared_ptr<DirTable> dir_table_fd(int fd, int& error);
// The names of the directory open as fd read on a worker, for the cache to
// take later (dir_table_fd_ahead) while the directory is unchanged.
std::shared_ptr<DirTable> read_table_ahead(int fd, const struct stat& st);
// st: the directory as it is now.
std::shared_ptr<DirTable> dir_table_fd_ahead(int fd, const struct stat& st, const std::shared_ptr<DirTable>& ahead,
                                             int& error);
int table_changed_fd(const DirTable& t, int fd);
// Listings read from the host so far.
uint64_t listings_read();
// 0 when the directory still matches the table, 1 when it changed, or a
// negated DOS error when it is gone.
int table_changed(const DirTable& t, const std::string& host_dir);
void cache_clear();
// Around a change this process makes in a directory: whether the cached
// table is current just before it, and afterwards the names that went and
// came, so the table follows without a new reading.
bool table_current(const std::string& host_dir);
void table_changed_by_us(const std::string& host_dir, bool was_current, const std::string* removed,
                         const std::string* added);

// ---------------------------------------------------------------------------
// Paths.

struct Resolved {
    std::string host;               // the host path
    std::string parent;             // host directory of the last component ("" at a root)
    std::string last;               // host name of the last component (found or as typed)
    char drive = 0;                 // 0: a host path outside every drive
    bool is_root = false;           // a drive root (or "/")
    bool found = true;              // the last component exists
    bool host_path = false;         // given as a host path
    bool known_dir = false;         // the resolution saw that host is a directory
    bool parent_current = false;    // the last component was looked up in parent's table, current then
    std::vector<std::string> comps; // host names below the drive root (DOS paths)
};

// Resolves a path (see dos.h). Wildcards are allowed in the last component
// only when allow_wild. visited, when given, gets the tables looked through.
int resolve(std::string_view path, Resolved& r, bool allow_wild = false,
            std::vector<TableKey>* visited = nullptr);
// The drive whose root covers a host path (longest root), 0 when none; rel
// gets the components below that root.
char drive_of_host(const std::string& host, std::vector<std::string>* rel);
bool drive_read_only(char letter);
// DOS error for a path's drive: DOS_NOT_READY for a drive whose directory is
// missing, else 0.
int drive_ready_error(char letter);
// Whether a host path is a drive's current directory.
bool is_current_dir_of_a_drive(const std::string& host);

std::string join_host(const std::string& dir, const std::string& name);

// ---------------------------------------------------------------------------
// Entries.

int errno_to_dos(int e, int fallback);
// Attribute byte of an entry from its stat and xattr (host path for xattr).
uint8_t entry_attr(const std::string& host, std::string_view name, const struct stat& st,
                   bool dangling);
// The same from H/S/A bits read before (-1: no user.DOSATTRIB).
uint8_t entry_attr_from(std::string_view name, const struct stat& st, bool dangling, int stored);
// The H/S/A bits in an entry's user.DOSATTRIB (a link's target's), or -1
// when it has none: the entry at a host path, or name in the directory dir
// open as dir_fd.
int stored_hsa(const std::string& full);
int stored_hsa_at(int dir_fd, const std::string& dir, const std::string& name);
// Sets R and H/S/A of the entry open as fd (O_PATH is enough; st its stat)
// in the order an ordinary owner can do both ways: clearing R gives the
// write bit back first, setting R writes the stored bits first.
int set_attr_fd(int fd, std::string_view name, const struct stat& st, uint8_t attr);
// H/S/A defaults of an entry without user.DOSATTRIB.
uint8_t default_hsa(std::string_view name, bool is_dir);

// ---------------------------------------------------------------------------
// Faults and handles.

bool fault_vanished(const std::string& host);
// An injected refusal of unnamed files in the folder (see QM_FAULTS).
bool fault_refuses_unnamed(const std::string& dir_host);
// Injected faults of a kind: whether any is set, how many of want bytes may
// pass on a file before one strikes, and the count of what passed.
bool faults_set();
uint64_t fault_allowance(int kind, const std::string& host, uint64_t want, bool& strikes);
void fault_count(int kind, const std::string& host, uint64_t n);
// An injected swap of the directory name in dir for a link (see QM_FAULTS),
// done at the moment a walk is about to open it.
void fault_swap(int dir_fd, const std::string& dir_host, const std::string& name);
// The directory open as fd lies at or below the folder (by identity).
bool fd_within(int fd, const TableKey& folder);
// The directory open as fd really lies in a drive mapped read-only: the
// nearest drive root on its way up (by identity, whatever letters or links
// lead there) is one a read-only letter maps.
bool fd_in_read_only_drive(int fd);
// The same for a host directory.
bool inside_read_only_drive(const std::string& host_dir);
// Where the directory open as fd really lies in the drive map: below no
// drive's root, or in the drive whose root is nearest on its way up
// (read-only when a read-only letter maps that root).
enum class MapPlace { outside, writable, read_only };
MapPlace fd_map_place(int fd);
bool handle_open_on(dev_t dev, ino_t ino);
bool any_handle_open();

int64_t now_ns();

}  // namespace dosi
