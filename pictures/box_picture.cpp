// qmdata2.dat: the larger dialogs, their controls and pressed looks, the
// about box and the key help.
#include <iterator>
#include <string_view>

#include "screen/layout.h"
#include "pictures/palette.h"
#include "pictures/pictures.h"

using namespace box_pic;

namespace {

// Text on a dialog face: `s` centred over [x, x + w).
void centred(Canvas& c, int x, int y, int w, std::string_view s, uint8_t ink = INK)
{
    // check_fit is given the same width the text is centred in; integer halving puts an odd spare
    // pixel on the right, so a 31-pixel caption in 64 starts 16 in.
    check_fit(s, w);
    caption(c, x + (w - caption_width(s)) / 2, y, s, ink);
}

void etched_line(Canvas& c, int x, int y, int len)
{
    // Two rows, SHADE_5 above SHADE_1, make a line across a dialog face read as one groove; the
    // key help's column uses the same pair side by side.
    hline(c, x, y, len, SHADE_5);
    hline(c, x, y + 1, len, SHADE_1);
}

// --- format --------------------------------------------------------------------------

void format_dialog(Canvas& c)
{
    // FORMAT_DIALOG sits at 0, 0, so the literal positions below are both picture and dialog
    // coordinates; moving it would need them all offset.
    Rect r = FORMAT_DIALOG;
    dialog_box(c, r);
    centred(c, 4, 7, 64, "Format");
    arrow_button(c, {20, 25, 23, 17}, Dir::Up, Look::Normal);
    arrow_button(c, {20, 61, 23, 17}, Dir::Down, Look::Normal);
    // The field sits between the two arrows: the up arrow covers rows 25..41, this field 45..58
    // and the down arrow 61..77.
    inset_line(c, {22, 45, 20, 14});
    centred(c, 4, 80, 56, "Drive");
    static const struct {
        int y;
        const char* name;
    } flags[] = {{12, "Quick"}, {30, "System"}, {48, "Unconditional"}, {66, "Check bad clusters"}};
    // The check rows are 18 apart from y 12; each name is fitted into x 90..214, inside the
    // 220-wide dialog.
    for (auto f : flags) {
        well(c, {72, f.y, 12, 12});
        check_fit(f.name, 215 - 90);
        caption(c, 90, f.y + 1, f.name, INK);
    }
    // "Label:" is right-aligned to end two pixels before x 48, clear of the well that starts at
    // 52.
    caption(c, 48 - caption_width("Label:") - 2, 110, "Label:", INK);
    well(c, {52, 109, 116, 13});
    etched_line(c, 6, 127, 208);
    draw_dialog_button(c, 7, 133, "Cancel");
    // The same caption and size as START_PRESSED, so the pressed look can be copied over this one.
    caption_button(c, {138, 133, 75, 25}, "Start", Look::Normal);
    caption_button(c, START_PRESSED, "Start", Look::Pressed);
}

// --- small pieces --------------------------------------------------------------------

void titles_and_questions(Canvas& c)
{
    fill(c, TITLE_PACK, PAPER);
    centred(c, TITLE_PACK.x, TITLE_PACK.y + 3, TITLE_PACK.w, "Pack into");
    centred(c, TITLE_PACK.x, TITLE_PACK.y + 17, TITLE_PACK.w, "archive:");
    fill(c, DELETE_QUESTION, PAPER);
    int y = DELETE_QUESTION.y + 1;
    for (std::string_view line : {"Delete whole", "directories", "with all files?"}) {
        centred(c, DELETE_QUESTION.x, y, DELETE_QUESTION.w, line);
        y += 13;
    }
}

void pressed_pieces(Canvas& c)
{
    // The slot is drawn twice, once with its copy half pressed and once with its "as" half
    // pressed.
    draw_copy_slot(c, COPY_SLOT_COPY_PRESSED.x, COPY_SLOT_COPY_PRESSED.y, Look::Pressed, Look::Normal);
    draw_copy_slot(c, COPY_SLOT_AS_PRESSED.x, COPY_SLOT_AS_PRESSED.y, Look::Normal, Look::Pressed);
    pressed_overlay(c, BUTTON_OVERLAY_69);
    pressed_overlay(c, ITEM_MARKER);
    pressed_overlay(c, PRESET_MARKER);
    pressed_overlay(c, COMPARE_PRESSED);
    pressed_overlay(c, MARKER_26);
    pressed_overlay(c, SMALL_PRESSED);
}

// --- about box ---------------------------------------------------------------------------

void logo(Canvas& c, int x, int y, std::string_view letters, int scale)
{
    // Only glyph rows 0..7 are enlarged below; the rest of this 12-row canvas is never read.
    Canvas glyphs(caption_width(letters) + 1, 12, 0);
    caption(glyphs, 0, 0, letters, 1);
    // The shadow pass runs first, offset by 3, so the coloured pass paints over it wherever the
    // two overlap.
    for (int pass = 0; pass < 2; ++pass)
        for (int gy = 0; gy <= 7; ++gy)
            for (int gx = 0; gx < glyphs.w; ++gx) {
                if (!glyphs.at(gx, gy))
                    continue;
                for (int sy = 0; sy < scale; ++sy) {
                    int py = gy * scale + sy;
                    // The title colours, brightest at the top.
                    auto colour = static_cast<uint8_t>(TITLE_FIRST + 6 - py * 7 / (8 * scale));
                    if (pass == 0)
                        fill(c, {x + gx * scale + 3, y + py + 3, scale, 1}, SHADE_4);
                    else
                        fill(c, {x + gx * scale, y + py, scale, 1}, colour);
                }
            }
}

void about_box(Canvas& c)
{
    Rect r = ABOUT_BOX;
    dialog_box(c, r);
    // This is the width logo scales, the glyph canvas (text width plus one) times 4; the shadow
    // reaches 3 pixels further right and is not counted.
    int logo_w = (caption_width("QM") + 1) * 4;
    logo(c, r.x + (r.w - logo_w) / 2, r.y + 12, "QM", 4);
    centred(c, r.x, r.y + 52, r.w, "Quenzor Manager v1.3");
    centred(c, r.x, r.y + 68, r.w, "A graphical two-panel file manager");
    etched_line(c, r.x + 12, r.y + 88, r.w - 24);
    int y = r.y + 96;
    for (std::string_view line : {"Left button selects, double click opens.",
                                  "Right button shows a long name.",
                                  "F7 lists the keys."}) {
        centred(c, r.x + 6, y, r.w - 12, line);
        y += 14;
    }
    etched_line(c, r.x + 12, r.y + 146, r.w - 24);
    centred(c, r.x, r.y + 154, r.w, "Click or press a key");
}

// --- key help ----------------------------------------------------------------------------

void key_help(Canvas& c)
{
    // One box drawn whole, then cut into the two pieces the program puts
    // together again. A line a key: the key in the keys' colour, what it does
    // in ink, every other line on a lighter band so the eye keeps its line.
    Canvas help(KEY_HELP_UPPER.w, KEY_HELP_UPPER.h + KEY_HELP_LOWER.h, PAPER);
    // dialog_box returns the face inside its border, and the lines are laid out in that face.
    Rect face = dialog_box(help, {0, 0, help.w, help.h});
    static const struct {
        const char* key;
        const char* what;
    } keys[] = {{"F4", "Write selection list"}, {"F5", "Redraw, read again"},
                {"Shift-F5", "Screenshot C:\\QM.PCX"}, {"F6", "Free memory"},
                {"Shift-F7", "Smooth mouse on/off"}, {"F8", "Screen blanker"},
                {"Shift-F8", "Blanker speed test"}, {"Tab", "Other panel"},
                {"Grey keys", "Scroll the panel"}, {"a..z", "Jump to a file"}};
    constexpr int pitch = 11;
    // Ten lines of 11 take 110 rows; the rest of the face is split evenly above and below.
    const int top = face.y + (face.h - pitch * static_cast<int>(std::size(keys))) / 2;
    const int key_x = face.x + 4, what_x = face.x + 70;
    int y = top;
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        // The odd lines, the second, fourth and so on, get the band; the first keeps the face's
        // colour.
        if (i % 2 == 1)
            fill(help, {face.x, y, face.w, pitch}, KEY_HELP_BAND);
        // The key column is what_x - key_x - 4 = 62 pixels, ending before the groove at what_x -
        // 4.
        check_fit(keys[i].key, what_x - key_x - 4);
        check_fit(keys[i].what, face.x + face.w - what_x - 2);
        // Capitals on the band's rows 1..8, descenders on 9..10.
        caption(help, key_x, y + 1, keys[i].key, KEY_NAMES);
        caption(help, what_x, y + 1, keys[i].what, INK);
        y += pitch;
    }
    // The keys' column ends in a groove.
    vline(help, what_x - 4, top, y - top, SHADE_5);
    vline(help, what_x - 3, top, y - top, SHADE_1);
    // Rows 0..91 go to KEY_HELP_UPPER and rows 92..118 to KEY_HELP_LOWER, which is why help is
    // made as tall as their two heights together.
    copy_rect(c, KEY_HELP_UPPER.x, KEY_HELP_UPPER.y, help, {0, 0, KEY_HELP_UPPER.w, KEY_HELP_UPPER.h});
    copy_rect(c, KEY_HELP_LOWER.x, KEY_HELP_LOWER.y, help,
              {0, KEY_HELP_UPPER.h, KEY_HELP_LOWER.w, KEY_HELP_LOWER.h});
}

