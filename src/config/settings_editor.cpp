/*
 * Runs the settings dialog: the configuration file's text is parsed into a private EditorValues
 * copy, then one page at a time shows its help lines and a control, and clicks change only that
 * copy until OK hands it to rewrite_settings. Each page redraw rebuilds the live gadget table, so
 * hit_test finds only the current page's buttons. The Editor record carries the page, the copy and
 * the pointer shape noted at opening; the next-shape button alone also changes the global setting
 * and pointer at once, which cancel undoes.
 */
#include "config/settings_editor.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "config/config_text.h"
#include "platform/hostfile.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

// Rows must stay in Field order, since value() and the pages index this table by Field. The load
// and typing ranges differ: max_dir_size=12000; in the file falls back to 9999, yet 12000 typed
// into the field is taken.
const EditorField editor_fields[EDITOR_FIELDS] = {
    {"xspeed=", &EditorValues::xspeed, 1, 0, 127, 127, 1, 127},
    {"yspeed=", &EditorValues::yspeed, 1, 0, 127, 127, 1, 127},
    {"date_bchar='", nullptr, 2, 0, 0, '/', 0, 0},
    {"max_dir_size=", &EditorValues::max_dir_size, 3, 100, 9999, 9999, 100, 15000},
    {"double_click_time=", &EditorValues::double_click_time, 4, 5, 100, 16, 4, 240},
    {"ask_delete=", &EditorValues::ask_delete, 5, 0, 1, 1, 0, 0},
    {"status_delay=", &EditorValues::status_delay, 6, 100, 2000, 220, 60, 1200},
    {"show_copy_progress=", &EditorValues::show_copy_progress, 7, 0, 1, 1, 0, 0},
    {"attrib_check_shape=", &EditorValues::attrib_check_shape, 8, 1, 2, 1, 0, 0},
    {"tab_size=", &EditorValues::tab_size, 9, 1, 20, 8, 1, 20},
    {"quick=", &EditorValues::quick, 10, 0, 1, 0, 0, 0},
    {"system=", &EditorValues::system, 10, 0, 1, 0, 0, 0},
    {"unconditional=", &EditorValues::unconditional, 10, 0, 1, 1, 0, 0},
    {"check_bad_clusters=", &EditorValues::check_bad_clusters, 10, 0, 1, 0, 0, 0},
    {"win_long_names=", &EditorValues::win_long_names, 11, 0, 1, 1, 0, 0},
    {"smooth_scroll=", &EditorValues::smooth_scroll, 12, 0, 1, 1, 0, 0},
    {"blank_time=", &EditorValues::blank_time, 13, 10, 9999, 120, 10, 10000},
    {"mouse_shape=", &EditorValues::mouse_shape, 14, 1, 14, 1, 0, 0},
};

