// The colour preset dialog: eight presets of eight colours, three sliders
// that recolour the screen while they move, undo, OK and Cancel.
#include <cstring>
#include <iterator>
#include <span>

#include "config/config.h"
#include "config/presets.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"

namespace {

// The dialog box; what lies under it stays in work_buffer until the dialog closes.
constexpr int BOX_X = 228, BOX_Y = 153, BOX_W = 183, BOX_H = 175;

// Gadget codes as the dialog's table stores them.
enum {
    UNDO_CURRENT = 15, UNDO_ALL = 16, OK = 17, CANCEL = 18, RED_KNOB = 19, GREEN_KNOB = 20,
    BLUE_KNOB = 21,
};
// Codes of items 1..8; items 7 and 8 use 22 and 23 because 15 to 21 are taken.
const int ITEM_CODES[8] = {9, 10, 11, 12, 13, 14, 22, 23};

constexpr int TRACK_X[3] = {341, 359, 377};
// A knob's top is TRACK_BOTTOM minus the value: 0 puts it at 270, 63 at 207, which is TRACK_TOP.
constexpr int TRACK_TOP = 207, TRACK_BOTTOM = 270;
// The palette entry that shows each item's colour.
constexpr int SWATCH[8] = {25, 47, 9, 16, 23, 8, 24, 21};

constexpr Gadget GADGETS[] = {
    {1, 237, 163, 39, 13},  {2, 279, 163, 39, 13},  {3, 321, 163, 39, 13},
    {4, 363, 163, 39, 13},  {5, 237, 179, 39, 13},  {6, 279, 179, 39, 13},
    {7, 321, 179, 39, 13},  {8, 363, 179, 39, 13},  {9, 237, 200, 43, 17},
    {10, 285, 200, 43, 17}, {11, 237, 218, 43, 17}, {12, 285, 218, 43, 17},
    {13, 237, 236, 43, 17}, {14, 285, 236, 43, 17}, {22, 237, 254, 43, 17},
    {23, 285, 254, 43, 17}, {15, 237, 277, 43, 17}, {16, 285, 277, 43, 17},
    {17, 235, 296, 69, 25}, {18, 335, 296, 69, 25}, {19, 341, 270, 7, 7},
    {20, 359, 270, 7, 7},   {21, 377, 270, 7, 7},   {GADGET_END, 0, 0, 0, 0},
};
// The red, green and blue knobs must follow at 20, 21 and 22; draw_sliders and drag_knob add the
// component to this index.
constexpr int KNOB_GADGET = 20;     // index of gadget 19 in the table
static_assert(GADGETS[KNOB_GADGET].code == 19);

// One dialog's state; gadgets is a copy of GADGETS so the knob hit areas can follow the knobs
// without touching the constant table.
struct Dialog {
    Preset work[8];
    Preset backup[8];       // as read from the file when the dialog opened
    // current is the preset 1..8 and item the colour 1..8; current() and the value offsets rely on
    // these ranges.
    int32_t current = 1;
    int item = 1;
    Gadget gadgets[std::size(GADGETS)];
};

// Presets 1-4 sit on the upper row and 5-8 on the lower: preset 6 is at (279, 179), as in GADGETS.
int preset_x(int k) { return 237 + 42 * ((k - 1) % 4); }
int preset_y(int k) { return k <= 4 ? 163 : 179; }
// Odd items in the left column, even ones in the right, two per row: item 7 is at (237, 254).
int item_x(int i) { return (i % 2) ? 237 : 285; }
int item_y(int i) { return 200 + 18 * ((i - 1) / 2); }

void draw_preset_button(int k)
{
    // The normal button look comes from the box picture at the same place, offset by the box
    // origin.
    put_block(box_at(preset_x(k) - 228, preset_y(k) + 13), preset_x(k), preset_y(k), 39, 13,
              SCREEN_W);
}

void mark_preset(int k)
{
    put_sprite(box_at(223, 116), preset_x(k), preset_y(k), 39, 13);
}

void draw_item_button(int i)
{
    put_block(box_at(item_x(i) - 228, item_y(i) + 13), item_x(i), item_y(i), 43, 17, SCREEN_W);
}

void mark_item(int i)
{
    put_sprite(box_at(223, 98), item_x(i), item_y(i), 43, 17);
}

Preset& current(Dialog& d) { return d.work[d.current - 1]; }

void draw_sliders(Dialog& d)
{
    // Three bytes per item, red, green, blue: item 3 uses values 6, 7 and 8.
    const uint8_t* colour = current(d).values + 3 * (d.item - 1);
    for (int k = 0; k < 3; k++) {
        fill_rect(TRACK_X[k], TRACK_TOP, 7, 70, 0);
        // A value above 63 from a hand-edited file stays on the track.
        const int top = TRACK_BOTTOM - (colour[k] > 63 ? 63 : colour[k]);
        put_block(box_at(113, 283), TRACK_X[k], top, 7, 7, SCREEN_W);
        // Moves the knob's hit area with it, so a click must land where the knob is drawn.
        d.gadgets[KNOB_GADGET + k].y = top;
    }
    fill_rect(341, 199, 43, 4, SWATCH[d.item - 1]);
}

void put_background_back()
{
    hide_pointer();
    put_block(work_buffer, BOX_X, BOX_Y, BOX_W, BOX_H, BOX_W);
}

int item_of(int code)
{
    for (int i = 0; i < 8; i++)
        if (ITEM_CODES[i] == code)
            return i + 1;
    // 0 for any code that is not an item.
    return 0;
}

// Moves a knob while the left button stays down; the screen's colours
// follow it.
void drag_knob(Dialog& d, int component)
{
    // The grab offset keeps the knob from jumping to the pointer's tip.
    const int grab = mouse_y - d.gadgets[KNOB_GADGET + component].y;
    while ((mouse_buttons & 1) && !plat_close_requested()) {
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        wait_retrace();
        hide_pointer();
        // Held to the track: a knob top 13 pixels below TRACK_TOP sets the value to 50.
        int from_top = mouse_y - grab - TRACK_TOP;
        if (from_top < 0)
            from_top = 0;
        if (from_top > 63)
            from_top = 63;
        current(d).values[3 * (d.item - 1) + component] = static_cast<uint8_t>(63 - from_top);
        // The palette changes on every pass, so the screen shows the colour as the knob moves.
        apply_preset(current(d));
        draw_sliders(d);
        draw_pointer();
    }
}

void undo(Dialog& d, int code)
{
    const int x = code == UNDO_CURRENT ? 237 : 285;
    hide_pointer();
    put_sprite(box_at(223, 98), x, 277, 43, 17);
    // Undo goes back to the presets as read from the file when the dialog opened; Undo current
    // restores one preset, Undo all restores all eight.
    if (code == UNDO_CURRENT)
        current(d) = d.backup[d.current - 1];
    else
        std::memcpy(d.work, d.backup, sizeof d.work);
    apply_preset(current(d));
    draw_sliders(d);
    wait_release();
    hide_pointer();
    put_block(box_at(code == UNDO_CURRENT ? 9 : 57, 290), x, 277, 43, 17, SCREEN_W);
}

} // namespace

