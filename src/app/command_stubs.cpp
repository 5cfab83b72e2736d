// Commands whose subsystem has not landed yet: they do nothing.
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

void cmd_copy() {}
void cmd_copy_as() {}
void cmd_move() {}
void cmd_delete() {}
void cmd_rename() {}
void cmd_make_dir() {}
void cmd_dir_size() {}
void attributes_command() {}
void search_files() {}

void drive_dialog() {}
void drive_info() {}
void relabel_dialog() {}
void format_dialog() {}

void options_menu() {}

void read_selected_files() {}
void view_command() {}
void play_command() {}
void text_edit_command() {}
void hex_edit_command() {}
void run_command() {}
void shell_command() {}

void list_archives() {}
void extract_archives() {}
void pack_selection() {}

void compare_panels() {}
void export_selection_list() {}
// Returns 0, which the main loop treats as a blanker run with nothing to report.
int run_blanker(const char*, int) { return 0; }

// Panel display until the panels land: an empty listing of the start directory.
Panel panels[3];
// Sides are 1 and 2, as `allocate_listings` and `activate_panel` use them.
int32_t active_panel = 0;
std::vector<DirEntry> scratch_listing;

int count_selected(const Panel& p)
{
    // Counts the entries among the first `entry_count` whose text starts with 'd' or 'f'.
    int n = 0;
    for (int i = 0; i < p.entry_count; i++)
        if (p.entries[i].text[0] == 'd' || p.entries[i].text[0] == 'f')
            n++;
    return n;
}

bool allocate_listings(int32_t max_dir_size)
{
    DirEntry blank;
    for (char& c : blank.text)
        c = ' ';
    // A blank entry is spaces with a terminating zero at index 37.
    blank.text[37] = 0;
    for (int side = 1; side <= 2; side++) {
        // Panel index 0 gets no listing. Each side gets max_dir_size+1 entries, so 500 gives 501,
        // and all sizes start at 0.
        panels[side].entries.assign(max_dir_size + 1, blank);
        panels[side].sizes.assign(max_dir_size + 1, 0);
    }
    scratch_listing.assign(max_dir_size + 1, blank);
    // Always succeeds.
    return true;
}

void load_panel(int) {}
// Only records the side; nothing is redrawn.
void activate_panel(int side) { active_panel = side; }
void scroll_panel(int, int, int32_t) {}
void scroll_bar_click(int) {}
void redraw_active_panel() {}
void redraw_other_panel() {}
void reload_active_panel() {}
void reload_other_panel() {}