// Row page-1 belongs to that page; draw_help prints line i at 12*i pixels below the first.
const char* const settings_help[SETTINGS_PAGES][8] = {
    {"Mouse 'XSPEED' and 'YSPEED'.", "", "This setting defines how fast",
     "mouse pointer moves on the screen.", "", "Limits: 1...127   Default: 127",
     "If 127 is not enough, change your", "mouse driver settings."},
    {"'DATE_BCHAR'", "", "Character between date stamp", "numbers in directory listings.", "", "",
     "", ""},
    {"'MAX_DIR_SIZE'", "Limits: 100-15000   Default: 3000", "Max records in directory.",
     "Usually 3000 should be enough.", "Each record takes 38 bytes of",
     "memory. So 3000 takes 114000.", "Qmanager allocates three dir", "buffers -> 342000 bytes."},
    {"'DOUBLE_CLICK_TIME'", "", "This is 'double click delay'.", "Time is in 1/60 seconds.", "",
     "Limits: 4-240   Default: 16", "", ""},
    {"'ASK_DELETE'", "", "Ask permission to delete entire", "directory structures.", "",
     "Default: Yes", "", ""},
    {"'STATUS_DELAY'", "", "This time defines how fast status", "bar will be erased.", "",
     "Limits: 60-1200   Default: 220", "Time is in 1/60 seconds.", "So 220 is 3.7s."},
    {"'SHOW_COPY_PROGRESS'", "", "Show is percents how far file", "copying is.", "",
     "By turning this off you can avoid", "dir size counting before copy", "progress!"},
    {"'ATTRIB_CHECK_SHAPE'", "", "This is 'check mark shape'.", "It will be used in format and",
     "attribute gadgets.", "", "", ""},
    {"'TAB_SIZE'", "", "Size of tabulator in internal text", "reader.", "",
     "Limits: 1-20   Default: 8", "", ""},
    {"Default flags for format command.", "", "Quick - ", "System - ", "Unconditional - ",
     "Check bad clusters - ", "", ""},
    {"'WIN_LONG_NAMES'", "", "Note: long filenames will work", "only under Windows 95!", "",
     "Turn this off only if you have", "problems in some other system.", ""},
    {"'SMOOTH_SCROLL'", "", "Wait vertical blanking before", "redraw screen in text reader?",
     "Turn this off if you don't have", "really fast machine.", "", ""},
    {"'BLANK_TIME'", "", "Screen blanker 'off-time'.", "", "Limits: 10-10000   Default: 120",
     "This value is in seconds.", "", ""},
    {"'MOUSE_SHAPE'", "", "14 mouse shapes available.", "Edit QMDATA3.DAT pcx file to make",
     "your own shapes.", "", "", ""},
};

