// Where the program takes each piece from: the rectangles of the two
// 640x480 pictures, named after what they show.
#pragma once

#include "pictures/canvas.h"

namespace main_pic {

// Main screen looks (the picture shown whole).
constexpr Rect CLOSE_BOX{0, 0, 17, 17};
// The strip fills the gap between CLOSE_BOX, which ends at x 17, and ABOUT_BUTTON, which starts at
// x 594: 18 + 575 = 593.
constexpr Rect STATUS_STRIP{18, 1, 575, 15};
constexpr Rect ABOUT_BUTTON{594, 0, 46, 17};
constexpr Rect LEFT_TITLE{0, 17, 264, 20};
constexpr Rect REREAD_LEFT{264, 17, 41, 20};
constexpr Rect RIGHT_TITLE{335, 17, 264, 20};
constexpr Rect REREAD_RIGHT{599, 17, 41, 20};
// The page buttons sit just above and below each track: the track covers rows 49..342, and these
// cover 37..46 and 345..354.
constexpr Rect FIRST_PAGE_LEFT{294, 37, 11, 10};
constexpr Rect FIRST_PAGE_RIGHT{629, 37, 11, 10};
constexpr Rect LAST_PAGE_LEFT{294, 345, 11, 10};
constexpr Rect LAST_PAGE_RIGHT{629, 345, 11, 10};
constexpr Rect SELECT_ALL{305, 37, 30, 20};
constexpr Rect DESELECT_ALL{305, 57, 30, 20};
constexpr Rect INVERT_SELECTION{305, 77, 30, 20};
constexpr Rect SELECT_PATTERN{305, 97, 30, 20};
constexpr Rect COPY_LEFT_TO_RIGHT{305, 144, 30, 23};
constexpr Rect EXCHANGE_ARROW{305, 167, 30, 77};
constexpr Rect COPY_RIGHT_TO_LEFT{305, 244, 30, 23};
constexpr Rect DRIVE_BUTTON{305, 326, 30, 57};
constexpr Rect LEFT_PANEL{2, 49, 292, 306};
constexpr Rect RIGHT_PANEL{337, 49, 292, 306};
constexpr Rect LEFT_TRACK{296, 49, 7, 294};
constexpr Rect RIGHT_TRACK{631, 49, 7, 294};
constexpr Rect LEFT_TOTALS{50, 357, 110, 24};
constexpr Rect LEFT_SUMMARY{204, 357, 99, 24};
constexpr Rect RIGHT_TOTALS{384, 357, 110, 24};
constexpr Rect RIGHT_SUMMARY_CLEAR{537, 356, 102, 26};
// Five columns 128 pixels apart and five rows 19 apart cover the lower strip from y 384 down to
// row 478.
constexpr int GRID_X[5] = {0, 128, 256, 384, 512};
constexpr int GRID_Y[5] = {384, 403, 422, 441, 460};
// COPY_PART and COPY_AS_PART share the cell at GRID_X[2], GRID_Y[0]; together they span x
// 256..382, the 127 pixels of the box picture's copy-slot pieces.
constexpr Rect COPY_PART{256, 384, 101, 18};
constexpr Rect COPY_AS_PART{358, 384, 25, 18};

// Pressed looks and other pieces, hidden under the start-up fills.
constexpr Rect CLOSE_PRESSED{6, 56, 17, 17};
constexpr Rect ABOUT_PRESSED{6, 77, 46, 17};
constexpr Rect REREAD_PRESSED{25, 55, 41, 20};
constexpr Rect COPY_L2R_PRESSED{166, 51, 30, 23};
constexpr Rect COPY_R2L_PRESSED{166, 76, 30, 23};
constexpr Rect SELECT_ALL_PRESSED{200, 51, 30, 20};
constexpr Rect DESELECT_PRESSED{200, 71, 30, 20};
constexpr Rect INVERT_PRESSED{200, 91, 30, 20};
constexpr Rect PATTERN_PRESSED{200, 111, 30, 20};
constexpr Rect EXCHANGE_PRESSED{231, 51, 30, 77};
constexpr Rect ARROW_TO_LEFT{262, 51, 30, 77};
constexpr Rect FIRST_PAGE_PRESSED{115, 58, 11, 10};
constexpr Rect LAST_PAGE_PRESSED{128, 58, 11, 10};
// The thumb pieces are 7 wide, the width of LEFT_TRACK and RIGHT_TRACK.
constexpr Rect THUMB_TOP{144, 58, 7, 5};
constexpr Rect THUMB_BOTTOM{144, 64, 7, 5};
// The overlays are 18 tall, one less than the grid's 19-pixel row pitch, and 127 or 128 wide
// against its 128-pixel columns.
constexpr Rect GRID_OVERLAY_127{7, 96, 127, 18};
constexpr Rect GRID_OVERLAY_128{7, 116, 128, 18};
constexpr Rect UP_ARROW_PRESSED{140, 97, 23, 17};
constexpr Rect DOWN_ARROW_PRESSED{140, 116, 23, 17};
constexpr Rect LEFT_INDICATOR{164, 101, 35, 5};
constexpr Rect RIGHT_INDICATOR{164, 107, 35, 5};
// Both title looks are 264x20, the size of LEFT_TITLE and RIGHT_TITLE.
constexpr Rect TITLE_ACTIVE{5, 138, 264, 20};
constexpr Rect TITLE_INACTIVE{5, 159, 264, 20};
constexpr Rect HEADER_STRIP{8, 4, 249, 12};  // inside a title look
constexpr Rect LABEL_COPY_AS_FILE{5, 180, 86, 12};
constexpr Rect TITLE_RELABEL{5, 193, 112, 12};
constexpr Rect LABEL_RENAME{95, 208, 50, 12};
constexpr Rect LABEL_DIRECTORY{192, 208, 84, 12};
constexpr Rect LABEL_PATTERN{99, 221, 79, 15};
constexpr Rect TITLE_RUN{180, 221, 87, 11};
constexpr Rect MESSAGE_NO_DISK{5, 235, 93, 12};
constexpr Rect TITLE_SEARCH{99, 236, 116, 28};
constexpr Rect TITLE_EXPORT{114, 236, 85, 10};
constexpr Rect MESSAGE_DRIVE_ERROR{5, 248, 92, 15};
constexpr Rect FONT_BLOCK{24, 266, 240, 84};
constexpr Rect READER_CORNER_TL{284, 305, 4, 4};
constexpr Rect READER_CORNER_TR{289, 305, 4, 4};
constexpr Rect READER_END_BL{284, 310, 4, 46};
constexpr Rect READER_END_BR{289, 310, 4, 46};
// The reader buttons, normal and pressed, are all 47x17 and sit in pairs one pixel apart: 55 then
// 103, 206 then 254.
constexpr Rect READER_FIRST{55, 361, 47, 17};
constexpr Rect READER_LAST{103, 361, 47, 17};
constexpr Rect READER_FIRST_PRESSED{206, 361, 47, 17};
constexpr Rect READER_LAST_PRESSED{254, 361, 47, 17};

// These pieces lie inside RIGHT_PANEL's rectangle (x 337..628, y 49..354): ATTRIBUTES_DIALOG
// starts at 338, 50, and DRIVE_PRESSED ends at 625, 351.
constexpr Rect ATTRIBUTES_DIALOG{338, 50, 220, 101};
constexpr Rect DELETE_CONFIRM{559, 77, 69, 25};
// The two check marks are 12x12, the size of the format dialog's check wells, and 17 rows apart.
constexpr Rect CHECK_MARK_1{429, 78, 12, 12};
constexpr Rect CHECK_MARK_2{429, 95, 12, 12};
constexpr Rect DELETE_CANCEL{559, 131, 69, 25};
constexpr Rect DRIVE_ERROR_BOX{338, 152, 220, 39};
constexpr Rect ALL_PRESSED{559, 158, 69, 25};
constexpr Rect READER_PAGE_UP{338, 194, 47, 17};
constexpr Rect READER_PAGE_DOWN{386, 194, 47, 17};
constexpr Rect READER_PAGE_UP_PRESSED{434, 194, 47, 17};
constexpr Rect READER_PAGE_DOWN_PRESSED{482, 194, 47, 17};
constexpr Rect READER_EXIT{559, 212, 69, 25};
constexpr Rect STANDARD_BOX{338, 213, 220, 69};
constexpr Rect BUTTON_OVERLAY_69{559, 239, 69, 25};
// With a step one larger than the size, pieces placed at POINTER_X0 + k * POINTER_STEP keep a
// one-pixel gap: 339, 357, 375 and so on.
constexpr int POINTER_X0 = 339, POINTER_Y = 284, POINTER_STEP = 18, POINTER_SIZE = 17;
// 23x17, like the arrow buttons in the box picture's dialogs.
constexpr Rect FORMAT_DOWN_ARROW{420, 328, 23, 17};
// The same 30x57 as DRIVE_BUTTON.
constexpr Rect DRIVE_PRESSED{596, 295, 30, 57};

}  // namespace main_pic

