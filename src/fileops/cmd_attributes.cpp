/*
 * Lets the user set the read-only, system, hidden and archive bits of the active panel's files and
 * directories through a small dialog, one entry at a time. attributes_command resets the two
 * shared flags and calls change_attributes for each file or directory entry. change_attributes
 * reads the entry's bits, draws the dialog over a saved patch of screen, and lets run_dialog
 * collect ticks until OK, Cancel, All or Escape. Once All is pressed, the ticks are saved and
 * attr_all_mode turns on, so later entries get the same bits with no dialog. A directory with the
 * subdirectory box ticked is set through set_tree_attributes, which uses walk_tree.
 */
#include "fileops/attributes.h"

#include "fileops/commands.h"
#include "config/settings.h"
#include "dos/drive_table.h"
#include "fileops/common.h"
#include "fileops/walk.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

// Set by the All button and kept until the command ends; while it is set, run_dialog returns at
// once and saved_choices replace each entry's own bits.
bool attr_all_mode = false;
// Set by Escape or a close request in the dialog; every later change_attributes call then returns
// 2 at once.
bool attr_aborted = false;

namespace {

constexpr int DIALOG_X = 228, DIALOG_Y = 185, DIALOG_W = 220, DIALOG_H = 101;

// Gadget codes 3 to 7 are the tick boxes, and code minus 3 gives the Choice; 8 is All.
const Gadget dialog_gadgets[] = {
    {1, 235, 192, 69, 25},   // OK
    {2, 235, 254, 69, 25},   // Cancel
    {3, 319, 213, 12, 12},   // read-only
    {4, 319, 230, 12, 12},   // system
    {5, 319, 247, 12, 12},   // hidden
    {6, 319, 264, 12, 12},   // archive
    {7, 319, 195, 12, 12},   // subdirectories
    {8, 235, 223, 69, 25},   // All
    {GADGET_END, 0, 0, 0, 0},
};

// The five choices in gadget order (codes 3 to 7).
enum Choice { READ_ONLY, SYSTEM, HIDDEN, ARCHIVE, SUBDIRS, CHOICES };
const int box_y[CHOICES] = {213, 230, 247, 264, 195};
// Only the first four choices are attribute bits; SUBDIRS decides how the bits are applied.
const uint8_t choice_bit[ARCHIVE + 1] = {DOS_ATTR_READONLY, DOS_ATTR_SYSTEM, DOS_ATTR_HIDDEN,
                                         DOS_ATTR_ARCHIVE};
const char choice_letter[ARCHIVE + 1] = {'R', 'S', 'H', 'A'};

// The ticks as they were when All was pressed, applied to every entry from then on.
bool saved_choices[CHOICES];


void draw_box(int choice, bool ticked)
{
    if (!ticked) {
        fill_rect(319, box_y[choice], 12, 12, 0);
        return;
    }
    const int sy = settings.attrib_check_shape == 2 ? 95 : 78;
    put_block(main_at(429, sy), 319, box_y[choice], 12, 12, SCREEN_W);
}

void wait_left_release()
{
    // Polls until the left button is up, so one press acts once; a close request also ends the
    // wait.
    while ((mouse_buttons & 1) != 0 && !plat_close_requested())
        pointer_pass();
}

void wait_right_release()
{
    while ((mouse_buttons & 2) != 0 && !plat_close_requested())
        pointer_pass();
}

int selected_count()
{
    return count_selected(active());
}

// ORs the ticked boxes' bits; for example, read-only and archive ticked give DOS_ATTR_READONLY |
// DOS_ATTR_ARCHIVE, and SUBDIRS adds nothing.
uint8_t byte_of(const bool choices[CHOICES])
{
    uint8_t b = 0;
    for (int c = READ_ONLY; c <= ARCHIVE; c++)
        if (choices[c])
            b |= choice_bit[c];
    return b;
}

enum DialogEnd { DIALOG_OK, DIALOG_CANCEL, DIALOG_ALL, DIALOG_ESCAPE };

DialogEnd run_dialog(bool choices[CHOICES])
{
    for (;;) {
        const int code = hit_test(dialog_gadgets, mouse_x, mouse_y);
        if (key_waiting()) {
            if (read_char() == 27) {
                attr_aborted = true;
                hide_pointer();
                return DIALOG_ESCAPE;
            }
        }
        // Escape is checked before this, so in all mode each later entry can still be aborted.
        if (attr_all_mode)
            return DIALOG_ALL;
        if (plat_close_requested()) {
            attr_aborted = true;
            hide_pointer();
            return DIALOG_ESCAPE;
        }
        pointer_pass();
        // Only the left button alone counts as a click; a code of 5, for example, flips
        // choices[2], the hidden box.
        if (mouse_buttons == 1 && code >= 3 && code <= 7) {
            hide_pointer();
            const int c = code - 3;
            choices[c] = !choices[c];
            draw_box(c, choices[c]);
            wait_left_release();
        } else if (mouse_buttons == 1 && code == 1) {
            put_sprite(main_at(559, 239), 235, 192, 69, 25);
            wait_left_release();
            return DIALOG_OK;
        } else if (mouse_buttons == 1 && code == 2) {
            put_sprite(main_at(559, 239), 235, 254, 69, 25);
            wait_left_release();
            return DIALOG_CANCEL;
        } else if (mouse_buttons == 1 && code == 8) {
            // The ticks are saved and the screen is restored here because, once attr_all_mode is
            // on, change_attributes skips its own restore.
            for (int c = 0; c < CHOICES; c++)
                saved_choices[c] = choices[c];
            attr_all_mode = true;
            put_sprite(main_at(559, 158), 235, 223, 69, 25);
            wait_left_release();
            hide_pointer();
            put_block(work_buffer, DIALOG_X, DIALOG_Y, DIALOG_W, DIALOG_H, DIALOG_W);
            return DIALOG_ALL;
        } else if (mouse_buttons == 2) {
            put_sprite(main_at(559, 239), 235, 254, 69, 25);
            wait_right_release();
            return DIALOG_CANCEL;
        } else {
            // Any other state waits for the left button to go up, so a press outside the gadgets
            // is not seen again on the next pass.
            wait_left_release();
        }
    }
}

}  // namespace