namespace {

// Indexes into editor_fields.
enum Field {
    // The enumerators follow the rows of editor_fields one to one, so a Field is also a row index.
    XSPEED, YSPEED, DATE_BCHAR, MAX_DIR_SIZE, DOUBLE_CLICK_TIME, ASK_DELETE, STATUS_DELAY,
    SHOW_COPY_PROGRESS, ATTRIB_CHECK_SHAPE, TAB_SIZE, QUICK, SYSTEM, UNCONDITIONAL,
    CHECK_BAD_CLUSTERS, WIN_LONG_NAMES, SMOOTH_SCROLL, BLANK_TIME, MOUSE_SHAPE,
};

// The control of a page.
enum Kind { YES_NO = 1, SHAPE_TOGGLE, NUMBER, CHARACTER, FOUR_FLAGS, TWO_NUMBERS, NEXT_SHAPE };

struct Page {
    Kind kind;
    Field field;    // the page's value (the first one on pages 1 and 10)
};
// Indexed by page-1; the field is what draw_values and the yes/no buttons read and write on that
// page, e.g. page 13 edits BLANK_TIME.
const Page PAGES[SETTINGS_PAGES] = {
    {TWO_NUMBERS, XSPEED},     {CHARACTER, DATE_BCHAR},   {NUMBER, MAX_DIR_SIZE},
    {NUMBER, DOUBLE_CLICK_TIME}, {YES_NO, ASK_DELETE},    {NUMBER, STATUS_DELAY},
    {YES_NO, SHOW_COPY_PROGRESS}, {SHAPE_TOGGLE, ATTRIB_CHECK_SHAPE}, {NUMBER, TAB_SIZE},
    {FOUR_FLAGS, QUICK},       {YES_NO, WIN_LONG_NAMES},  {YES_NO, SMOOTH_SCROLL},
    {NUMBER, BLANK_TIME},      {NEXT_SHAPE, MOUSE_SHAPE},
};

// Gadget codes.
enum {
    // Each code is its gadget's index in ALL_GADGETS plus one, which make_live relies on; codes
    // below YES stay live on every page.
    OK = 1, CANCEL, PREVIOUS, NEXT, YES, NO, SHAPE, EDIT_NUMBER, SEPARATOR, FLAG_QUICK,
    FLAG_SYSTEM, FLAG_UNCONDITIONAL, FLAG_CHECK_BAD, EDIT_FIRST, EDIT_SECOND, NEXT_POINTER,
};

// Entries must follow code order, with the end marker at index GADGET_COUNT, because make_live
// copies entries by position.
const Gadget ALL_GADGETS[] = {
    {OK, 180, 300, 69, 25},          {CANCEL, 391, 300, 69, 25},
    {PREVIOUS, 436, 156, 23, 17},    {NEXT, 436, 279, 23, 17},
    {YES, 292, 282, 26, 13},         {NO, 321, 282, 26, 13},
    {SHAPE, 312, 282, 34, 13},       {EDIT_NUMBER, 336, 282, 26, 13},
    {SEPARATOR, 309, 282, 34, 13},   {FLAG_QUICK, 246, 282, 34, 13},
    {FLAG_SYSTEM, 284, 282, 34, 13}, {FLAG_UNCONDITIONAL, 322, 282, 34, 13},
    {FLAG_CHECK_BAD, 360, 282, 34, 13}, {EDIT_FIRST, 286, 282, 26, 13},
    {EDIT_SECOND, 386, 282, 26, 13}, {NEXT_POINTER, 303, 282, 34, 13},
    {GADGET_END, 0, 0, 0, 0},
};
constexpr int GADGET_COUNT = 16;
// Every field of a hidden gadget, its code included, gets this, so even a hit on one matches no
// case of the main loop.
constexpr int32_t UNREACHABLE = 1234;

// The dialog and its fixed places.
constexpr int BOX_X = 173, BOX_Y = 148, BOX_W = 294, BOX_H = 184;
constexpr int HELP_X = 182, HELP_Y = 176, HELP_W = 276, HELP_H = 100;
// The strip below the help text where a page's control is drawn; it is cleared on every page.
constexpr int STRIP_X = 181, STRIP_Y = 278, STRIP_W = 254, STRIP_H = 21;
constexpr int ARROW_X = 436, PREVIOUS_Y = 156, NEXT_Y = 279;
constexpr int CONTROL_Y = 282;
constexpr int FIELD_COLOUR = 0;

// A number field: its value, the box its number shows in and its button.
struct NumberField {
    Field field;
    int box_x;
    int button_x;
};
const NumberField SINGLE_FIELD{MAX_DIR_SIZE, 277, 336};     // field replaced per page
const NumberField FIRST_FIELD{XSPEED, 227, 286};
const NumberField SECOND_FIELD{YSPEED, 327, 386};

// The four format flags: their values, buttons and lines of page 10.
struct Flag {
    Field field;
    int gadget;
    int button_x;
    int line_y;
    const char* yes;
    const char* no;
};
// Order follows the FLAG_ gadget codes, as click_control picks FLAGS[code - FLAG_QUICK]. Each "No
// " text carries a trailing space so it is as long as the "Yes" text it overwrites.
const Flag FLAGS[4] = {
    {QUICK, FLAG_QUICK, 246, 202, "Quick - Yes", "Quick - No "},
    {SYSTEM, FLAG_SYSTEM, 284, 214, "System - Yes", "System - No "},
    {UNCONDITIONAL, FLAG_UNCONDITIONAL, 322, 226, "Unconditional - Yes", "Unconditional - No "},
    {CHECK_BAD_CLUSTERS, FLAG_CHECK_BAD, 360, 238, "Check bad clusters - Yes",
     "Check bad clusters - No "},
};

// The dialog's whole state: the working values, the current page (1..SETTINGS_PAGES), the live
// gadget table plus its end marker, and the shapes cancel restores.
struct Editor {
    EditorValues v;
    int page = 1;
    Gadget gadgets[GADGET_COUNT + 1];
    int32_t noted_setting = 1;  // mouse_shape and the pointer's shape at opening
    int32_t noted_pointer = 1;
};

// Reaches the field's int32_t member through its member pointer; DATE_BCHAR has none, so its value
// is read as e.v.date_bchar instead.
int32_t& value(Editor& e, Field f)
{
    return e.v.*editor_fields[f].value;
}

void blit(const uint8_t* source, int x, int y, int w, int h)
{
    put_block(source, x, y, w, h, SCREEN_W);
}

// ---------------------------------------------------------------------------
// Drawing a page

void draw_help(int page)
{
    // Clearing first removes the previous page's longer lines.
    fill_rect(HELP_X, HELP_Y, HELP_W, HELP_H, PANEL_PAPER);
    for (int i = 0; i < 8; i++) {
        const char* line = settings_help[page - 1][i];
        if (*line)
            draw_text(184, 178 + 12 * i, line, INK, PANEL_PAPER);
    }
}

void draw_previous_arrow(int page)
{
    // Page 1 has no earlier page, so the arrow is painted over with paper.
    if (page > 1)
        blit(box_at(609, 189), ARROW_X, PREVIOUS_Y, 23, 17);
    else
        fill_rect(ARROW_X, PREVIOUS_Y, 23, 17, PAPER);
}

void draw_next_arrow(int page)
{
    if (page < SETTINGS_PAGES)
        blit(box_at(609, 312), ARROW_X, NEXT_Y, 23, 17);
    else
        fill_rect(ARROW_X, NEXT_Y, 23, 17, PAPER);
}

// Only the gadgets of the page's control can be hit: the others are moved
// off the screen.
void make_live(Editor& e, std::initializer_list<int> codes)
{
    // All page controls are hidden first, so the previous page's controls go dead; OK, CANCEL,
    // PREVIOUS and NEXT always stay.
    for (int i = 0; i < GADGET_COUNT; i++) {
        e.gadgets[i] = ALL_GADGETS[i];
        if (ALL_GADGETS[i].code >= YES)
            e.gadgets[i] = {UNREACHABLE, UNREACHABLE, UNREACHABLE, UNREACHABLE, UNREACHABLE};
    }
    // Then the asked-for codes are copied back from index code-1; e.g. YES_NO revives entries 4
    // and 5.
    for (int code : codes)
        e.gadgets[code - 1] = ALL_GADGETS[code - 1];
    // The end marker at GADGET_COUNT ends the table for hit_test.
    e.gadgets[GADGET_COUNT] = ALL_GADGETS[GADGET_COUNT];
}

void draw_control(Editor& e)
{
    // Controls differ in width, so the strip is blanked before the new one is drawn.
    fill_rect(STRIP_X, STRIP_Y, STRIP_W, STRIP_H, PAPER);
    switch (PAGES[e.page - 1].kind) {
    case YES_NO:
        blit(box_at(348, 369), 291, 281, 57, 15);
        make_live(e, {YES, NO});
        break;
    case SHAPE_TOGGLE:
        blit(box_at(409, 369), 293, 281, 54, 16);
        make_live(e, {SHAPE});
        break;
    case NUMBER:
        blit(box_at(466, 368), 275, 280, 88, 17);
        make_live(e, {EDIT_NUMBER});
        break;
    case CHARACTER:
        blit(box_at(558, 369), 296, 281, 48, 15);
        make_live(e, {SEPARATOR});
        break;
    case FOUR_FLAGS:
        for (const Flag& f : FLAGS)
            blit(box_at(571, 370), f.button_x, CONTROL_Y, 34, 13);
        make_live(e, {FLAG_QUICK, FLAG_SYSTEM, FLAG_UNCONDITIONAL, FLAG_CHECK_BAD});
        break;
    case TWO_NUMBERS:
        blit(box_at(466, 368), 225, 280, 88, 17);
        blit(box_at(466, 368), 325, 280, 88, 17);
        make_live(e, {EDIT_FIRST, EDIT_SECOND});
        break;
    case NEXT_SHAPE:
        blit(box_at(571, 370), 303, CONTROL_Y, 34, 13);
        make_live(e, {NEXT_POINTER});
        break;
    }
}

// Clears the 55-pixel box first so a shorter number leaves no old digits.
void draw_number(int box_x, const std::string& text)
{
    fill_rect(box_x, CONTROL_Y, 55, 13, FIELD_COLOUR);
    draw_text(box_x + 1, 283, text.c_str(), INK, FIELD_COLOUR);
}

void draw_separator(char c)
{
    fill_rect(297, CONTROL_Y, 10, 13, FIELD_COLOUR);
    const char text[2] = {c, 0};
    draw_text(299, 283, text, INK, FIELD_COLOUR);
}

// Only 1 shows Yes pressed; any other value shows No pressed.
void draw_yes_no(int32_t v)
{
    if (v == 1) {
        put_sprite(box_at(349, 385), 292, CONTROL_Y, 26, 13);
        blit(box_at(378, 370), 321, CONTROL_Y, 26, 13);
    } else {
        blit(box_at(349, 370), 292, CONTROL_Y, 26, 13);
        put_sprite(box_at(349, 385), 321, CONTROL_Y, 26, 13);
    }
}

void draw_check_mark(int32_t shape)
{
    // Shape 2 takes one image, any other value the other.
    blit(main_at(429, shape == 2 ? 95 : 78), 295, 283, 12, 12);
}

void draw_flag_line(const Editor& e, const Flag& f)
{
    draw_text(184, f.line_y, e.v.*editor_fields[f.field].value == 1 ? f.yes : f.no, INK,
              PANEL_PAPER);
}

// E.g. on page 3 it edits MAX_DIR_SIZE, on page 13 BLANK_TIME, both in the same box.
NumberField single_field(const Editor& e)
{
    NumberField f = SINGLE_FIELD;
    f.field = PAGES[e.page - 1].field;
    return f;
}

// Drawn after the control because the control images cover the value areas.
void draw_values(Editor& e)
{
    const Page& p = PAGES[e.page - 1];
    switch (p.kind) {
    case YES_NO: draw_yes_no(value(e, p.field)); break;
    case SHAPE_TOGGLE: draw_check_mark(value(e, p.field)); break;
    case NUMBER: draw_number(SINGLE_FIELD.box_x, std::to_string(value(e, p.field))); break;
    case CHARACTER: draw_separator(e.v.date_bchar); break;
    case FOUR_FLAGS:
        for (const Flag& f : FLAGS)
            draw_flag_line(e, f);
        break;
    case TWO_NUMBERS:
        draw_number(FIRST_FIELD.box_x, std::to_string(e.v.xspeed));
        draw_number(SECOND_FIELD.box_x, std::to_string(e.v.yspeed));
        break;
    case NEXT_SHAPE: break;     // the pointer itself shows the shape
    }
}

// Draws the first page; turn_page repeats the same steps with a pressed arrow between.
void show_page(Editor& e)
{
    hide_pointer();
    draw_help(e.page);
    draw_previous_arrow(e.page);
    draw_next_arrow(e.page);
    draw_control(e);
    draw_values(e);
}

// ---------------------------------------------------------------------------
// The controls

// Typing a number into a field; the mouse is not read meanwhile.
void number_entry(Editor& e, const NumberField& nf)
{
    hide_pointer();
    put_sprite(box_at(349, 385), nf.button_x, CONTROL_Y, 26, 13);
    // The trailing underscore is the cursor and always stays last, so digits go in before it.
    std::string text = std::to_string(value(e, nf.field)) + "_";
    draw_number(nf.box_x, text);
    for (;;) {
        uint16_t word = plat_key_wait();
        if (word == 0) {    // input has ended: nothing typed is taken
            text = std::to_string(value(e, nf.field)) + "_";
            break;
        }
        const char c = static_cast<char>(word & 0xFF);
        if (c == 13)
            break;
        // At most five digits, since "12345_" is six characters; backspace only removes a digit,
        // never the cursor.
        if (c >= '0' && c <= '9' && text.size() < 6)
            text.insert(text.size() - 1, 1, c);
        else if (c == 8 && text.size() > 1)
            text.erase(text.size() - 2, 1);
        draw_number(nf.box_x, text);
    }
    text.pop_back();
    draw_number(nf.box_x, text);
    blit(box_at(527, 370), nf.button_x, CONTROL_Y, 26, 13);
    // An empty field counts as 0, and five digits always fit int32_t. E.g. 20000 typed for
    // max_dir_size fails edit_accepts (edit_max 15000), so the old value stays and the caller's
    // draw_values shows it again.
    const int32_t typed = text.empty() ? 0 : static_cast<int32_t>(std::stol(text));
    if (edit_accepts(editor_fields[nf.field], typed))
        value(e, nf.field) = typed;
}

void press_small_button(int x)
{
    hide_pointer();
    put_sprite(box_at(428, 386), x, CONTROL_Y, 34, 13);
}

void release_small_button(int x, bool character_button = false)
{
    // Waits for the mouse button to come up before the raised image goes back.
    wait_release();
    hide_pointer();
    blit(character_button ? box_at(571, 370) : box_at(428, 370), x, CONTROL_Y, 34, 13);
}

void set_live_shape(int32_t shape)
{
    // Changes the global setting and the pointer at once so the new shape shows while the dialog
    // runs; cancel puts both back from the noted values.
    settings.mouse_shape = shape;
    pointer_shape = shape;
}

void click_control(Editor& e, int code)
{
    const Page& p = PAGES[e.page - 1];
    switch (code) {
    case YES:
    case NO: {
        const int32_t wanted = code == YES ? 1 : 0;
        // Clicking the answer already chosen draws nothing and changes nothing.
        if (value(e, p.field) != wanted) {
            hide_pointer();
            draw_yes_no(wanted);
            value(e, p.field) = wanted;
        }
        break;
    }
    case SHAPE: {
        press_small_button(312);
        int32_t& shape = value(e, ATTRIB_CHECK_SHAPE);
        // Toggles between 1 and 2; the loading range 1..2 keeps the value to those.
        shape = shape == 1 ? 2 : 1;
        draw_check_mark(shape);
        release_small_button(312);
        break;
    }
    case SEPARATOR:
        press_small_button(309);
        e.v.date_bchar = next_separator(e.v.date_bchar);
        draw_separator(e.v.date_bchar);
        release_small_button(309, true);
        break;
    case FLAG_QUICK:
    case FLAG_SYSTEM:
    case FLAG_UNCONDITIONAL:
    case FLAG_CHECK_BAD: {
        const Flag& f = FLAGS[code - FLAG_QUICK];
        press_small_button(f.button_x);
        int32_t& v = value(e, f.field);
        // Zero becomes 1, any other value 0.
        v = v == 0 ? 1 : 0;
        draw_flag_line(e, f);
        release_small_button(f.button_x);
        break;
    }
    case NEXT_POINTER: {
        press_small_button(303);
        // Counts from the pointer's live shape, not the working value: 5 gives 6, while 14 or
        // anything outside 1..14 gives 1.
        int32_t shape = pointer_shape >= 14 || pointer_shape < 1 ? 1 : pointer_shape + 1;
        set_live_shape(shape);
        e.v.mouse_shape = shape;
        release_small_button(303);
        break;
    }
    case EDIT_NUMBER:
        number_entry(e, single_field(e));
        // Redraws without the cursor, showing the value kept, which is the old one when the typed
        // number was refused.
        draw_values(e);
        break;
    case EDIT_FIRST:
    case EDIT_SECOND:
        number_entry(e, code == EDIT_FIRST ? FIRST_FIELD : SECOND_FIELD);
        draw_values(e);
        break;
    default: break;
    }
}

void turn_page(Editor& e, int code)
{
    hide_pointer();
    // The main loop calls this only when the new page exists.
    e.page += code == NEXT ? 1 : -1;
    draw_help(e.page);
    draw_previous_arrow(e.page);
    draw_next_arrow(e.page);
    draw_control(e);
    // The pressed arrow is drawn over the fresh one and held until the mouse button comes up, then
    // the plain arrow goes back.
    if (code == NEXT)
        blit(main_at(140, 116), ARROW_X, NEXT_Y, 23, 17);
    else
        blit(main_at(140, 97), ARROW_X, PREVIOUS_Y, 23, 17);
    draw_values(e);
    wait_release();
    hide_pointer();
    if (code == NEXT)
        draw_next_arrow(e.page);
    else
        draw_previous_arrow(e.page);
}

void put_background_back()
{
    hide_pointer();
    // Puts back the screen area settings_editor saved into work_buffer before drawing the box; its
    // rows are BOX_W wide.
    put_block(work_buffer, BOX_X, BOX_Y, BOX_W, BOX_H, BOX_W);
}

int cancel(const Editor& e)
{
    put_background_back();
    // The working values are dropped and nothing is written; only the live pointer shape needs
    // undoing.
    settings.mouse_shape = e.noted_setting;
    pointer_shape = e.noted_pointer;
    return 666;
}

void press_dialog_button(int x)
{
    hide_pointer();
    // No raised image is drawn, as the dialog is removed right after.
    put_sprite(box_at(223, 72), x, 300, 69, 25);
    wait_release();
}

} // namespace

