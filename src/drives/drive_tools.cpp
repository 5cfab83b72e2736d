// The relabel and format dialogs. Both hand the work to programs named in
// the configuration; afterwards the label is read back from the drive map
// those programs keep it in.
#include "drives/drive_tools.h"

#include <cstring>
#include <vector>

#include "config/config.h"
#include "config/settings.h"
#include "dos/dos.h"
#include "dos/drive_file.h"
#include "dos/drive_table.h"
#include "drives/commands.h"
#include "launch/open.h"
#include "launch/programs.h"
#include "panels/panel.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// Longest label that label_entry_key builds; an 11 character text takes no more keys.
constexpr int LABEL_MAX = 11;
// The glyph drawn after the text as the field's cursor.
constexpr int CURSOR_CHAR = 128;

// The field (x, y) width x 13 in colour 0, the text and its cursor at (tx, ty).
void draw_label_field(int x, int y, int width, int tx, int ty, const std::string& text)
{
    hide_pointer();
    // The whole field is cleared first, so a shorter text leaves no old characters behind.
    fill_rect(x, y, width, 13, 0);
    const std::string shown = text + char(CURSOR_CHAR);
    draw_text(tx, ty, shown.c_str(), INK, 0);
}

void draw_relabel_field(const std::string& text)
{
    draw_label_field(300, 168, 115, 303, 169, text);
}

void draw_format_field(const std::string& text)
{
    draw_label_field(262, 247, 116, 264, 248, text);
}

// A key of the dialog's keyboard: extended keys (0 and a scan code) are
// read whole and give 0.
int read_dialog_key()
{
    // An extended key arrives as 0 and then its scan code. Both are read so the scan code is never
    // taken for a typed character.
    int c = read_char();
    if (c == 0) {
        read_char();
        return 0;
    }
    return c;
}

bool left_click_on(int code, int wanted)
{
    return mouse_buttons == 1 && code == wanted;
}

// ---------------------------------------------------------------------------
// Relabel

const Gadget RELABEL_GADGETS[] = {
    {1, 217, 132, 69, 25}, {2, 217, 161, 69, 25}, {GADGET_END, 0, 0, 0, 0}};

enum class Outcome { CANCEL, CONFIRM };

// Escape or buttons state 2 cancels; Enter or a left click on gadget 1 confirms. The caller draws
// gadget 1 pressed, while gadget 2 is drawn pressed here. Any other key edits the text, and the
// field is redrawn.
Outcome relabel_loop(std::string& text)
{
    for (;;) {
        if (key_waiting()) {
            const int key = read_dialog_key();
            if (key == 27)
                return Outcome::CANCEL;
            if (key == 13)
                return Outcome::CONFIRM;
            label_entry_key(text, key);
            draw_relabel_field(text);
        }
        pointer_pass();
        if (plat_close_requested())
            return Outcome::CANCEL;
        const int code = hit_test(RELABEL_GADGETS, mouse_x, mouse_y);
        if (left_click_on(code, 1))
            return Outcome::CONFIRM;
        if (left_click_on(code, 2)) {
            hide_pointer();
            put_sprite(main_at(559, 239), 217, 161, 69, 25);
            wait_release();
            return Outcome::CANCEL;
        }
        if (mouse_buttons == 2)
            return Outcome::CANCEL;
    }
}

// Creates a scratch file at the drive's root to see that the medium takes
// writes. A file of the user's that has the test name is never touched: the
// next free name is tried instead.
bool medium_writable(char letter)
{
    // Tries each name in turn with a create that fails on an existing name. A failure of any other
    // kind, or all four names taken, reports the medium as not writable. The created file is
    // closed and removed at once.
    const char* const names[] = {"VIZAR.TMP", "VIZAR.TM1", "VIZAR.TM2", "VIZAR.TM3"};
    for (const char* name : names) {
        const std::string path = std::string(1, letter) + ":\\" + name;
        int handle = -1;
        const int e = dos_create_new(path, handle);
        if (e == DOS_FILE_EXISTS)
            continue;
        if (e != DOS_OK)
            return false;
        dos_close(handle);
        dos_discard(path);
        return true;
    }
    return false;
}

// Runs the label program; the message to show ("" for none yet).
const char* run_relabel(char letter, const std::string& text, bool& ran)
{
    // ran is set only once the program has started; each check before that returns its own
    // message.
    ran = false;
    if (change_drive(letter) != 0)
        return "Drive not ready!";
    if (!medium_writable(letter))
        return "Read-only media!";
    // The argument is the letter, a colon and the label, for example D:WORK. The text <NOT READY>
    // is sent without its brackets.
    const std::string argument =
        std::string(1, letter) + ":" + (text == "<NOT READY>" ? std::string("NOT READY") : text);
    if (!program_found(settings.RELABEL))
        return "Can't run specified RELABEL command. Edit options.";
    // The drive map is written out before the program runs, for the program to read and update.
    dos_export_drive_map(config_file_path(""));
    if (run_tool(settings.RELABEL, {settings.RELABEL, argument}) == -1)
        return "Can't run specified RELABEL command. Edit options.";
    ran = true;
    return "";
}