// --- presets, options, settings ---------------------------------------------------------------

void presets_dialog(Canvas& c)
{
    Rect r = PRESETS_DIALOG;
    dialog_box(c, r);
    // Eight buttons in two rows of four, 42 apart and 39 wide, leaving 3 pixels between
    // neighbours.
    for (int k = 0; k < 8; ++k) {
        // A one-character string with its terminating zero, '1' through '8'.
        char name[2] = {static_cast<char>('1' + k), 0};
        caption_button(c, {r.x + 9 + 42 * (k % 4), r.y + (k < 4 ? 10 : 26), 39, 13}, name, Look::Normal);
    }
    static const char* const items[8] = {"Dark", "Light", "Title", "Idle", "Desk", "Lines", "Select", "Panel"};
    // One bevel ring: "Select" needs the room to stand clear of both sides.
    for (int i = 0; i < 8; ++i)
        caption_button(c, {r.x + (i % 2 ? 57 : 9), r.y + 47 + 18 * (i / 2), 43, 17}, items[i], Look::Normal,
                       Bevel::Single);
    // Undo and Reset reuse the two item columns, at x+9 and x+57.
    caption_button(c, {r.x + 9, r.y + 124, 43, 17}, "Undo", Look::Normal, Bevel::Single);
    caption_button(c, {r.x + 57, r.y + 124, 43, 17}, "Reset", Look::Normal, Bevel::Single);
    // The strip spans the three tracks: they start at 113, 131 and 149, and the last ends at 156,
    // which is 113 + 43.
    inset_line(c, {r.x + 113, r.y + 46, 43, 4});
    fill(c, {r.x + 113, r.y + 46, 43, 4}, SHADE_DARKEST);
    const char* rgb[3] = {"R", "G", "B"};
    for (int k = 0; k < 3; ++k) {
        Rect track{r.x + 113 + 18 * k, r.y + 54, 7, 70};
        inset_line(c, track);
        fill(c, track, FIELD);
        // Width 11 from track.x - 2 centres the letter on the 7-wide track, both centres being at
        // track.x + 3.5.
        centred(c, track.x - 2, r.y + 127, 11, rgb[k]);
    }
    // The knob, resting at the bottom of the red track.
    Rect knob{r.x + 113, r.y + 117, 7, 7};
    // rings draws the outline and the bevel pair around the knob and returns the area left inside,
    // which then gets PAPER.
    Rect in = rings(c, knob, {{OUTLINE, OUTLINE}, {SHADE_LIGHTEST, SHADE_5}});
    fill(c, in, PAPER);
    draw_dialog_button(c, r.x + 7, r.y + 143, "OK");
    draw_dialog_button(c, r.x + 107, r.y + 143, "Cancel");
}