EditorValues load_editor_values(std::string_view text)
{
    EditorValues v;
    // Every line is tried against every key, so a key given twice takes its last value.
    for (std::string_view line : config_lines(text)) {
        for (const EditorField& f : editor_fields) {
            // prefix_matches gives 0 for a line that starts with the key.
            if (prefix_matches(line, f.key, std::strlen(f.key)) != 0)
                continue;
            if (!f.value) {
                const size_t at = std::strlen(f.key);
                const char c = at < line.size() ? line[at] : '\0';
                // The c != '\0' test is needed because strchr also finds a string's terminator.
                v.date_bchar = c != '\0' && std::strchr("-./:", c) ? c : static_cast<char>(f.load_else);
                continue;
            }
            // E.g. a blank_time line without ';' gives 120, and one whose key_value reads 5 lies
            // below 10 and gives 120 too.
            int32_t n = f.load_else;
            if (line.find(';') != std::string_view::npos) {
                n = key_value(line);
                if (n < f.load_min || n > f.load_max)
                    n = f.load_else;
            }
            v.*f.value = n;
        }
    }
    return v;
}

bool edit_accepts(const EditorField& f, int32_t v)
{
    // Both ends count: for tab_size, 1 and 20 are taken.
    return v >= f.edit_min && v <= f.edit_max;
}

