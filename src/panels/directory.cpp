// Reading a directory into entry records, the record fields and the sort.
#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

#include "config/settings.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "screen/layout.h"
#include "screen/screen.h"
#include "screen/text.h"

// Only sides 1 and 2 get listings in allocate_listings.
Panel panels[3];
int32_t active_panel = 0;
// Work space for sort_entries. It grows there only as needed and is emptied by allocate_listings.
std::vector<DirEntry> scratch_listing;
std::vector<uint64_t> scratch_sizes;

DirEntry blank_entry()
{
    DirEntry e;
    // Fills the text with blanks and ends it at byte 37, so record_less and entry_name never read
    // past it.
    std::memset(e.text, ' ', sizeof e.text);
    e.text[37] = 0;
    return e;
}

int count_selected(const Panel& p)
{
    int n = 0;
    // Counts no further than the records that exist, even if entry_count is larger.
    const int32_t end = std::min<int64_t>(p.entry_count, p.entries.size());
    // Counts only records whose first byte is a lowercase 'd' or 'f'. make_record writes only 'C',
    // 'D' or 'F'.
    for (int32_t i = 0; i < end; i++)
        if (p.entries[i].text[0] == 'd' || p.entries[i].text[0] == 'f')
            n++;
    return n;
}

bool allocate_listings(int32_t max_dir_size)
{
    // One record more than the clamped setting, for the blank after the last entry. For example, a
    // setting of 0 gives 2 records.
    const size_t records = static_cast<size_t>(std::clamp(max_dir_size, 1, FIRST_LISTING_RECORDS)) + 1;
    const DirEntry blank = blank_entry();
    try {
        for (int side = 1; side <= 2; side++) {
            panels[side].entries.assign(records, blank);
            panels[side].sizes.assign(records, 0);
        }
        scratch_listing.clear();
        scratch_sizes.clear();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int32_t listing_capacity(const Panel&)
{
    // The panel is not used. Every panel gets the setting clamped to 0..MAX_DIR_SIZE_MAX.
    return std::clamp(settings.max_dir_size, 0, MAX_DIR_SIZE_MAX);
}

std::string entry_name(const DirEntry& e)
{
    std::string name(e.text + ENTRY_NAME, ENTRY_NAME_LEN);
    // Searches from byte 1, so the name ends at the first blank after its first byte. "readme"
    // padded with blanks gives "readme".
    size_t blank = name.find(' ', 1);
    if (blank != std::string::npos)
        name.resize(blank);
    return name;
}

// ---------------------------------------------------------------------------
// Fields

void format_size_field(uint64_t size, char out[9])
{
    static const char units[] = "KMGTPE";
    std::string text = std::to_string(size);
    // Each step divides by 1024 and adds the next unit letter until the text fits. In a 9-wide
    // field, 1234567890 becomes "1205632K".
    if (text.size() > ENTRY_SIZE_LEN) {
        uint64_t v = size;
        for (int u = 0; units[u]; u++) {
            v /= 1024;
            text = std::to_string(v) + units[u];
            if (text.size() <= ENTRY_SIZE_LEN)
                break;
        }
    }
    std::memset(out, ' ', ENTRY_SIZE_LEN);
    // Right-aligns the text. The bytes to the left of it stay blank.
    std::memcpy(out + ENTRY_SIZE_LEN - text.size(), text.data(), text.size());
}

void set_entry_size(Panel& p, int index, uint64_t size)
{
    // An index outside the records is ignored. The exact size is stored only if `sizes` has that
    // slot.
    if (index < 0 || static_cast<size_t>(index) >= p.entries.size())
        return;
    format_size_field(size, p.entries[index].text + ENTRY_SIZE);
    if (static_cast<size_t>(index) < p.sizes.size())
        p.sizes[index] = size;
}

std::string fit_number(uint64_t value, int width)
{
    static const char units[] = "KMGTPE";
    std::string text = std::to_string(value);
    // Like format_size_field, but for any width. After "E" the text is returned even if it is
    // still too wide.
    for (int u = 0; units[u] && static_cast<int>(text.size()) > width; u++) {
        value /= 1024;
        text = std::to_string(value) + units[u];
    }
    return text;
}

std::string format_date(uint16_t date)
{
    // Uses the DOS date layout: day in bits 0–4, month in bits 5–8, years since 1980 above. 23073
    // gives "1.1.25" with '.' as the separator, with no zero padding.
    const int day = date & 0x1F;
    const int month = (date >> 5) & 0x0F;
    const int year = ((date >> 9) + 1980) % 100;
    const char sep = settings.date_bchar;
    return std::to_string(day) + sep + std::to_string(month) + sep + std::to_string(year);
}

int format_attributes(uint8_t attr, char out[5])
{
    out[0] = attr & DOS_ATTR_READONLY ? 'R' : '-';
    out[1] = attr & DOS_ATTR_SYSTEM ? 'S' : '-';
    out[2] = attr & DOS_ATTR_HIDDEN ? 'H' : '-';
    out[3] = attr & DOS_ATTR_ARCHIVE ? 'A' : '-';
    out[4] = attr & DOS_ATTR_DIRECTORY ? 'D' : '-';
    // 1 tells the caller the entry is a directory.
    return attr & DOS_ATTR_DIRECTORY ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Reading

static void right_align(char* field, int width, const std::string& text)
{
    std::memset(field, ' ', width);
    const int n = std::min<int>(width, text.size());
    // A text longer than the field keeps its last `width` characters.
    std::memcpy(field + width - n, text.data() + text.size() - n, n);
}

static DirEntry make_record(const DosFind& f, DirTotals& t, uint64_t& exact)
{
    DirEntry e = blank_entry();
    char attrs[5];
    const bool dir = format_attributes(f.attr, attrs) == 1;
    std::memcpy(e.text + ENTRY_ATTR, attrs, 5);
    right_align(e.text + ENTRY_DATE, 8, format_date(f.date));
    // Every entry, "." and ".." included, adds its size to the total and to `exact`.
    t.total_bytes += f.size;
    exact = f.size;

    const std::string& name = f.name;
    const size_t n = std::min<size_t>(name.size(), ENTRY_NAME_LEN);
    // A directory whose name starts with '.' is marked 'C' as current or parent. It is not counted
    // in dir_count.
    if (dir && !name.empty() && name[0] == '.') {
        e.text[0] = 'C';
        std::memcpy(e.text + ENTRY_SIZE, name.size() > 1 && name[1] == '.' ? "    <PAR>" : "    <CUR>", 9);
    } else if (dir) {
        e.text[0] = 'D';
        t.dir_count++;
        std::memcpy(e.text + ENTRY_SIZE, "    <DIR>", 9);
    } else {
        e.text[0] = 'F';
        t.file_count++;
        format_size_field(f.size, e.text + ENTRY_SIZE);
    }
    for (size_t i = 0; i < n; i++) {
        char c = name[i];
        // File names are lowercased and directory names keep their case. Name bytes past
        // ENTRY_NAME_LEN are dropped, and unused bytes stay blank.
        if (!dir && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        e.text[ENTRY_NAME + i] = c;
    }
    e.text[37] = 0;
    return e;
}

// Makes room for record `index` and a blank one after it, the listing growing
// by half again at a time but never past `capacity` records and the blank;
// false when memory is short.
static bool room_for(std::vector<DirEntry>& listing, std::vector<uint64_t>& sizes, int32_t index,
                     int32_t capacity)
{
    // The record and the blank after it. For 100 records and index 100, need is 102 and want is
    // max(102, 150) = 150, cut to capacity + 1.
    const size_t need = static_cast<size_t>(index) + 2;
    if (listing.size() >= need && sizes.size() >= need)
        return true;
    const size_t most = static_cast<size_t>(capacity) + 1;
    const size_t want = std::min(std::max(need, listing.size() + listing.size() / 2), most);
    try {
        listing.resize(want, blank_entry());
        sizes.resize(want, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int32_t read_directory(const std::string& path, std::vector<DirEntry>& listing,
                       std::vector<uint64_t>& sizes, int32_t capacity, DirTotals& totals)
{
    capacity = std::clamp(capacity, 0, MAX_DIR_SIZE_MAX);
    const DirEntry blank = blank_entry();
    // Blanks the records left from an earlier read, which may have had more entries than this one.
    std::fill(listing.begin(), listing.end(), blank);
    std::fill(sizes.begin(), sizes.end(), 0);
    fill_area(READING_CORNER, PAPER);
    draw_text(READING_CORNER.x, STATUS_TEXT_Y, "Reading...", INK, PAPER);

    std::string pattern = path;
    // "C:\" becomes "C:\*.*" and "C:\DOS" becomes "C:\DOS\*.*".
    if (pattern.empty() || pattern.back() != '\\')
        pattern += '\\';
    pattern += "*.*";
    DosFind f;
    int rc = dos_find_first(pattern, 0x16, f);
    // No-more-files and not-found count as an empty directory with 0 entries. Any other error
    // returns -1 and leaves `totals` unchanged.
    if (rc != DOS_OK && rc != DOS_NO_MORE_FILES && rc != DOS_FILE_NOT_FOUND)
        return -1;

    DirTotals t;
    int32_t count = 0;
    for (; rc == DOS_OK; rc = dos_find_next(f)) {
        // When the listing is full, a message is shown and the count stays at capacity. The
        // entries not read are left out.
        if (count >= capacity) {
            status_clear();
            draw_text(STATUS_TEXT_X, STATUS_TEXT_Y, "MAX_DIR_SIZE reached!!! Edit options!", INK, PAPER);
            break;
        }
        if (!room_for(listing, sizes, count, capacity)) {
            status_clear();
            draw_text(23, 3, "Can't allocate enough memory!", INK, PAPER);
            break;
        }
        // make_record writes the exact size straight into sizes[count].
        listing[count] = make_record(f, t, sizes[count]);
        count++;
    }
    // Closes the search even when the loop stopped early.
    dos_find_close(f);
    totals = t;
    return count;
}

// ---------------------------------------------------------------------------
// Sorting

// Records compare as texts: unsigned bytes up to the terminator.
static bool record_less(const DirEntry& a, const DirEntry& b)
{
    // The type letter in byte 0 decides first, so 'C' comes before 'D' and 'D' before 'F'.
    for (int i = 0; i < 38; i++) {
        const unsigned char x = static_cast<unsigned char>(a.text[i]);
        const unsigned char y = static_cast<unsigned char>(b.text[i]);
        if (x != y)
            return x < y;
        if (x == 0)
            return false;
    }
    return false;
}

void sort_entries(std::vector<DirEntry>& listing, std::vector<uint64_t>& sizes, int32_t count,
                  int32_t capacity)
{
    // Never sorts or blanks past the end of either vector.
    capacity = std::max<int32_t>(0, std::min<int64_t>({capacity, static_cast<int64_t>(listing.size()),
                                                        static_cast<int64_t>(sizes.size())}));
    count = std::clamp(count, 0, capacity);
    const DirEntry blank = blank_entry();
    try {
        if (scratch_listing.size() < static_cast<size_t>(count))
            scratch_listing.resize(count);
        if (scratch_sizes.size() < static_cast<size_t>(count))
            scratch_sizes.resize(count);

        // Equal records keep their order, as the first smallest is always taken.
        std::vector<int32_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return record_less(listing[a], listing[b]); });
        // Gathers through the scratch space in sorted order, so each record and its exact size
        // move together.
        for (int32_t i = 0; i < count; i++) {
            scratch_listing[i] = listing[order[i]];
            scratch_sizes[i] = sizes[order[i]];
        }
        std::copy(scratch_listing.begin(), scratch_listing.begin() + count, listing.begin());
        std::copy(scratch_sizes.begin(), scratch_sizes.begin() + count, sizes.begin());
    } catch (const std::bad_alloc&) {
        // Without room to sort in, the records stay in the order they were read.
    }
    // Runs after a failed sort too. Slots from count up to capacity are blanked, and the spare
    // record at index capacity is left alone.
    std::fill(listing.begin() + count, listing.begin() + capacity, blank);
    std::fill(sizes.begin() + count, sizes.begin() + capacity, 0);
}