int preset_screen()
{
    // The preset and palette in force, given back when the dialog is left without OK.
    const int32_t noted_preset = cur_preset;
    uint8_t noted_palette[768];
    std::memcpy(noted_palette, Palette, sizeof noted_palette);

    Dialog d;
    std::memcpy(d.gadgets, GADGETS, sizeof d.gadgets);
    // Presets the file does not set keep their values from memory.
    std::memcpy(d.work, presets, sizeof d.work);
    hide_pointer();
    get_block(work_buffer, BOX_X, BOX_Y, BOX_W, BOX_H);
    put_block(box_at(0, 166), BOX_X, BOX_Y, BOX_W, BOX_H, SCREEN_W);
    d.current = cur_preset;
    if (read_presets(std::span<Preset, 8>(d.work), d.current) != 1) {
        // Nothing has been changed yet when the file cannot be read.
        put_background_back();
        return 2;
    }
    std::memcpy(d.backup, d.work, sizeof d.backup);
    // The file's current preset takes effect as the dialog opens.
    cur_preset = d.current;
    mark_preset(d.current);
    mark_item(d.item);
    draw_sliders(d);
    apply_preset(current(d));

    // Escape, Cancel and a right click leave the colours as they were.
    auto leave_unchanged = [&] {
        put_background_back();
        cur_preset = noted_preset;
        std::memcpy(Palette, noted_palette, sizeof noted_palette);
        set_palette(Palette);
        // Leaving returns 1 like OK, so the caller shows no message.
        return 1;
    };

    for (;;) {
        if (plat_close_requested())
            return leave_unchanged();
        if (bios_key_peek() != 0 && (bios_key_read() & 0xFF) == 27)
            return leave_unchanged();
        pointer_pass();
        const int code = hit_test(d.gadgets, mouse_x, mouse_y);
        // The right button anywhere acts as Cancel and shows that button pressed.
        if (mouse_buttons & 2) {
            hide_pointer();
            put_sprite(main_at(559, 239), 335, 296, 69, 25);
            wait_release();
            return leave_unchanged();
        }
        if ((mouse_buttons & 1) == 0)
            continue;
        if (code >= 1 && code <= 8) {
            if (code != d.current) {
                hide_pointer();
                draw_preset_button(d.current);
                // The global preset follows the choice at once; leave_unchanged sets it back.
                d.current = cur_preset = code;
                mark_preset(code);
                apply_preset(current(d));
                draw_sliders(d);
            }
        } else if (int item = item_of(code); item != 0) {
            if (item != d.item) {
                hide_pointer();
                draw_item_button(d.item);
                d.item = item;
                mark_item(item);
                draw_sliders(d);
            }
        } else if (code >= RED_KNOB && code <= BLUE_KNOB) {
            drag_knob(d, code - RED_KNOB);
        } else if (code == UNDO_CURRENT || code == UNDO_ALL) {
            undo(d, code);
        } else if (code == CANCEL) {
            hide_pointer();
            put_sprite(main_at(559, 239), 335, 296, 69, 25);
            wait_release();
            return leave_unchanged();
        } else if (code == OK) {
            hide_pointer();
            put_sprite(main_at(559, 239), 235, 296, 69, 25);
            wait_release();
            put_background_back();
            // The presets in memory change before the write, so they stay new even when the file
            // cannot be written; a 2 or 3 from write_presets goes back to the caller.
            std::memcpy(presets, d.work, sizeof d.work);
            const int r = write_presets(std::span<const Preset, 8>(d.work), d.current);
            return r == 1 ? 1 : r;
        }
    }
}
