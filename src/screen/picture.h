// The picture files, the palette in force and the screenshot.
#pragma once

#include <cstdint>
#include <string>

#include "screen/layout.h"

extern uint8_t* MainPicture;            // qmdata1.dat, 640x480
extern uint8_t* BoxPicture;             // qmdata2.dat, 640x480
extern uint8_t Palette[768];            // 8-bit red, green, blue

// The point (x, y) of a 640-wide picture, as a source for put_block/put_sprite.
inline const uint8_t* main_at(int x, int y) { return MainPicture + y * 640 + x; }
inline const uint8_t* box_at(int x, int y) { return BoxPicture + y * 640 + x; }

// A piece of a 640-wide picture put at (x, y) of the screen: every pixel,
// or (as a sprite) all but those of colour 0.
void put_piece(const uint8_t* picture, const Rect& piece, int x, int y);
void put_piece_sprite(const uint8_t* picture, const Rect& piece, int x, int y);
// The main picture's own look of a place of the main screen put back.
inline void restore_main(const Rect& place) { put_piece(MainPicture, place, place.x, place.y); }

constexpr int PICTURE_640 = 1;          // load_picture kinds 1 and 2: 640x480
constexpr int PICTURE_320 = 3;          // the blanker picture: 320x200

// 0 on success, -1 when the file cannot be opened. A short file yields what it holds.
int load_picture(uint8_t* destination, uint8_t* palette, const std::string& path, int kind);
void set_palette(const uint8_t* palette);
void save_screenshot(const uint8_t* palette);
