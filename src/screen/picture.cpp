/*
 * Loads PCX pictures into caller buffers, places pieces of 640-wide pictures on the screen, and
 * writes a screenshot. For a screenshot, the frame is copied into work_buffer and encoded with the
 * header of qmdata2.dat and the given palette. The result is written to c:\qm.pcx through the DOS
 * layer.
 */
#include "screen/picture.h"

#include <cstring>
#include <span>
#include <vector>

#include "screen/modal.h"
#include "dos/dos.h"
#include "platform/platform.h"
#include "screen/pcx.h"
#include "screen/screen.h"
#include "screen/text.h"

uint8_t* MainPicture = nullptr;
uint8_t* BoxPicture = nullptr;
uint8_t Palette[768];

void put_piece(const uint8_t* picture, const Rect& piece, int x, int y)
{
    put_block(picture + piece.y * SCREEN_W + piece.x, x, y, piece.w, piece.h, SCREEN_W);
}

void put_piece_sprite(const uint8_t* picture, const Rect& piece, int x, int y)
{
    put_sprite(picture + piece.y * SCREEN_W + piece.x, x, y, piece.w, piece.h);
}

static int picture_pixels(int kind)
{
    // PICTURE_320 decodes 320*200 = 64000 pixels; every other kind decodes a full 640x480 screen,
    // so the destination must hold that many bytes.
    return kind == PICTURE_320 ? 320 * 200 : SCREEN_BYTES;
}

int load_picture(uint8_t* destination, uint8_t* palette, const std::string& path, int kind)
{
    std::vector<uint8_t> file;
    if (plat_read_file(path, file) != 0)
        return -1;
    pcx_decode(file, std::span<uint8_t>(destination, picture_pixels(kind)), palette);
    return 0;
}

// The display shows six bits per component, as the DAC did.
void set_palette(const uint8_t* palette)
{
    plat_set_palette(palette);
}

void save_screenshot(const uint8_t* palette)
{
    get_block(work_buffer, 0, 0, SCREEN_W, SCREEN_H);
    std::vector<uint8_t> box;
    if (plat_read_file(program_dir + "qmdata2.dat", box) != 0) {
        status_show("Can't open QMDATA2 file.");
        return;
    }
    uint8_t header[128] = {};
    // A qmdata2.dat shorter than 128 bytes leaves the rest of the header zero.
    std::memcpy(header, box.data(), box.size() < 128 ? box.size() : 128);
    std::vector<uint8_t> data = pcx_encode(work_buffer, SCREEN_W, SCREEN_H, header, palette);
    int handle = -1;
    if (dos_create("c:\\qm.pcx", handle) != DOS_OK) {
        status_show("Can't open C:QM.PCX file for writing.");
        return;
    }
    uint64_t done = 0;
    dos_write(handle, data.data(), data.size(), done);
    dos_close(handle);
}