char next_separator(char c)
{
    switch (c) {
    case '/': return ':';
    case ':': return '.';
    case '.': return '_';
    case '_': return '/';
    default: return c;
    }
}

int settings_editor()
{
    hide_pointer();
    std::string text;
    // Returns before anything is saved or drawn.
    if (host_read_file(config_file_name(), text) != 0)
        return 2;

    Editor e;
    // The screen under the box is saved first; put_background_back restores it on every way out
    // after this.
    get_block(work_buffer, BOX_X, BOX_Y, BOX_W, BOX_H);
    blit(box_at(346, 181), BOX_X, BOX_Y, BOX_W, BOX_H);
    fill_rect(HELP_X, HELP_Y, HELP_W, HELP_H, PANEL_PAPER);
    fill_rect(ARROW_X, PREVIOUS_Y, 23, 17, PAPER);
    fill_rect(ARROW_X, NEXT_Y, 23, 17, PAPER);
    // Shown until show_page clears the help area.
    draw_text(184, 178, "Reading CFG file...", INK, PANEL_PAPER);
    // Noted before any page can change the shape, for cancel.
    e.noted_setting = settings.mouse_shape;
    e.noted_pointer = pointer_shape;
    e.v = load_editor_values(text);
    show_page(e);

    for (;;) {
        if (plat_close_requested())
            return cancel(e);
        // A key other than Escape is read and dropped.
        if (bios_key_peek() != 0 && (bios_key_read() & 0xFF) == 27)
            return cancel(e);
        pointer_pass();
        // Only the left button (bit 0) starts an action; otherwise the loop keeps polling.
        if ((mouse_buttons & 1) == 0)
            continue;
        const int code = hit_test(e.gadgets, mouse_x, mouse_y);
        if (code == CANCEL) {
            press_dialog_button(391);
            return cancel(e);
        }
        if (code == OK) {
            press_dialog_button(180);
            put_background_back();
            // The background goes back first; the result of rewrite_settings is the dialog's
            // result.
            return rewrite_settings(e.v);
        }
        // An arrow on the first or last page is blank and its click does nothing; the next test
        // then rejects PREVIOUS and NEXT, since they lie below YES.
        if ((code == PREVIOUS && e.page > 1) || (code == NEXT && e.page < SETTINGS_PAGES))
            turn_page(e, code);
        else if (code >= YES && code <= NEXT_POINTER)
            click_control(e, code);
    }
}
