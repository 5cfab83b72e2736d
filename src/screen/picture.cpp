#include "screen/picture.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "app/startup.h"
#include "platform/platform.h"
#include "screen/pcx.h"
#include "screen/screen.h"
#include "screen/text.h"

uint8_t* MainPicture = nullptr;
uint8_t* BoxPicture = nullptr;
uint8_t Palette[768];

static int picture_pixels(int kind)
{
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

// The screenshot's fixed place, c:\qm.pcx.
static std::string screenshot_host_path()
{
    for (const std::string& d : plat_options.drives)
        if (d.size() > 2 && (d[0] == 'C' || d[0] == 'c') && d[1] == '=')
            return d.substr(2, d.find(',') == std::string::npos ? std::string::npos : d.find(',') - 2) + "/qm.pcx";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/qm.pcx";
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
    std::memcpy(header, box.data(), box.size() < 128 ? box.size() : 128);
    std::vector<uint8_t> data = pcx_encode(work_buffer, SCREEN_W, SCREEN_H, header, palette);
    if (plat_write_file(screenshot_host_path(), data) != 0)
        status_show("Can't open C:QM.PCX file for writing.");
}
