// The drive selection dialog: the drive table five rows at a time with the
// volume labels; a click on a row or the drive's letter selects it.
#include "drives/drive_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "drives/commands.h"
#include "dos/drive_table.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "platform/platform.h"
#include "screen/modal.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// Rows on view at once; the row gadgets 4 to 8 and the rows array have this size.
constexpr int VISIBLE = 5;
// Bytes of the dialog's background that drive_dialog keeps at the start of work_buffer (169 by
// 129). not_ready_box saves its own area just past them, so the two saves never overlap.
constexpr int DIALOG_BYTES = 169 * 129;

// Code 1 is the close button, 2 and 3 the up and down arrows, and 4 to 8 the five rows. Each row
// is 12 high from y 211, as draw_row places them.
const Gadget DRIVE_GADGETS[] = {
    {1, 333, 278, 69, 25},  {2, 248, 207, 23, 17},  {3, 248, 257, 23, 17},
    {4, 278, 211, 120, 12}, {5, 278, 223, 120, 12}, {6, 278, 235, 120, 12},
    {7, 278, 247, 120, 12}, {8, 278, 259, 120, 12}, {GADGET_END, 0, 0, 0, 0},
};


// count is the number of listed drives (0 to 26) and top the table index of the first visible row;
// rows[i] holds the text of drive top + i.
struct Dialog {
    int count = 0;
    int top = 0;
    int highlighted = -1;       // row 0..4 drawn with SELECT_PAPER, -1 none
    std::string rows[VISIBLE];  // texts of the visible rows
};

// Does nothing for a row past the list's end. The current drive is drawn in colour 7, and row 2,
// for one, lands at y 235, over gadget 6.
void draw_row(const Dialog& d, int row, int paper)
{
    if (row < 0 || row >= VISIBLE || d.top + row >= d.count)
        return;
    const char letter = drive_table.letters[d.top + row];
    hide_pointer();
    draw_text(278, 211 + 12 * row, d.rows[row].c_str(), letter == current_drive() ? 7 : INK, paper);
}

// Reads every visible drive's label afresh; rows past the last drive stay empty.
void build_rows(Dialog& d)
{
    for (int row = 0; row < VISIBLE; row++)
        d.rows[row] = d.top + row < d.count ? drive_row_text(drive_table.letters[d.top + row]) : "";
}

// Every row is redrawn unhighlighted, so highlighted is reset and the main loop paints the row
// under the pointer again on its next pass.
void draw_rows(Dialog& d)
{
    hide_pointer();
    fill_rect(276, 209, 116, 64, 0);
    for (int row = 0; row < VISIBLE; row++)
        draw_row(d, row, 0);
    d.highlighted = -1;
}

void hide_arrow(int y)
{
    fill_rect(248, y, 23, 17, PAPER);
}

// The up arrow shows only while rows lie above the first visible one.
void draw_up_arrow(const Dialog& d)
{
    if (d.top > 0)
        put_block(box_at(8, 368), 248, 207, 23, 17, SCREEN_W);
    else
        hide_arrow(207);
}

// With top 2 and 7 drives, rows 2 to 6 are on view, so 2 + 5 is not below 7 and the down arrow is
// hidden.
void draw_down_arrow(const Dialog& d)
{
    if (d.top + VISIBLE < d.count)
        put_block(box_at(8, 418), 248, 257, 23, 17, SCREEN_W);
    else
        hide_arrow(257);
}

// Puts back the background saved by drive_dialog, and the main picture's block at (305, 326) that
// opening the dialog covered.
void close_dialog()
{
    hide_pointer();
    put_block(work_buffer, 240, 181, 169, 129, 169);
    put_block(main_at(305, 326), 305, 326, 30, 57, SCREEN_W);
}