std::string without_trailing_blanks(std::string text)
{
    // Labels are compared without trailing blanks, so a padded label read back equals the typed
    // one.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// ---------------------------------------------------------------------------
// Format

const Gadget FORMAT_GADGETS[] = {
    {1, 230, 165, 23, 17}, {2, 230, 199, 23, 17}, {3, 282, 150, 12, 12},
    {4, 282, 168, 12, 12}, {5, 282, 186, 12, 12}, {6, 282, 204, 12, 12},
    {7, 217, 271, 69, 25}, {8, 348, 271, 75, 25}, {GADGET_END, 0, 0, 0, 0}};

// The y of each flag's box, in the order of FormatState::flags and of the switches in
// format_command_line; gadgets 3 to 6 sit on the same rows.
constexpr int FLAG_Y[4] = {150, 168, 186, 204};

void draw_check_mark(int flag)
{
    hide_pointer();
    // An attrib_check_shape of 2 picks the other mark picture.
    put_block(settings.attrib_check_shape == 2 ? main_at(429, 95) : main_at(429, 78), 282,
              FLAG_Y[flag], 12, 12, SCREEN_W);
}

void draw_format_drive(int index)
{
    hide_pointer();
    // Draws the selected drive as its letter and a colon, such as A:.
    const char text[3] = {drive_table.letters[index], ':', 0};
    draw_text(234, 184, text, INK, PAPER);
}

// flags hold 0 or 1 for quick, system, unconditional and check bad clusters; index is the selected
// drive's place in drive_table.
struct FormatState {
    int flags[4] = {};
    int index = 0;
    std::string label;
};

// Steps the drive selection by one; the arrow shows pressed meanwhile.
void step_drive(FormatState& f, bool next)
{
    // The caller keeps index within the table. The arrow is shown pressed, the drive is redrawn at
    // once, and the arrow is restored when the button is up.
    const int y = next ? 163 : 199;
    hide_pointer();
    put_block(main_at(140, next ? 97 : 116), 230, y, 23, 17, SCREEN_W);
    f.index += next ? 1 : -1;
    draw_format_drive(f.index);
    wait_release();
    hide_pointer();
    put_block(box_at(20, next ? 25 : 61), 230, y, 23, 17, SCREEN_W);
}

void flip_flag(FormatState& f, int flag)
{
    // The mark is drawn before the flip and cleared after it when the flag ends at 0. So a flag
    // going from 0 to 1 keeps the mark, and one going from 1 to 0 loses it.
    draw_check_mark(flag);
    f.flags[flag] ^= 1;
    if (f.flags[flag] == 0) {
        hide_pointer();
        fill_rect(282, FLAG_Y[flag], 12, 12, 0);
    }
    wait_release();
}

Outcome format_loop(FormatState& f)
{
    for (;;) {
        if (key_waiting()) {
            const int key = read_dialog_key();
            if (key == 27)
                return Outcome::CANCEL;
            // Enter neither confirms nor edits; only a left click on gadget 8 confirms.
            if (key != 13) {
                label_entry_key(f.label, key);
                draw_format_field(f.label);
            }
        }
        pointer_pass();
        if (plat_close_requested())
            return Outcome::CANCEL;
        const int code = hit_test(FORMAT_GADGETS, mouse_x, mouse_y);
        // Buttons state 2, or a left click on gadget 7, cancels with gadget 7 drawn pressed.
        if (mouse_buttons == 2 || left_click_on(code, 7)) {
            hide_pointer();
            put_sprite(main_at(559, 239), 217, 271, 69, 25);
            wait_release();
            return Outcome::CANCEL;
        }
        if (mouse_buttons != 1)
            continue;
        // Gadget 1 steps to the next drive while one follows, gadget 2 steps back while index is
        // above 0, and gadgets 3 to 6 flip the flags.
        if (code == 1 && f.index + 1 < drive_table.count)
            step_drive(f, true);
        else if (code == 2 && f.index > 0)
            step_drive(f, false);
        else if (code >= 3 && code <= 6)
            flip_flag(f, code - 3);
        else if (code == 8) {
            hide_pointer();
            // Gadget 8 shows pressed until the button is up and is put back before confirming.
            put_block(box_at(222, 0), 348, 271, 75, 25, SCREEN_W);
            wait_release();
            hide_pointer();
            put_block(box_at(138, 133), 348, 271, 75, 25, SCREEN_W);
            return Outcome::CONFIRM;
        }
    }
}

void run_format(const FormatState& f)
{
    const char letter = drive_table.letters[f.index];
    // The display goes to mode 0x03 for the program's console output; restore_screen brings the
    // picture back afterwards.
    plat_set_mode(0x03);
    plat_console_write("Press <CTRL>+<BREAK> to abort!\n\n");
    // As with relabel, the drive map is written before the program runs and its label is read back
    // after it.
    dos_export_drive_map(config_file_path(""));
    run_tool_command_line(format_command_line(settings.FORMAT, letter, f.flags, f.label));
    restore_screen();
    // The format program may have emptied a folder a panel shows and kept a
    // new label in the drive map.
    dos_reload_drive_label(config_file_path(""), letter);
    // Both panels are reloaded, since either may show the formatted drive.
    reload_active_panel();
    reload_other_panel();
}

}  // namespace