void options_menu(Canvas& c)
{
    Rect r = OPTIONS_MENU;
    dialog_box(c, r);
    centred(c, r.x, r.y + 9, r.w, "Options");
    draw_dialog_button(c, r.x + 9, r.y + 29, "Colours");
    draw_dialog_button(c, r.x + 82, r.y + 29, "Settings");
    draw_dialog_button(c, r.x + 9, r.y + 57, "Edit CFG");
    draw_dialog_button(c, r.x + 82, r.y + 57, "Close");
}

void settings_dialog(Canvas& c)
{
    Rect r = SETTINGS_DIALOG;
    dialog_box(c, r);
    caption(c, r.x + 12, r.y + 9, "Settings", INK);
    arrow_button(c, {r.x + 263, r.y + 8, 23, 17}, Dir::Up, Look::Normal);
    // A 276x100 field under the title; KEY_HELP_UPPER's box lands inside it (see
    // draw_box_picture).
    Rect help{r.x + 9, r.y + 28, 276, 100};
    inset_line(c, help);
    fill(c, help, PANEL_PAPER);
    Rect strip{r.x + 8, r.y + 130, 254, 21};
    inset_line(c, strip);
    arrow_button(c, {r.x + 263, r.y + 131, 23, 17}, Dir::Down, Look::Normal);
    draw_dialog_button(c, r.x + 7, r.y + 152, "OK");
    draw_dialog_button(c, r.x + 218, r.y + 152, "Cancel");
}

