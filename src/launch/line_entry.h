// The line entry box: a one-line text field in the stretched standard box,
// with OK and Cancel, used for the Run command and the list export.
#pragma once

#include <cstddef>
#include <string>

// Characters the field shows; a longer text shows its last ones.
constexpr size_t LINE_FIELD_CELLS = 36;
// The longest command line the Run box takes.
constexpr size_t COMMAND_LINE_MAX = 4000;

// One typed key: upper-cased; Backspace (8) takes the last character back;
// a blank, "+" to "`", "!" to ")" and "{" to "~" are appended while the text
// is shorter than `limit`; every other key adds nothing.
void command_line_key(std::string& text, int key, size_t limit = LINE_FIELD_CELLS);

// The title of a box: a piece of the main picture and where it goes.
struct BoxTitle {
    int source_x, source_y, width, height, x, y;
};
constexpr BoxTitle RUN_TITLE{180, 221, 87, 11, 300, 238};

// Saves the area under the box and draws it with the title and the text,
// then takes keys and clicks until OK or Enter (true) or Cancel, Esc or the
// right button (false). The cursor is gone from the field when it returns,
// and the mouse buttons are up; the box stays on the screen.
bool line_entry_box(const BoxTitle& title, std::string& text, size_t limit);
// Puts back the area under the box.
void close_line_entry_box();