void label_entry_key(std::string& text, int key)
{
    // Backspace removes the last character, or does nothing on an empty text.
    if (key == 8) {
        if (!text.empty())
            text.pop_back();
        return;
    }
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    // Besides the listed signs, 47 to 58 spans '/', the digits and ':', and 64 to 91 spans '@', A
    // to Z and '['. Lower case was upper-cased above, so typing data gives DATA.
    const bool accepted = key == ' ' || key == '!' || key == '-' || key == '_' || key == '#' ||
                          key == 164 || key == '%' || key == '{' || key == '}' || key == '~' ||
                          key == CURSOR_CHAR || (key >= 47 && key <= 58) || (key >= 64 && key <= 91);
    // A twelfth character is dropped.
    if (accepted && text.size() < LABEL_MAX)
        text += char(key);
}

std::string format_command_line(const std::string& program, char letter, const int flags[4],
                                const std::string& label)
{
    // For example FORMAT, drive A, flags 1 0 0 1 and the label MY DISK give FORMAT A: /q /c "/v:MY
    // DISK".
    std::string line = program + " " + letter + ":";
    const char* const switches[4] = {" /q", " /s", " /u", " /c"};
    for (int i = 0; i < 4; i++)
        if (flags[i])
            line += switches[i];
    if (!label.empty()) {
        // A label with blanks stays one word for the interpreter.
        if (label.find(' ') != std::string::npos)
            line += " \"/v:" + label + "\"";
        else
            line += " /v:" + label;
    }
    return line;
}

void relabel_dialog()
{
    hide_pointer();
    // The dialog's background goes to work_buffer and is put back after the loop, as is the strip
    // at (0, 422).
    get_block(work_buffer, 210, 125, 220, 69);
    put_sprite(main_at(7, 96), 0, 422, 127, 18);
    pointer_pass();
    hide_pointer();
    put_block(main_at(338, 213), 210, 125, 220, 69, SCREEN_W);
    put_block(main_at(5, 193), 300, 144, 112, 12, SCREEN_W);

    // The drive is the first character of the active panel's path, or the current drive when the
    // path is empty.
    const char letter = active().path.empty() ? current_drive() : active().path[0];
    read_volume_label(letter);
    // The field shows the label without volume_label's first character; the comparison below skips
    // that character as well.
    std::string text = volume_label.text + 1;
    draw_relabel_field(text);

    const Outcome outcome = relabel_loop(text);
    const char* message = "";
    bool ran = false;
    if (outcome == Outcome::CONFIRM) {
        hide_pointer();
        put_sprite(main_at(559, 239), 217, 132, 69, 25);
        message = run_relabel(letter, text, ran);
        wait_release();
    }
    hide_pointer();
    put_block(work_buffer, 210, 125, 220, 69, 220);
    put_block(main_at(0, 422), 0, 422, 127, 18, SCREEN_W);
    // A cancel or an empty text ends here with no message shown.
    if (outcome == Outcome::CANCEL || text.empty())
        return;

    // The label program keeps the label in the drive map; this run takes it
    // from there.
    if (ran)
        dos_reload_drive_label(config_file_path(""), letter);
    read_volume_label(letter);
    status_clear();
    if (ran && without_trailing_blanks(volume_label.text + 1) != without_trailing_blanks(text))
        message = "Volume label not changed! Write protected?";
    if (message[0] != 0)
        status_show(message);
    status_timer = 0;
}

void format_dialog()
{
    FormatState f;
    f.flags[0] = settings.quick;
    f.flags[1] = settings.system;
    f.flags[2] = settings.unconditional;
    f.flags[3] = settings.check_bad_clusters;
    // Settings become 0 or 1, so that the ^ 1 in flip_flag switches between exactly those two
    // values.
    for (int& flag : f.flags)
        flag = flag != 0 ? 1 : 0;

    // Cancelling repaints the whole screen from work_buffer; a confirmed format ends with
    // restore_screen in run_format.
    save_screen();
    put_sprite(main_at(7, 116), 512, 460, 128, 18);
    put_block(box_at(0, 0), 210, 138, 220, 165, SCREEN_W);
    wait_release();
    for (int i = 0; i < 4; i++)
        if (f.flags[i])
            draw_check_mark(i);
    draw_format_field(f.label);
    // The dialog starts at the table's first drive with an empty label.
    draw_format_drive(0);

    if (format_loop(f) == Outcome::CONFIRM)
        run_format(f);
    else {
        hide_pointer();
        put_block(work_buffer, 0, 0, SCREEN_W, SCREEN_H, SCREEN_W);
    }
}
