// The screen's pieces, shared by the program and the picture generator: the
// places of the main screen's areas and text, the gadget codes of its
// buttons, and the rectangles of the two 640x480 pictures the program takes
// its looks from, named after what they show.
#pragma once

#include <cstdint>

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    constexpr int right() const { return x + w - 1; }
    constexpr int bottom() const { return y + h - 1; }
};

// ---------------------------------------------------------------------------
// The main screen

// The status line: the strip its messages clear, where they start, where
// long commands say how to stop them, and the "Reading..." corner.
constexpr Rect STATUS_LINE{18, 1, 575, 15};
constexpr int STATUS_TEXT_X = 23, STATUS_TEXT_Y = 3;
constexpr int ESC_HINT_X = 420;
constexpr Rect READING_CORNER{513, 1, 80, 15};
// The bar of the close box, the status line and the about button: a click
// there first takes the pointer off the screen.
constexpr int TOP_BAR_HEIGHT = 17;

// Per panel side (index 1 left, 2 right; 0 unused).
constexpr Rect PANEL_AREA[3] = {{}, {2, 49, 292, 306}, {337, 49, 292, 306}};
constexpr int ROW_TEXT_X[3] = {0, 4, 339};      // the rows' text
constexpr int ROW_CLEAR_X[3] = {0, 3, 338};     // the fill under the last row
constexpr int ROWS_TOP = 52;                    // first row's top; rows are 12 apart
constexpr int ROW_PITCH = 12;
constexpr int ROWS_BOTTOM = 353;                // one past the last row's fill
constexpr Rect TITLE_BAR[3] = {{}, {0, 17, 264, 20}, {335, 17, 264, 20}};
constexpr int HEADER_TEXT_X[3] = {0, 9, 343};   // the header line over the title look
constexpr int HEADER_TEXT_Y = 21;
constexpr Rect SCROLL_TRACK[3] = {{}, {296, 49, 7, 294}, {631, 49, 7, 294}};
constexpr int THUMB_MIN_HEIGHT = 10;
// The information areas under the panels: file and directory counts and
// bytes (totals), and the same of the selection (summary).
constexpr Rect TOTALS_AREA[3] = {{}, {50, 357, 110, 24}, {384, 357, 110, 24}};
constexpr Rect SUMMARY_AREA[3] = {{}, {204, 357, 99, 24}, {538, 357, 99, 24}};
constexpr Rect SUMMARY_CLEAR[3] = {{}, {204, 357, 99, 24}, {537, 356, 102, 26}};
constexpr int TOTALS_TEXT_X[3] = {0, 53, 388};
constexpr int SUMMARY_TEXT_X[3] = {0, 207, 542};
constexpr int INFO_COUNTS_Y = 357, INFO_BYTES_Y = 370;

// The box under the pointer's row: which view row a pointer y falls on.
constexpr int view_row_at(int y) { return (y - ROWS_TOP) / ROW_PITCH; }
constexpr int view_row_y(int row) { return ROWS_TOP + ROW_PITCH * row; }

// The dialogs drawn over the main screen.
constexpr Rect ABOUT_PLACE{196, 142, 248, 180};
constexpr Rect KEY_HELP_PLACE{215, 146, 210, 119};
constexpr Rect STANDARD_BOX_PLACE{210, 125, 220, 69};   // pattern, search, name entry ...
constexpr Rect BOX_OK_BUTTON{217, 132, 69, 25};
constexpr Rect BOX_CANCEL_BUTTON{217, 161, 69, 25};
constexpr Rect BOX_FIELD{300, 168, 115, 13};            // colour 0; text at BOX_TEXT
constexpr int BOX_TEXT_X = 303, BOX_TEXT_Y = 169;
constexpr int BOX_FIELD_CELLS = 13;
constexpr Rect BOX_CURSOR_BAR{303, 177, 7, 4};          // long-name cursor under column 0
constexpr Rect BOX_LEFT_MORE{300, 159, 35, 5};          // name entry's scroll indicators
constexpr Rect BOX_RIGHT_MORE{380, 159, 35, 5};
constexpr Rect BOX_TITLE_PLACE{317, 144, 79, 15};       // the pattern dialog's title
// The line entry box (run a program, list export): the standard box
// stretched to 400 columns, its field and where the field's text starts.
constexpr Rect LINE_BOX_PLACE{120, 220, 400, 69};
constexpr Rect LINE_BOX_FIELD{212, 264, 293, 12};

