// Directory panels: the entry records and the state of the two panels.
#pragma once

#include <cstdint>
#include <string>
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

struct Panel {
    std::string path;                   // "C:\DIR", "C:\" at a root, " " when unusable
    std::vector<DirEntry> entries;      // max_dir_size + 1 records
    std::vector<uint64_t> sizes;        // exact size of each record's entry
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

inline Panel& active() { return panels[active_panel]; }
inline Panel& other() { return panels[3 - active_panel]; }
inline int other_panel_number() { return 3 - active_panel; }

// Selected entries of a panel: kind letter 'd' or 'f'.
int count_selected(const Panel& p);
// Allocates the three listings for max_dir_size records; false when memory is short.
bool allocate_listings(int32_t max_dir_size);

void load_panel(int side);
void activate_panel(int side);
void scroll_panel(int side, int down, int32_t count);
void scroll_bar_click(int side);
void redraw_active_panel();
void redraw_other_panel();
void reload_active_panel();
void reload_other_panel();
