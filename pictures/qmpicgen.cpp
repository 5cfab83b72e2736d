// Draws the three picture files of the program:
//   qmpicgen OUTDIR [CONFIG]                 writes qmdata1.dat, qmdata2.dat, qmdata3.dat
//   qmpicsheet --contact-sheet DIR [CONFIG]  writes PNG views of the composed screens
//                                            (the same program with the contact sheet)
// CONFIG is the shipped QMANAGER.CFG: the pictures' palette carries its preset 1.
#include <cstdio>
#include <fstream>
#include <string>

#if QM_CONTACT_SHEET
#include "pictures/contact_sheet.h"
#endif
#include "pictures/palette.h"
#include "pictures/pictures.h"
#include "screen/pcx.h"

namespace {

bool write_picture(const std::string& path, const Canvas& c, const Palette& pal)
{
    // Encodes the canvas as PCX, using its own header and the 256-entry palette given.
    auto header = pcx_make_header(c.w, c.h);
    std::vector<uint8_t> file = pcx_encode(c.px.data(), c.w, c.h, header.data(), pal.data());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing before the check means a failed flush also shows up as a write error.
    f.close();
    if (!f) {
        std::fprintf(stderr, "qmpicgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int write_pictures(const std::string& dir, const PresetColours presets[8])
{
    // The first two pictures share the main palette built from preset 1. The blanker picture gets
    // a palette of its own.
    Palette pal = main_palette(presets[0]);
    // The `&&` chain stops at the first failed write, so later files are not written.
    bool ok = write_picture(dir + "/qmdata1.dat", draw_main_picture(), pal) &&
              write_picture(dir + "/qmdata2.dat", draw_box_picture(), pal) &&
              write_picture(dir + "/qmdata3.dat", draw_blanker_picture(), blanker_palette());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // The contact-sheet flag moves every argument one place right. For example, `qmpicgen out cfg`
    // gives first 1 and argc 3, which is accepted.
    bool sheet = argc >= 2 && std::string(argv[1]) == "--contact-sheet";
    int first = sheet ? 2 : 1;
    if (argc < first + 1 || argc > first + 2) {
        std::fprintf(stderr, "usage: qmpicgen OUTDIR [CONFIG] | qmpicgen --contact-sheet DIR [CONFIG]\n");
        return 2;
    }
    PresetColours presets[8];
    // Every preset starts as the default, so presets the configuration lacks keep those values.
    for (auto& p : presets)
        p = kDefaultPreset1;
    // A configuration that was named but cannot be read ends the run with 1 before anything is
    // drawn.
    if (argc == first + 2 && !read_preset_lines(argv[first + 1], presets)) {
        std::fprintf(stderr, "qmpicgen: cannot read %s\n", argv[first + 1]);
        return 1;
    }
#if QM_CONTACT_SHEET
    const std::string config = argc == first + 2 ? argv[first + 1] : "";
    int result = sheet ? (write_contact_sheets(argv[first], presets, config) == 0 ? 0 : 1)
                       : write_pictures(argv[first], presets);
#else
    if (sheet) {
        std::fprintf(stderr, "qmpicgen: the contact sheet is drawn by qmpicsheet\n");
        return 2;
    }
    int result = write_pictures(argv[first], presets);
#endif
    // Checked after drawing. Texts that overflow their places give exit code 1 even when every
    // file was written.
    if (layout_errors > 0) {
        std::fprintf(stderr, "qmpicgen: %d texts do not fit their places\n", layout_errors);
        return 1;
    }
    return result;
}
