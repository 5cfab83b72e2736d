// The three pictures of the program, each drawn by its own routine.
#pragma once

#include "pictures/canvas.h"

// qmdata1.dat: the main screen with its looks, pressed looks, small dialogs,
// labels, the font and the pointer shapes.
Canvas draw_main_picture();
// qmdata2.dat: the larger dialogs, the about box and the key help.
Canvas draw_box_picture();
// qmdata3.dat: the screen blanker's 320x200 picture.
Canvas draw_blanker_picture();

// Shared looks, drawn identically wherever they appear.
void draw_title_look(Canvas& c, int x, int y, bool active);
void draw_copy_slot(Canvas& c, int x, int y, Look copy, Look copy_as);
void draw_small_button(Canvas& c, Rect r, Look look);
// A dialog's 69x25 button.
void draw_dialog_button(Canvas& c, int x, int y, std::string_view caption);
// A line of art: '.' leaves the pixel, any other character maps through `colours`
// (pairs of character and colour index).
void draw_art(Canvas& c, int x, int y, std::initializer_list<const char*> rows,
              std::initializer_list<std::pair<char, uint8_t>> colours);