// The main screen's gadget codes (0 when the pointer is over none).
enum MainGadget : int32_t {
    GADGET_NONE = 0,
    GADGET_ROOT = 1, GADGET_COMPARE = 2, GADGET_RELABEL = 3, GADGET_OPTIONS = 4, GADGET_EXIT = 5,
    GADGET_READ = 6, GADGET_VIEW = 7, GADGET_PLAY = 8, GADGET_TEXT_EDIT = 9, GADGET_HEX_EDIT = 10,
    GADGET_COPY = 11, GADGET_RENAME = 12, GADGET_DELETE = 13, GADGET_MOVE = 14, GADGET_MAKE_DIR = 15,
    GADGET_ATTRIBUTES = 16, GADGET_SEARCH = 17, GADGET_LIST = 18, GADGET_EXTRACT = 19, GADGET_PACK = 20,
    GADGET_DIR_SIZE = 21, GADGET_DRIVE_INFO = 22, GADGET_RUN = 23, GADGET_SHELL = 24, GADGET_FORMAT = 25,
    GADGET_DRIVES = 26,
    GADGET_EXCHANGE = 27,
    GADGET_SELECT_ALL = 28,
    GADGET_DESELECT_ALL = 29,
    GADGET_REREAD_LEFT = 30,
    GADGET_CLOSE = 32,
    GADGET_FIRST_PAGE_LEFT = 33,
    GADGET_LAST_PAGE_LEFT = 34,
    GADGET_TITLE_LEFT = 35,
    GADGET_TITLE_RIGHT = 36,
    GADGET_REREAD_RIGHT = 37,
    GADGET_FIRST_PAGE_RIGHT = 39,
    GADGET_LAST_PAGE_RIGHT = 40,
    GADGET_ROWS_LEFT = 41,
    GADGET_ROWS_RIGHT = 42,
    GADGET_TRACK_LEFT = 43,
    GADGET_TRACK_RIGHT = 44,
    GADGET_INVERT = 45,
    GADGET_PATTERN = 46,
    GADGET_COPY_TO_RIGHT = 47,
    GADGET_COPY_TO_LEFT = 48,
    GADGET_ABOUT = 49,
    GADGET_COPY_AS = 50,
};