// The message box of a drive that cannot be selected; the dialog stays.
void not_ready_box(int result)
{
    // The 250 by 129 area from x 200 holds both the dialog and the 220-wide box at x 210. Its save
    // follows the dialog's in work_buffer.
    uint8_t* saved = work_buffer + DIALOG_BYTES;
    hide_pointer();
    get_block(saved, 200, 181, 250, 129);
    put_block(main_at(338, 152), 210, 225, 220, 39, SCREEN_W);
    // A result of 2 shows one message picture; any other failure shows the other.
    if (result == 2)
        put_block(main_at(5, 235), 307, 239, 93, 12, SCREEN_W);
    else
        put_block(main_at(5, 248), 307, 239, 92, 15, SCREEN_W);
    wait_release();
    // Once the opening click is let go, any button or a close request dismisses the box.
    while (mouse_buttons == 0 && !plat_close_requested())
        pointer_pass();
    hide_pointer();
    put_sprite(main_at(559, 239), 217, 232, 69, 25);
    wait_release();
    hide_pointer();
    put_block(saved, 200, 181, 250, 129, 250);
}

// true when the drive was selected and the dialog has closed.
bool select_drive_of(int index)
{
    // A failed change shows the box and keeps the dialog open. On success the active panel takes
    // the drive's working folder when dos_getcwd gives one, else it keeps its old path; it is
    // reloaded after the dialog closes.
    const char letter = drive_table.letters[index];
    const int result = change_drive(letter);
    if (result != 0) {
        not_ready_box(result);
        return false;
    }
    wait_release();
    std::string path;
    if (dos_getcwd(letter, path) == DOS_OK)
        active().path = path;
    close_dialog();
    load_panel(active_panel);
    return true;
}

// One row up or down. A click shows the arrow pressed until the button is
// let go; the wheel (`press` false) moves the rows only.
void scroll_list(Dialog& d, bool down, bool press = true)
{
    hide_pointer();
    if (press)
        put_block(main_at(140, down ? 116 : 97), 248, down ? 257 : 207, 23, 17, SCREEN_W);
    // Callers move only where the list has room, because the new row is read at that index: top
    // above 0 going up, top + 5 below count going down. Rotating keeps four texts and reads only
    // the new row's label. Moving down from top 0 with 7 drives makes top 1 and fills rows[4] with
    // drive 5.
    if (down) {
        d.top++;
        std::rotate(d.rows, d.rows + 1, d.rows + VISIBLE);
        d.rows[VISIBLE - 1] = drive_row_text(drive_table.letters[d.top + VISIBLE - 1]);
    } else {
        d.top--;
        std::rotate(d.rows, d.rows + VISIBLE - 1, d.rows + VISIBLE);
        d.rows[0] = drive_row_text(drive_table.letters[d.top]);
    }
    draw_rows(d);
    // The arrow at the end just reached is hidden, and the opposite one is shown, since the move
    // has opened rows on that side.
    if (down) {
        if (d.top + VISIBLE == d.count)
            hide_arrow(257);
        if (d.top > 0)
            draw_up_arrow(d);
    } else {
        if (d.top == 0)
            hide_arrow(207);
        if (d.top + VISIBLE < d.count)
            draw_down_arrow(d);
    }
    if (!press)
        return;
    // After a click, the pressed arrow gets its normal image back once the button is up, unless it
    // was just hidden.
    wait_release();
    hide_pointer();
    if (down && d.top + VISIBLE < d.count)
        draw_down_arrow(d);
    if (!down && d.top > 0)
        draw_up_arrow(d);
}

// The list with its arrows, where the wheel scrolls it.
bool over_list(int x, int y)
{
    // Spans x 248 to 397 and y 207 to 273: from the arrows' left edge to the rows' right edge, and
    // from the up arrow's top to the down arrow's foot.
    return x >= 248 && x < 398 && y >= 207 && y < 274;
}

// A row a notch (up > 0), as far as the list goes.
void wheel_list(Dialog& d, int notches)
{
    // A negative count scrolls down, and each notch stops at the list's end. With top 0 and 6
    // drives, -3 notches move to top 1 and then stop.
    const bool down = notches < 0;
    for (int i = 0; i < std::abs(notches); ++i) {
        if (down ? d.top + VISIBLE >= d.count : d.top == 0)
            return;
        scroll_list(d, down, false);
    }
}

}  // namespace