// Returns 0 when done, 2 when setting a directory or file failed, 3 on Escape, and 1 when the walk
// ended any other way; links are skipped.
int set_tree_attributes(const std::string& name, uint8_t attributes)
{
    const std::string start = dos_join(active().path, path_name(name));
    int code = 0;
    WalkSteps steps;
    steps.detail = WalkDetail::names;   // the link bit is all the steps look at
    steps.entering = [&](const WalkDir&) {
        if (escape_pressed()) {
            code = 3;
            return WalkStep::stop;
        }
        return WalkStep::go_on;
    };
    steps.opened = [&](const WalkDir& d) {
        // A directory is set only when reopened is false.
        if (!d.reopened && dos_dir_set_attr(*d.dir, attributes) != 0) {
            code = 2;
            return WalkStep::stop;
        }
        return WalkStep::go_on;
    };
    steps.file = [&](const WalkDir& d, const WalkEntry& f) {
        if (f.is_symlink)
            return WalkStep::go_on;   // a link is neither changed nor followed
        if (dos_set_attr_at(*d.dir, f.long_name, attributes) != 0) {
            code = 2;
            return WalkStep::stop;
        }
        return WalkStep::go_on;
    };
    const WalkResult r = walk_tree(start, WalkKind::counting, steps);
    if (r == WalkResult::stopped)
        return code;
    if (r != WalkResult::done)
        return 1;
    return 0;
}

