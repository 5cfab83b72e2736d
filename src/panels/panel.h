// Directory panels: the entry records, the state of the two panels, reading,
// drawing and scrolling them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One 38-byte text record: kind letter, 8.3 name, date, attributes, size, 0.
struct DirEntry {
    char text[38];
};
static_assert(sizeof(DirEntry) == 38);

constexpr int ENTRY_KIND = 0;
constexpr int ENTRY_NAME = 1;           // 12 bytes
constexpr int ENTRY_DATE = 14;          // 8 bytes
constexpr int ENTRY_ATTR = 23;          // 5 bytes
constexpr int ENTRY_SIZE = 28;          // 9 bytes
constexpr int ENTRY_NAME_LEN = 12;
constexpr int ENTRY_SIZE_LEN = 9;

constexpr int PANEL_ROWS = 25;

struct Panel {
    std::string path;                   // "C:\DIR", "C:\" at a root, " " when unusable
    std::vector<DirEntry> entries;      // the records read, blank ones after them
    std::vector<uint64_t> sizes;        // exact size of each record's entry, beside it
    int32_t entry_count = 0;            // -1 when the directory could not be opened
    uint64_t total_bytes = 0;
    int32_t file_count = 0;
    int32_t dir_count = 0;
    int32_t first_visible = 0;
    uint64_t free_bytes = 0;
};

extern Panel panels[3];                 // [1] left, [2] right; [0] unused
extern int32_t active_panel;            // 1 or 2; 0 before start-up activates one
extern std::vector<DirEntry> scratch_listing;
extern std::vector<uint64_t> scratch_sizes;

inline Panel& active() { return panels[active_panel]; }
inline Panel& other() { return panels[3 - active_panel]; }
inline int other_panel_number() { return 3 - active_panel; }

// Selected entries of a panel: kind letter 'd' or 'f'.
int count_selected(const Panel& p);
// Records a listing starts with; it grows while a directory is read, up to
// max_dir_size.
constexpr int32_t FIRST_LISTING_RECORDS = 3000;
// Gives the two panels' listings their first room (at most
// FIRST_LISTING_RECORDS and the blank record after them); false when memory
// is short.
bool allocate_listings(int32_t max_dir_size);
// Records a listing may hold: max_dir_size (none when it is below 1).
int32_t listing_capacity(const Panel& p);

// ---------------------------------------------------------------------------
// Records

DirEntry blank_entry();
// The name of a record: its 12 name bytes up to the first blank.
std::string entry_name(const DirEntry& e);
// The nine characters of a size field: the decimal size right-aligned, or,
// when that needs ten or more digits, the size in K, M, G ... (1024 steps,
// cut toward zero) such as "  123456K".
void format_size_field(uint64_t size, char out[9]);
// A host name as the font shows it: printable ASCII as it is, other
// characters through the font's upper half where it has them, else '?'.
std::string display_name(std::string_view host_name);
// Writes a size into a record's field and keeps the exact value beside it
// (the tree commands store a directory's byte total this way).
void set_entry_size(Panel& p, int index, uint64_t size);
// A number for a narrow information field: decimal when it fits `width`
// characters, else scaled to K, M, G ... like the size field.
std::string fit_number(uint64_t value, int width);

// The date word as text: day, separator, month, separator, year mod 100.
std::string format_date(uint16_t date);
// "RSHAD" letters or '-'; returns 1 for a directory (bit 4), else 0.
int format_attributes(uint8_t attr, char out[5]);

// Totals a directory read produces.
struct DirTotals {
    uint64_t total_bytes = 0;
    int32_t dir_count = 0;
    int32_t file_count = 0;
};
// Reads the directory into the listing (and the exact sizes beside it),
// which grows as needed up to `capacity` records and a blank one; returns
// the number of records, or -1 when it cannot be opened (the totals are then
// untouched).
int32_t read_directory(const std::string& path, std::vector<DirEntry>& listing,
                       std::vector<uint64_t>& sizes, int32_t capacity, DirTotals& totals);
// Sorts the first count records by their bytes ("C", then directories, then
// files, each by name), carrying the sizes along; the rest becomes blank.
void sort_entries(std::vector<DirEntry>& listing, std::vector<uint64_t>& sizes, int32_t count,
                  int32_t capacity);

// ---------------------------------------------------------------------------
// Display

struct Thumb {
    int top = 49;
    int height = 294;
};
Thumb thumb_geometry(int32_t count, int32_t first);
// The colour of a file row by its extension (HLIGHTS), else NORMAL.
int highlight_colour(const DirEntry& e);
// The 31 characters of the header line.
std::string header_text(const Panel& p);

void load_panel(int side);
void draw_panel_rows(int side, int32_t first);
void activate_panel(int side);
void draw_scroll_bar(int side, int top, int height, int pressed);
// down 0 scrolls up, 1 down; count rows (25 a page, 99999 to the end).
void scroll_panel(int side, int down, int32_t count);
void scroll_bar_click(int side);
// The panel (1 or 2) whose rows or scroll track hold screen pixel (x, y); 0 none.
int panel_side_at(int x, int y);
// The wheel over a panel: three rows a notch (up > 0), one row a retrace
// when smooth scrolling is on.
void wheel_scroll(int side, int notches);
void draw_selection_summary(int side);
void redraw_active_panel();
void redraw_other_panel();
void reload_active_panel();
void reload_other_panel();
// Both panels read again (the active one last, so its drive is current),
// for after a program the user ran may have changed any folder.
void reload_both_panels();
// The window's title names the active panel's folder ("C:\WORK - qmanager").
void show_folder_in_title();
// The active-panel arrow between the panels.
void draw_active_arrow();
// Rows, thumb and bar from first_visible; with the summary when asked.
void redraw_panel(int side, bool with_summary);

// ---------------------------------------------------------------------------
// Name patterns (0 match, 1 no match)

int match_trailing_star(std::string_view name, std::string_view pattern);
int match_leading_star(std::string_view name, std::string_view pattern);
int match_inner_stars(std::string_view name, std::string_view pattern);
// Selects the records the pattern (as typed, "NAME.EXT") names; none is
// deselected. Returns how many records were newly selected.
int select_matching(Panel& p, std::string_view pattern);
// The text the pattern field holds after one more key (upper-cased code).
void pattern_key(std::string& pattern, int key);