int drive_list_top(int count, int current)
{
    if (count <= VISIBLE)
        return 0;
    // The current drive goes on the third row where it can. With count 8 and current 6, top starts
    // at 4; 4 + 5 runs past 8, so top steps back to 3 and rows 3 to 7 are shown.
    int top = current < 3 ? 0 : current - 2;
    while (top + VISIBLE > count)
        top--;
    return std::max(top, 0);
}

std::string drive_row_text(char letter)
{
    std::string text(1, letter);
    text += ':';
    // A and B get a fixed text and their labels are not read. Other letters take the label that
    // read_volume_label leaves in volume_label, with strnlen stopping at the field's end if the
    // label has no terminator.
    if (letter == 'A' || letter == 'B') {
        text += " Drive ";
        text += letter;
    } else {
        read_volume_label(letter);
        text += std::string(volume_label.text, strnlen(volume_label.text, sizeof volume_label.text));
    }
    // Every row is exactly 15 characters, padded with blanks or cut.
    text.resize(15, ' ');
    return text;
}

void drive_dialog()
{
    Dialog d;
    // count is clamped to the 26 letters; current stays 0 when the current drive is not in the
    // table.
    d.count = std::clamp(drive_table.count, 0, 26);
    int current = 0;
    for (int i = 0; i < d.count; i++)
        if (drive_table.letters[i] == current_drive())
            current = i;
    hide_pointer();
    // The background goes to work_buffer before the dialog is drawn over it; close_dialog puts it
    // back.
    get_block(work_buffer, 240, 181, 169, 129);
    put_block(box_at(0, 342), 240, 181, 169, 129, SCREEN_W);
    put_block(main_at(596, 295), 305, 326, 30, 57, SCREEN_W);
    d.top = drive_list_top(d.count, current);
    draw_up_arrow(d);
    draw_down_arrow(d);
    build_rows(d);
    draw_rows(d);

    for (;;) {
        pointer_pass();
        if (plat_close_requested()) {
            close_dialog();
            return;
        }
        // The wheel scrolls only while the pointer is over the list or its arrows.
        if (mouse_wheel != 0 && over_list(mouse_x, mouse_y))
            wheel_list(d, mouse_wheel);
        const int code = hit_test(DRIVE_GADGETS, mouse_x, mouse_y);
        if (key_waiting()) {
            // A typed letter, upper-cased, selects the drive of that letter; a drive that cannot
            // be selected leaves the dialog open.
            int key = read_char();
            if (key >= 'a' && key <= 'z')
                key -= 'a' - 'A';
            for (int i = 0; i < d.count; i++)
                if (drive_table.letters[i] == key && select_drive_of(i))
                    return;
        }
        // Only a row holding a drive is highlighted, and the old highlight is cleared first when
        // the pointer leaves it.
        const int row = code >= 4 && code <= 8 ? code - 4 : -1;
        if (d.highlighted >= 0 && d.highlighted != row) {
            draw_row(d, d.highlighted, 0);
            d.highlighted = -1;
        }
        if (row >= 0 && row != d.highlighted && d.top + row < d.count) {
            draw_row(d, row, SELECT_PAPER);
            d.highlighted = row;
        }

        // Buttons state 2, or a left click on the close button, closes the dialog without changing
        // drive, though the active panel is still reloaded.
        if ((mouse_buttons == 1 && code == 1) || mouse_buttons == 2) {
            hide_pointer();
            put_sprite(main_at(559, 239), 333, 278, 69, 25);
            wait_release();
            close_dialog();
            load_panel(active_panel);
            return;
        }
        if (mouse_buttons != 1)
            continue;
        // The remaining actions need a left click, and an arrow acts only while the list can move
        // that way.
        if (code == 2 && d.top > 0) {
            scroll_list(d, false);
        } else if (code == 3 && d.top + VISIBLE < d.count) {
            scroll_list(d, true);
        } else if (row >= 0 && d.top + row < d.count) {
            if (select_drive_of(d.top + row))
                return;
            // After a failed selection the loop resumes only once the button is up, so one click
            // cannot select again.
            wait_release();
        }
    }
}