// Returns 0 when set, 1 when unreadable, 2 when aborted, 3 when setting failed, 4 when the tree
// walk failed and 5 when cancelled; attributes_command maps these codes to its messages.
int change_attributes(const std::string& name, bool is_directory, int index)
{
    if (attr_aborted)
        return 2;
    Panel& p = active();
    const int selected = selected_count();
    const std::string path = dos_join(p.path, path_name(name));
    uint8_t now = 0;
    if (dos_get_attr(path, now) != 0)
        return 1;
    bool choices[CHOICES] = {};
    for (int c = READ_ONLY; c <= ARCHIVE; c++)
        choices[c] = (now & choice_bit[c]) != 0;

    if (!attr_all_mode) {
        hide_pointer();
        // work_buffer holds the screen under the dialog; both the restore below and the All branch
        // of run_dialog put it back.
        get_block(work_buffer, DIALOG_X, DIALOG_Y, DIALOG_W, DIALOG_H);
        put_block(main_at(338, 50), DIALOG_X, DIALOG_Y, DIALOG_W, DIALOG_H, SCREEN_W);
        for (int c = 0; c < CHOICES; c++)
            draw_box(c, false);
        if (selected == 1)
            fill_rect(235, 223, 69, 25, PAPER);
    }
    status_clear();
    status_at(23, std::string(is_directory ? "Changing attributes of directory "
                                           : "Changing attributes of file ") + name);
    status_at(460, "(<ESC> -> Abort)");
    // Only the four bit boxes start ticked from the entry; SUBDIRS always starts unticked.
    if (!attr_all_mode)
        for (int c = READ_ONLY; c <= ARCHIVE; c++)
            if (choices[c])
                draw_box(c, true);

    const DialogEnd end = run_dialog(choices);
    // This is tested after the dialog, so when All was just pressed the background is already back
    // and this is skipped.
    if (!attr_all_mode) {
        hide_pointer();
        put_block(work_buffer, DIALOG_X, DIALOG_Y, DIALOG_W, DIALOG_H, DIALOG_W);
    }
    if (attr_aborted)
        return 2;
    if (end == DIALOG_CANCEL)
        return 5;

    // For example, if All is pressed with only R ticked, every later entry gets exactly R,
    // whatever its own bits were.
    const bool* use = attr_all_mode ? saved_choices : choices;
    const uint8_t byte = byte_of(use);
    if (!attr_all_mode)
        for (int c = READ_ONLY; c <= ARCHIVE; c++)
            p.entries[index].text[ENTRY_ATTR + c] = use[c] ? choice_letter[c] : '-';

    // A file with SUBDIRS ticked only gets its own bits set.
    if (is_directory && use[SUBDIRS]) {
        const int r = set_tree_attributes(name, byte);
        // Tree codes map onto the command's codes: 2 becomes 3, 1 becomes 4, and Escape's 3
        // becomes 2.
        if (r == 2)
            return 3;
        if (r == 1)
            return 4;
        if (r == 3)
            return 2;
    } else if (dos_set_attr(path, byte) != 0) {
        return 3;
    }
    if (!attr_all_mode)
        draw_panel_rows(active_panel, p.first_visible);
    return 0;
}

void attributes_command()
{
    int done = 0;
    // Both flags are reset so that a previous run's All or abort does not carry over.
    attr_all_mode = false;
    attr_aborted = false;
    hide_pointer();
    put_sprite(main_at(7, 96), 384, 384, 127, 18);
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    wait_left_release();
    hide_pointer();

    Panel& p = active();
    change_drive(path_drive(p.path));
    int last = 0;
    for (int i = 0; i < p.entry_count; i++) {
        const char kind = entry_kind(p.entries[i]);
        if (kind != 'f' && kind != 'd')
            continue;
        last = change_attributes(entry_name(p.entries[i]), kind == 'd', i);
        // Code 5 skips to the next entry; codes 1 to 4 show their message and end the loop.
        if (last == 0) {
            done++;
            continue;
        }
        status_clear();
        if (last == 5)
            continue;
        // Indexed by the change_attributes code; index 0 is never used, since 0 continues above.
        static const char* const messages[] = {"", "Attribute read error!?", "Aborted by user.",
                                               "Can't set attributes! File in use?",
                                               "Can't open subdirectory!"};
        status_at(23, messages[last]);
        break;
    }
    if (done > 0) {
        reload_active_panel();
        if (p.path == other().path)
            reload_other_panel();
    }
    hide_pointer();
    restore_from_main(384, 384, 127, 18);
    // A message from a loop that ended early stays on the status line; otherwise the status line
    // is cleared.
    if (last == 0)
        status_clear();
    attr_all_mode = false;
}
