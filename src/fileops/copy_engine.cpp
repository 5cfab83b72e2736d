// The copy engine. A file is copied to its end as it is when opened, into a
// file without a name in the target folder (a file of one chunk, or where
// the file system has none: a locked hidden file), which takes a hidden
// name and then its final name (replacing an existing file or link of that
// name in one step) only once the data and the attributes are complete. A
// copy that fails or is aborted leaves nothing behind; a kill leaves at most
// a hidden file whose lock died with the program, and the first copy of a
// later command into that folder removes it.
#include "fileops/copy_engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "dos/dos.h"
#include "fileops/common.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/text.h"

int64_t progress_total = 0;
int64_t progress_done = 0;
uint64_t copy_last_size = 0;

namespace {

constexpr uint64_t PERCENT_MS = 10;         // the percentage is drawn at most this often

struct Percentage {
    bool waiting = false;
    int x = 0;
    uint64_t drawn_ms = 0;
    bool drawn_once = false;
};
Percentage percentage;

// The target folders (device, inode) swept in this command.
std::set<std::pair<uint64_t, uint64_t>> swept_folders;

// The first copy of a command into a folder clears what interrupted copies
// and extractions of programs that are gone left there.
void sweep_once(CopyTarget& to)
{
    if (to.identity_known)
        return;   // this folder's first copy has passed
    DosStat self;
    if (dos_dir_stat(to.dir, self) != 0)
        return;
    to.identity_known = true;
    to.identity = {self.dev, self.ino};
    if (!swept_folders.insert(to.identity).second)
        return;
    [[maybe_unused]] const int removed = dos_sweep_leftovers(to.dir);
}

void draw_percentage(int x)
{
    percentage.waiting = false;
    percentage.drawn_ms = plat_ticks_ms();
    percentage.drawn_once = true;
    if (progress_total <= 0)
        return;   // the count before the command found nothing to share out
    double share = static_cast<double>(progress_done) / static_cast<double>(progress_total) * 100.0;
    int percent = share > 99.0 ? 99 : static_cast<int>(share);
    if (percent < 0)
        percent = 0;
    fill_rect(x, 1, 140, 15, PAPER);
    std::string text = std::to_string(percent) + "%   ";
    draw_text(247, 3, text.c_str(), INK, PAPER);
}

void count_progress(uint64_t bytes, int x)
{
    if (settings.show_copy_progress != 1)
        return;
    progress_done += static_cast<int64_t>(bytes);
    percentage.waiting = true;
    percentage.x = x;
    if (!percentage.drawn_once || plat_ticks_ms() - percentage.drawn_ms >= PERCENT_MS)
        draw_percentage(x);
}

// The copy takes its final name: a free name at once, a file or link of
// that name replaced in one step, a directory never. On any thread.
CopyResult give_name(const DosDir& to, const std::string& temp, const std::string& final_name)
{
    int e = dos_rename_at(to, temp, to, final_name, false);
    if (e == DOS_FILE_EXISTS) {
        DosStat old;
        const bool directory = dos_stat_at(to, final_name, old) == 0 && old.kind == DosKind::directory;
        e = directory ? DOS_ACCESS_DENIED : dos_rename_at(to, temp, to, final_name, true);
    }
    if (e == 0)
        return COPY_OK;
    // The temporary file goes; an old file of the name stays as it was.
    [[maybe_unused]] const int gone = dos_temp_remove_at(to, temp);
    return COPY_NO_TARGET;
}

// A link is made again with the same text, never followed.
CopyResult copy_link(const DosDir& from, const std::string& name, CopyTarget& to,
                     const std::string& final_name)
{
    copy_last_size = 0;   // a link carries no data
    std::string text;
    if (dos_read_link_at(from, name, text) != 0)
        return COPY_NO_SOURCE;
    std::string temp;
    int e = DOS_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && e == DOS_FILE_EXISTS; attempt++) {
        temp = dos_temp_name();
        e = dos_make_link_at(text, to.dir, temp);
    }
    if (e != 0)
        return COPY_NO_TARGET;
    return give_name(to.dir, temp, final_name);
}