namespace main_pic {

// Main screen looks (the picture shown whole).
constexpr Rect CLOSE_BOX{0, 0, 17, 17};
constexpr Rect STATUS_STRIP = STATUS_LINE;
constexpr Rect ABOUT_BUTTON{594, 0, 46, 17};
constexpr Rect LEFT_TITLE = TITLE_BAR[1];
constexpr Rect REREAD_LEFT{264, 17, 41, 20};
constexpr Rect RIGHT_TITLE = TITLE_BAR[2];
constexpr Rect REREAD_RIGHT{599, 17, 41, 20};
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
constexpr Rect LEFT_PANEL = PANEL_AREA[1];
constexpr Rect RIGHT_PANEL = PANEL_AREA[2];
constexpr Rect LEFT_TRACK = SCROLL_TRACK[1];
constexpr Rect RIGHT_TRACK = SCROLL_TRACK[2];
constexpr Rect LEFT_TOTALS = TOTALS_AREA[1];
constexpr Rect LEFT_SUMMARY = SUMMARY_AREA[1];
constexpr Rect RIGHT_TOTALS = TOTALS_AREA[2];
constexpr Rect RIGHT_SUMMARY_CLEAR = SUMMARY_CLEAR[2];
constexpr int GRID_X[5] = {0, 128, 256, 384, 512};
constexpr int GRID_Y[5] = {384, 403, 422, 441, 460};
// The button of the grid under the panels at column col, row row (0..4).
constexpr Rect grid_button(int col, int row) { return {GRID_X[col], GRID_Y[row], col == 4 ? 128 : 127, 18}; }
constexpr Rect COPY_PART{256, 384, 101, 18};
constexpr Rect COPY_AS_PART{358, 384, 25, 18};
// Hit areas wider than their looks: the copy-as gadget takes the slot's last
// column too, and the right title bar's gadget starts one column in.
constexpr Rect COPY_AS_GADGET{358, 384, 26, 18};
constexpr Rect RIGHT_TITLE_GADGET{336, 17, 264, 20};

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
constexpr Rect THUMB_TOP{144, 58, 7, 5};
constexpr Rect THUMB_BOTTOM{144, 64, 7, 5};
constexpr Rect GRID_OVERLAY_127{7, 96, 127, 18};
constexpr Rect GRID_OVERLAY_128{7, 116, 128, 18};
constexpr Rect UP_ARROW_PRESSED{140, 97, 23, 17};
constexpr Rect DOWN_ARROW_PRESSED{140, 116, 23, 17};
constexpr Rect LEFT_INDICATOR{164, 101, 35, 5};
constexpr Rect RIGHT_INDICATOR{164, 107, 35, 5};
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
constexpr Rect READER_FIRST{55, 361, 47, 17};
constexpr Rect READER_LAST{103, 361, 47, 17};
constexpr Rect READER_FIRST_PRESSED{206, 361, 47, 17};
constexpr Rect READER_LAST_PRESSED{254, 361, 47, 17};

constexpr Rect ATTRIBUTES_DIALOG{338, 50, 220, 101};
constexpr Rect DELETE_CONFIRM{559, 77, 69, 25};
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
constexpr int POINTER_X0 = 339, POINTER_Y = 284, POINTER_STEP = 18, POINTER_SIZE = 17;
constexpr int POINTER_SHAPES = 14;
constexpr Rect FORMAT_DOWN_ARROW{420, 328, 23, 17};
constexpr Rect DRIVE_PRESSED{596, 295, 30, 57};

}  // namespace main_pic

namespace box_pic {

constexpr Rect FORMAT_DIALOG{0, 0, 220, 165};
constexpr Rect START_PRESSED{222, 0, 75, 25};
constexpr Rect TITLE_PACK{298, 0, 89, 32};
constexpr Rect ABOUT_BOX{392, 0, 248, 180};
constexpr Rect COPY_SLOT_COPY_PRESSED{261, 33, 127, 18};
constexpr Rect COPY_SLOT_AS_PRESSED{261, 53, 127, 18};
constexpr Rect BUTTON_OVERLAY_69{223, 72, 69, 25};
constexpr Rect ITEM_MARKER{223, 98, 43, 17};
constexpr Rect DELETE_QUESTION{286, 98, 104, 40};
constexpr Rect PRESET_MARKER{223, 116, 39, 13};
constexpr Rect COMPARE_PRESSED{293, 139, 97, 18};
constexpr Rect PRESETS_DIALOG{0, 166, 183, 175};
constexpr Rect OPTIONS_MENU{184, 166, 161, 91};
constexpr Rect SETTINGS_DIALOG{346, 181, 294, 184};
constexpr Rect KEY_HELP_UPPER{417, 212, 210, 92};
constexpr Rect COMPARE_DIALOG{230, 258, 115, 129};
constexpr Rect DRIVE_DIALOG{0, 342, 169, 129};
constexpr Rect NUMBER_CONTROL{466, 368, 88, 17};
constexpr Rect YES_NO_CONTROL{348, 369, 57, 15};
constexpr Rect SHAPE_CONTROL{409, 369, 54, 16};
constexpr Rect CHARACTER_CONTROL{558, 369, 48, 15};
constexpr Rect SMALL_BUTTON{428, 370, 34, 13};
constexpr Rect SMALL_BUTTON_TOO{571, 370, 34, 13};
constexpr Rect MARKER_26{349, 385, 26, 13};
constexpr Rect SMALL_PRESSED{428, 386, 34, 13};
constexpr Rect KEY_HELP_LOWER{417, 400, 210, 27};

}  // namespace box_pic
