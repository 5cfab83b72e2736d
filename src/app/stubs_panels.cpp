// Stand-ins for the panels until they land: an empty listing of the start
// directory. Remove each one as its real procedure arrives.
#include "app/commands.h"
#include "panels/panel.h"

#include <string>

void click_entries(int) {}
void go_top(int) {}
void go_end(int) {}
void select_all(int) {}
void deselect_all(int) {}
void invert_selection(int) {}
void select_by_pattern() {}
void swap_panels() {}
void copy_panel(int, int) {}
void jump_to_letter(int, int) {}
void show_long_name() {}
void root_directory() {}
void drive_dialog() {}
void read_selected_files() {}
int view_file(const char*) { return 1; }

// Only sides 1 and 2 get listings and paths; index 0 is left unused.
Panel panels[3];
// Stays 0 until activate_panel names a side.
int32_t active_panel = 0;
std::vector<DirEntry> scratch_listing;

// Counts those of the first entry_count entries whose text begins with 'd' or 'f'.
int count_selected(const Panel& p)
{
    int n = 0;
    for (int i = 0; i < p.entry_count; i++)
        if (p.entries[i].text[0] == 'd' || p.entries[i].text[0] == 'f')
            n++;
    return n;
}

// Gives each side, and the scratch listing, max_dir_size + 1 entries of spaces ended at index 37.
// With the default 3000 that is 3001 entries each. It returns true, but assign can still throw
// bad_alloc.
bool allocate_listings(int32_t max_dir_size)
{
    DirEntry blank;
    for (char& c : blank.text)
        c = ' ';
    blank.text[37] = 0;
    for (int side = 1; side <= 2; side++) {
        panels[side].entries.assign(max_dir_size + 1, blank);
        panels[side].sizes.assign(max_dir_size + 1, 0);
    }
    scratch_listing.assign(max_dir_size + 1, blank);
    return true;
}

void load_panel(int) {}
void activate_panel(int side) { active_panel = side; }
void scroll_panel(int, int, int32_t) {}
void scroll_bar_click(int) {}
void redraw_active_panel() {}
void redraw_other_panel() {}
void reload_active_panel() {}
void reload_other_panel() {}