// Whether the file fits: from the figures in hand while they are plenty,
// else read again, with the room a replaced file of the name gives back.
bool room_for(CopyTarget& to, const std::string& final_name, uint64_t size)
{
    if (!to.free_known)
        to.free_known = dos_dir_free_bytes(to.dir, to.free_bytes) == 0;
    if (!to.free_known || to.free_bytes >= size)
        return true;
    if (dos_dir_free_bytes(to.dir, to.free_bytes) != 0)
        return true;   // unknown: the writes will tell
    DosStat old;
    const uint64_t reusable =
        dos_stat_at(to.dir, final_name, old) == 0 && old.kind == DosKind::file ? old.size : 0;
    return to.free_bytes + reusable >= size;
}

// Writes the data read ahead to out, with the percentage.
CopyResult transfer_from_memory(const DosFileRead& read, const DosFile& out, int x)
{
    count_progress(read.data.size(), x);
    const int e = dos_file_write(out, read.data.data(), read.data.size());
    return e == 0 ? COPY_OK : COPY_WRITE_ERROR;
}

// Copies size bytes from in to out in chunks, with the percentage and
// Escape between chunks.
CopyResult transfer(const DosFile& in, const DosFile& out, uint64_t size, int x)
{
    const bool single = size <= COPY_CHUNK;
    if (single)
        count_progress(size, x);
    uint64_t done = 0;
    while (done < size) {
        const uint64_t chunk = std::min<uint64_t>(size - done, COPY_CHUNK);
        if (!single)
            count_progress(COPY_CHUNK, x);
        for (uint64_t moved = 0; moved < chunk;) {
            uint64_t got = 0;
            const int e = dos_file_copy(in, out, chunk - moved, got);
            if (e != 0)
                return e == DOS_READ_FAULT ? COPY_READ_ERROR : COPY_WRITE_ERROR;
            if (got == 0)
                return COPY_READ_ERROR;   // the file ended before its size
            moved += got;
        }
        done += chunk;
        if (!single && key_waiting() && read_char() == 27)
            return COPY_ABORTED;
    }
    return COPY_OK;
}

// The attributes the copy carries: R from the source's mode, H/S/A as it
// stores them or as its name gives them.
uint8_t carried_attributes(int stored, const DosStat& st, const std::string& name)
{
    uint8_t attr = (st.mode & 0200) == 0 ? DOS_ATTR_READONLY : 0;
    attr |= stored >= 0 ? static_cast<uint8_t>(stored)
                        : static_cast<uint8_t>((!name.empty() && name[0] == '.' ? DOS_ATTR_HIDDEN : 0) |
                                               DOS_ATTR_ARCHIVE);
    return attr & KEPT_ATTRIBUTES;
}