void settings_controls(Canvas& c)
{
    fill(c, YES_NO_CONTROL, PAPER);
    // Two 26x13 buttons cover columns 1..26 and 30..55 inside the 57-wide piece.
    caption_button(c, {YES_NO_CONTROL.x + 1, YES_NO_CONTROL.y + 1, 26, 13}, "Yes", Look::Normal);
    caption_button(c, {YES_NO_CONTROL.x + 30, YES_NO_CONTROL.y + 1, 26, 13}, "No", Look::Normal);

    fill(c, SHAPE_CONTROL, PAPER);
    inset_line(c, {SHAPE_CONTROL.x + 2, SHAPE_CONTROL.y + 2, 12, 12});
    fill(c, {SHAPE_CONTROL.x + 2, SHAPE_CONTROL.y + 2, 12, 12}, FIELD);
    draw_small_button(c, SMALL_BUTTON, Look::Normal);

    fill(c, NUMBER_CONTROL, PAPER);
    // The value field covers x 2..56 and Set covers 61..86, inside NUMBER_CONTROL's 88 pixels.
    Rect value{NUMBER_CONTROL.x + 2, NUMBER_CONTROL.y + 2, 55, 13};
    inset_line(c, value);
    fill(c, value, FIELD);
    caption_button(c, {NUMBER_CONTROL.x + 61, NUMBER_CONTROL.y + 2, 26, 13}, "Set", Look::Normal);

    fill(c, CHARACTER_CONTROL, PAPER);
    Rect sep{CHARACTER_CONTROL.x + 1, CHARACTER_CONTROL.y + 1, 10, 13};
    inset_line(c, sep);
    fill(c, sep, FIELD);
    draw_small_button(c, SMALL_BUTTON_TOO, Look::Normal);
}

// --- compare and drives --------------------------------------------------------------

void compare_dialog(Canvas& c)
{
    Rect r = COMPARE_DIALOG;
    dialog_box(c, r);
    centred(c, r.x, r.y + 8, r.w, "Compare by");
    // Commas without blanks in both, and one bevel ring, so the longest
    // caption keeps four pixels from each side.
    static const char* const options[5] = {"Name", "Size", "Name,size", "Name,date,size", "Cancel"};
    // Five 97x18 buttons 19 apart cover rows 25..118 of the 129-row dialog.
    for (int i = 0; i < 5; ++i)
        caption_button(c, {r.x + 9, r.y + 25 + 19 * i, 97, 18}, options[i], Look::Normal, Bevel::Single);
}

void drive_dialog(Canvas& c)
{
    Rect r = DRIVE_DIALOG;
    dialog_box(c, r);
    centred(c, r.x, r.y + 8, r.w, "Select a drive");
    arrow_button(c, {r.x + 8, r.y + 26, 23, 17}, Dir::Up, Look::Normal);
    arrow_button(c, {r.x + 8, r.y + 76, 23, 17}, Dir::Down, Look::Normal);
    // The rows are 120 pixels wide from x 38: the well holds them whole.
    well(c, {r.x + 36, r.y + 28, 122, 64});
    // The hint is centred in x 6..87, left of the Close button at 93.
    centred(c, r.x + 6, r.y + 104, 82, "or type A..Z");
    draw_dialog_button(c, r.x + 93, r.y + 97, "Close");
}

}  // namespace

Canvas draw_box_picture()
{
    // The canvas starts as PAPER, so any part that no piece covers keeps that colour.
    Canvas c(640, 480, PAPER);
    format_dialog(c);
    titles_and_questions(c);
    pressed_pieces(c);
    about_box(c);
    presets_dialog(c);
    options_menu(c);
    settings_dialog(c);
    // key_help must come after settings_dialog: KEY_HELP_UPPER lies inside the settings dialog's
    // help field (x 355..630, y 209..308), which would otherwise paint over it.
    key_help(c);
    settings_controls(c);
    compare_dialog(c);
    drive_dialog(c);
    return c;
}