namespace box_pic {

// FORMAT_DIALOG sits at the origin, which box_picture.cpp's format_dialog relies on by placing its
// contents at literal picture coordinates.
constexpr Rect FORMAT_DIALOG{0, 0, 220, 165};
// 75x25, the size of the format dialog's Start button at 138, 133.
constexpr Rect START_PRESSED{222, 0, 75, 25};
constexpr Rect TITLE_PACK{298, 0, 89, 32};
constexpr Rect ABOUT_BOX{392, 0, 248, 180};
// Both are 127x18, the width of the copy cell from COPY_PART through COPY_AS_PART.
constexpr Rect COPY_SLOT_COPY_PRESSED{261, 33, 127, 18};
constexpr Rect COPY_SLOT_AS_PRESSED{261, 53, 127, 18};
// The same name and size as main_pic's BUTTON_OVERLAY_69 but in another place; the namespace says
// which picture it belongs to.
constexpr Rect BUTTON_OVERLAY_69{223, 72, 69, 25};
// 43x17, the size of the presets dialog's item buttons; PRESET_MARKER is 39x13 like its numbered
// buttons.
constexpr Rect ITEM_MARKER{223, 98, 43, 17};
constexpr Rect DELETE_QUESTION{286, 98, 104, 40};
constexpr Rect PRESET_MARKER{223, 116, 39, 13};
// 97x18, the size of the compare dialog's buttons.
constexpr Rect COMPARE_PRESSED{293, 139, 97, 18};
constexpr Rect PRESETS_DIALOG{0, 166, 183, 175};
constexpr Rect OPTIONS_MENU{184, 166, 161, 91};
constexpr Rect SETTINGS_DIALOG{346, 181, 294, 184};
// KEY_HELP_UPPER lies inside SETTINGS_DIALOG and inside its help field (x 355..630, y 209..308);
// KEY_HELP_LOWER holds the next 27 rows of the same 210-wide box, placed at y 400.
constexpr Rect KEY_HELP_UPPER{417, 212, 210, 92};
constexpr Rect COMPARE_DIALOG{230, 258, 115, 129};
constexpr Rect DRIVE_DIALOG{0, 342, 169, 129};
constexpr Rect NUMBER_CONTROL{466, 368, 88, 17};
constexpr Rect YES_NO_CONTROL{348, 369, 57, 15};
constexpr Rect SHAPE_CONTROL{409, 369, 54, 16};
constexpr Rect CHARACTER_CONTROL{558, 369, 48, 15};
// SMALL_BUTTON and SMALL_PRESSED share x 428 and the size 34x13, 16 rows apart; MARKER_26 is 26x13
// like the Yes and No buttons.
constexpr Rect SMALL_BUTTON{428, 370, 34, 13};
constexpr Rect SMALL_BUTTON_TOO{571, 370, 34, 13};
constexpr Rect MARKER_26{349, 385, 26, 13};
constexpr Rect SMALL_PRESSED{428, 386, 34, 13};
constexpr Rect KEY_HELP_LOWER{417, 400, 210, 27};

}  // namespace box_pic
