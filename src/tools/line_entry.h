// The one-line entry box (Run and the list export share its look): a wide
// box with OK and Cancel, a title from the main picture and a field of up to
// 36 characters typed in upper case.
//
// The list export is its only user in this folder. The Run box in launch/
// uses the same box; once that one is in the tree, the export takes it from
// there and this file goes (the names below are kept in their own namespace
// so the two never clash).
#pragma once

#include <string>

namespace tools_entry {

// A piece of the main picture drawn as the box's title.
struct LineEntryTitle {
    int src_x, src_y, width, height;    // in the main picture
    int x, y;                           // on the screen
};

constexpr size_t LINE_ENTRY_MAX = 36;

// One typed character applied to the field: upper-cased; backspace (8)
// removes the last character; while the text is shorter than 36 characters
// a blank and the characters 33..41, 43..96 and 123..126 are appended.
void command_line_key(std::string& text, int key);

// Saves the screen under the box, draws it with the title and an empty
// field, and runs it until OK, Enter, Cancel, Esc or the right button, then
// waits until the mouse buttons are released. The box stays on the screen.
// Returns 1 when accepted with a non-empty text (in `text`), 0 otherwise.
int line_entry_box(const LineEntryTitle& title, std::string& text);

// Puts back the screen the box covered.
void line_entry_box_close();

}  // namespace tools_entry