std::string base_name(const std::string& host)
{
    size_t slash = host.find_last_of('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

// Opens what the panel-level copies need: the source's host name and
// directory, and the target directory.
CopyResult open_panel_copy(const std::string& name, const std::string& source_dir,
                           const std::string& target_dir, DosDir& from, std::string& host_name,
                           CopyTarget& to)
{
    const std::string source_host = host_path(dos_join(source_dir, path_name(name)));
    if (source_host.empty() || dos_dir_open(source_dir, from, true) != 0)
        return COPY_NO_SOURCE;
    host_name = base_name(source_host);
    if (dos_dir_open(target_dir, to.dir, true) != 0)
        return COPY_NO_TARGET;
    return COPY_OK;
}

}  // namespace

// What a queue's copies share with it: whether it stopped, and how many are
// giving their copy its name (the stop waits for those); ended tells of
// each copy that has its result.
struct CopyStop {
    std::mutex mutex;
    std::condition_variable ended;
    bool stopped = false;
    int naming = 0;
};

namespace {

bool stopped(const CopyBehind& job)
{
    if (job.stop == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(job.stop->mutex);
    return job.stop->stopped;
}

// The copy's name is given only while its queue has not stopped.
bool begin_naming(const CopyBehind& job)
{
    if (job.stop == nullptr)
        return true;
    std::lock_guard<std::mutex> lock(job.stop->mutex);
    if (job.stop->stopped)
        return false;
    job.stop->naming++;
    return true;
}

// The copy's result, told to whoever waits for it.
void set_result(CopyBehind& job, CopyResult result, bool named)
{
    if (job.stop == nullptr) {
        job.result = result;
        job.done.store(true, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(job.stop->mutex);
    job.result = result;
    job.done.store(true, std::memory_order_release);
    if (named)
        job.stop->naming--;
    job.stop->ended.notify_all();
}

// The result is set with the name given, so a stop that returns sees it.
void end_naming(CopyBehind& job, CopyResult result)
{
    set_result(job, result, true);
}

// The copy of a file read whole, written as copy_entry writes a file of one
// chunk (a hidden name at once). On any thread: it touches only the host.
// Its result is set here once the name is given; otherwise by the caller.
CopyResult write_behind(CopyBehind& job)
{
    if (stopped(job))
        return COPY_ABORTED;
    DosFile out;
    std::string temp;
    const DosDir& dir = job.to->dir;
    if (dos_temp_create_at(dir, job.final_name, false, out, temp) != 0)
        return COPY_NO_TARGET;
    // A stop meanwhile: the hidden file goes at once rather than be filled.
    CopyResult result = stopped(job) ? COPY_ABORTED
                        : dos_file_write(out, job.data->data.data(), job.data->data.size()) == 0
                            ? COPY_OK
                            : COPY_WRITE_ERROR;
    if (result == COPY_OK) {
        // Where the target keeps no H/S/A the data still count.
        [[maybe_unused]] const int attributes = dos_file_set_attr(out, job.final_name, job.attr);
    }
    if (out.close() != 0 && result == COPY_OK)
        result = COPY_WRITE_ERROR;
    if (result == COPY_OK && !begin_naming(job))
        result = COPY_ABORTED;
    if (result != COPY_OK) {
        [[maybe_unused]] const int gone = dos_temp_remove_at(dir, temp);
        return result;
    }
    end_naming(job, give_name(dir, temp, job.final_name));
    return job.result;
}

// Lanes of stopped queues whose copies may still be ending: kept until
// none runs (a copy that ends touches its lanes), and never destroyed at
// exit, where the pool's threads may still finish one.
std::vector<std::unique_ptr<InFlightLanes>>& retired_lanes()
{
    static auto* retired = new std::vector<std::unique_ptr<InFlightLanes>>();
    return *retired;
}

void let_retired_lanes_go()
{
    auto& retired = retired_lanes();
    std::erase_if(retired, [](const std::unique_ptr<InFlightLanes>& l) { return l->pending() == 0; });
}

}  // namespace

void copy_command_started()
{
    swept_folders.clear();
    let_retired_lanes_go();
}

void draw_waiting_percentage()
{
    if (percentage.waiting)
        draw_percentage(percentage.x);
}

CopyResult copy_entry(const DosDir& from, const std::string& name, const DosStat* examined,
                      CopyTarget& to, const std::string& final_name, int progress_x, const DosFileRead* read)
{
    if (examined == nullptr)
        read = nullptr;   // data read ahead come with the look that saw them
    // First: what the leftovers took is free again for the space test.
    sweep_once(to);
    DosFile in;
    DosStat st;
    if (examined != nullptr) {
        // What the walk saw: a link is made again, a FIFO, socket or
        // device never opened, a file opened without looking again (or
        // read already, as the very file seen).
        if (examined->kind == DosKind::link)
            return copy_link(from, name, to, final_name);
        if (examined->kind != DosKind::file)
            return COPY_NO_SOURCE;
        if (read == nullptr && dos_file_open_examined_at(from, name, in) != 0)
            return COPY_NO_SOURCE;
        st = *examined;
    } else if (dos_file_open_at(from, name, in, st) != 0) {
        DosStat self;
        if (dos_stat_at(from, name, self) == 0 && self.kind == DosKind::link)
            return copy_link(from, name, to, final_name);
        return COPY_NO_SOURCE;
    }
    copy_last_size = st.size;
    if (!room_for(to, final_name, st.size))
        return COPY_NO_SPACE;

    // Until the DosFile goes it holds the copy's lock, whatever its name. A
    // file of one transfer goes to a hidden name at once: an unnamed file
    // costs the file system more per file than such a copy takes, and a
    // kill can leave no more than one chunk, which the next copy clears.
    DosFile out;
    std::string temp;
    if (dos_temp_create_at(to.dir, final_name, st.size > COPY_CHUNK, out, temp) != 0)
        return COPY_NO_TARGET;
    CopyResult result = read != nullptr ? transfer_from_memory(*read, out, progress_x)
                                        : transfer(in, out, st.size, progress_x);
    // The attributes before the name: the copy appears complete. Where the
    // target keeps no H/S/A the data still count.
    if (result == COPY_OK) {
        const int stored = read != nullptr ? read->stored_hsa : dos_file_stored_hsa(in);
        [[maybe_unused]] const int attributes =
            dos_file_set_attr(out, final_name, carried_attributes(stored, st, name));
    }
    if (out.close() != 0 && result == COPY_OK)
        result = COPY_WRITE_ERROR;
    if (result == COPY_OK && dos_temp_name_at(to.dir, out, temp) != 0)
        result = COPY_NO_TARGET;
    if (result != COPY_OK) {
        if (!temp.empty()) {
            [[maybe_unused]] const int gone = dos_temp_remove_at(to.dir, temp);
        }
        return result;
    }
    result = give_name(to.dir, temp, final_name);
    if (result == COPY_OK && to.free_known)
        to.free_bytes -= std::min(to.free_bytes, st.size);
    return result;
}

CopyResult copy_file(const std::string& name, const std::string& source_dir,
                     const std::string& target_dir, uint64_t size)
{
    copy_last_size = size;
    DosDir from;
    CopyTarget to;
    std::string host_name;
    if (CopyResult r = open_panel_copy(name, source_dir, target_dir, from, host_name, to); r != COPY_OK)
        return r;
    // In long-name mode the copy keeps the file's own name.
    const std::string final_name = settings.win_long_names == 1 ? host_name : name;
    const CopyResult r = copy_entry(from, host_name, nullptr, to, final_name, 143 + 8 * static_cast<int>(name.size()));
    draw_waiting_percentage();
    return r;
}

CopyResult copy_file_as(const std::string& name, const std::string& new_name,
                        const std::string& source_dir, const std::string& target_dir, uint64_t size)
{
    copy_last_size = size;
    DosDir from;
    CopyTarget to;
    std::string host_name;
    if (CopyResult r = open_panel_copy(name, source_dir, target_dir, from, host_name, to); r != COPY_OK)
        return r;
    if (!name_is_plain(new_name))
        return COPY_NO_TARGET;
    const CopyResult r = copy_entry(from, host_name, nullptr, to, new_name, 143 + 8 * static_cast<int>(name.size()));
    draw_waiting_percentage();
    return r;
}

CopyResult copy_behind_prepare(const std::shared_ptr<CopyTarget>& to, const std::string& name,
                               const std::string& final_name, std::shared_ptr<const DosFileRead> data,
                               CopyBehind& job)
{
    sweep_once(*to);
    const uint64_t size = data->data.size();
    copy_last_size = size;
    if (!room_for(*to, final_name, size))
        return COPY_NO_SPACE;
    // The room is taken now; a copy that fails gives it back when taken.
    if (to->free_known)
        to->free_bytes -= std::min(to->free_bytes, size);
    job.attr = carried_attributes(data->stored_hsa, data->st, name);
    job.data = std::move(data);
    job.to = to;
    job.final_name = final_name;
    return COPY_OK;
}

void copy_behind_write(CopyBehind& job)
{
    const CopyResult result = write_behind(job);
    if (!job.done.load(std::memory_order_acquire))
        set_result(job, result, false);
}

void copy_behind_taken(const CopyBehind& job, int progress_x)
{
    const uint64_t size = job.data->data.size();
    count_progress(size, progress_x);
    if (job.result != COPY_OK && job.to->free_known)
        job.to->free_bytes += size;
}

CopyQueue::~CopyQueue()
{
    copy_queue_stop(*this);
}

void copy_queue_hand(CopyQueue& q, std::shared_ptr<CopyBehind> copy)
{
    if (q.lanes == nullptr) {
        q.lanes = std::make_unique<InFlightLanes>(dos_in_flight_pool(), COPY_BEHIND_PER_FOLDER, DOS_IN_FLIGHT);
        q.stop = std::make_shared<CopyStop>();
    }
    q.held += copy->data->data.size();
    copy->stop = q.stop;
    q.lanes->queue(copy->to->identity, [copy] { copy_behind_write(*copy); });
    CopyQueue::Item item;
    item.copy = std::move(copy);
    q.items.push_back(std::move(item));
}

void copy_queue_folder(CopyQueue& q, std::shared_ptr<CopyTarget> folder, uint8_t attr)
{
    if (q.items.empty()) {
        // Where the target keeps no H/S/A the files still count.
        [[maybe_unused]] const int set = dos_dir_set_attr(folder->dir, attr);
        return;
    }
    CopyQueue::Item item;
    item.folder = std::move(folder);
    item.attr = attr;
    q.items.push_back(std::move(item));
}

bool copy_queue_full(const CopyQueue& q)
{
    return q.items.size() >= COPY_BEHIND_HELD || q.held >= COPY_BEHIND_BYTES;
}

namespace {

// Until the copy has its result; false at Escape, which is looked at every
// few milliseconds meanwhile.
bool wait_for(CopyQueue& q, const CopyBehind& copy)
{
    constexpr auto ESCAPE_POLL = std::chrono::milliseconds(5);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(q.stop->mutex);
            if (q.stop->ended.wait_for(lock, ESCAPE_POLL,
                                       [&] { return copy.done.load(std::memory_order_acquire); }))
                return true;
        }
        if (escape_pressed())
            return false;
    }
}

}  // namespace

CopyTaken copy_queue_take(CopyQueue& q, bool wait, std::shared_ptr<CopyBehind>& copy)
{
    while (!q.items.empty()) {
        CopyQueue::Item& front = q.items.front();
        if (front.folder != nullptr) {
            if (!q.cut) {
                [[maybe_unused]] const int set = dos_dir_set_attr(front.folder->dir, front.attr);
            }
            q.items.pop_front();
            continue;
        }
        const bool done = front.copy->done.load(std::memory_order_acquire);
        if (!done && !q.stopped) {
            if (!wait)
                return CopyTaken::none;
            if (!wait_for(q, *front.copy))
                return CopyTaken::escape;
        }
        copy = std::move(front.copy);
        q.items.pop_front();
        q.held -= copy->data->data.size();
        const bool written = copy->done.load(std::memory_order_acquire) && copy->result != COPY_ABORTED;
        if (!written)
            q.cut = true;
        return written ? CopyTaken::copy : CopyTaken::dropped;
    }
    return CopyTaken::none;
}

void copy_queue_stop(CopyQueue& q)
{
    q.stopped = true;
    if (q.lanes == nullptr)
        return;
    {
        std::unique_lock<std::mutex> lock(q.stop->mutex);
        q.stop->stopped = true;
        q.stop->ended.wait(lock, [&] { return q.stop->naming == 0; });
    }
    // What has not started starts only to end at once; what runs ends on
    // its own. The lanes stay until then.
    let_retired_lanes_go();
    retired_lanes().push_back(std::move(q.lanes));
}
