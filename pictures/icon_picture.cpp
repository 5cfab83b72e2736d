// Draws the program's icon at each size the desktop asks for, from the same
// colours as the main picture: a small window with its title bar and the two
// panels, one row selected. Every size is drawn on its own whole pixels, so
// none is a scaled copy of another.
//   qmicongen OUTDIR [CONFIG]   writes OUTDIR/qmanager-N.png for each size N
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pictures/canvas.h"
#include "pictures/palette.h"
#include "pictures/png.h"

namespace {

constexpr int SIZES[] = {16, 32, 48, 64, 128, 256};
constexpr uint8_t CLEAR = 255;  // outside the window: transparent

// Lengths of the name rows, in eighths of a panel's width.
constexpr int ROW_LENGTH[] = {5, 7, 4, 6, 3, 7, 5, 6, 4, 7, 6, 3, 5, 7, 4, 6};

// A sunken rectangle: dark on the top and left, light on the bottom and right.
void sunken(Canvas& c, Rect r, int width)
{
    for (int k = 0; k < width; ++k)
        ring(c, {r.x - k - 1, r.y - k - 1, r.w + 2 * k + 2, r.h + 2 * k + 2}, SHADE_DARKEST, SHADE_LIGHTEST);
}

// One panel of name rows; `selected` rows from the top carries the selection.
void draw_panel(Canvas& c, Rect r, int pitch, int selected, int bevel)
{
    sunken(c, r, std::max(1, bevel));
    fill(c, r, PANEL_PAPER);
    const int inset = std::max(1, r.w / 12);
    const int thick = std::max(1, pitch * 2 / 5);
    for (int row = 0, y = r.y + inset; y + thick <= r.y + r.h - inset + 1 && row < 16; ++row, y += pitch) {
        if (row == selected)
            fill(c, {r.x, y - (pitch - thick) / 2, r.w, pitch}, SELECT_PAPER);
        const int len = std::max(1, (r.w - 2 * inset) * ROW_LENGTH[row] / 8);
        fill(c, {r.x + inset, y, len, thick}, row % 4 == 0 ? DIRECTORIES : INK);
    }
}

Canvas draw_icon(int s)
{
    Canvas c(s, s, CLEAR);
    // The smallest size spends no pixel on margins and bevels.
    const int margin = s >= 32 ? s / 16 : 0;
    const int bevel = s >= 32 ? std::max(1, s / 64) : 0;
    Rect win{margin, margin + s / 16, s - 2 * margin, s - 2 * margin - s / 8};
    fill(c, win, PAPER);
    ring(c, win, OUTLINE, OUTLINE);
    Rect face{win.x + 1, win.y + 1, win.w - 2, win.h - 2};
    for (int k = 0; k < bevel; ++k)
        ring(c, {face.x + k, face.y + k, face.w - 2 * k, face.h - 2 * k}, SHADE_LIGHTEST, SHADE_DARKEST);
    face = {face.x + bevel, face.y + bevel, face.w - 2 * bevel, face.h - 2 * bevel};

    // The title bar: the active title's gradient from left to right.
    const int title = std::max(2, s / 10);
    for (int x = 0; x < face.w; ++x)
        vline(c, face.x + x, face.y, title, static_cast<uint8_t>(TITLE_FIRST + x * 7 / face.w));

    // The desk with the two panels, and a row of buttons where there is room.
    Rect desk{face.x, face.y + title, face.w, face.h - title};
    fill(c, desk, DESK);
    const int gap = std::max(1, s / 24) + std::max(1, bevel);
    const int buttons = s >= 48 ? s / 8 : 0;
    const int pitch = std::max(2, s / 16);
    const int panel_w = (desk.w - 3 * gap) / 2;
    const int panel_h = desk.h - 2 * gap - (buttons ? buttons + gap : 0);
    draw_panel(c, {desk.x + gap, desk.y + gap, panel_w, panel_h}, pitch, 2, bevel);
    draw_panel(c, {desk.x + 2 * gap + panel_w, desk.y + gap, panel_w, panel_h}, pitch, -1, bevel);
    if (buttons) {
        const int count = 4;
        const int bw = (desk.w - (count + 1) * gap) / count;
        for (int i = 0; i < count; ++i)
            button(c, {desk.x + gap + i * (bw + gap), desk.y + desk.h - gap - buttons, bw, buttons}, Look::Normal);
    }
    return c;
}

bool write_icon(const std::string& path, const Canvas& c, const Palette& pal)
{
    std::vector<uint8_t> rgba(static_cast<std::size_t>(c.w) * c.h * 4);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const uint8_t v = c.at(x, y);
            uint8_t* o = &rgba[(static_cast<std::size_t>(y) * c.w + x) * 4];
            o[0] = pal[v * 3];
            o[1] = pal[v * 3 + 1];
            o[2] = pal[v * 3 + 2];
            o[3] = v == CLEAR ? 0 : 255;
        }
    return write_png(path, c.w, c.h, rgba, 4);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: qmicongen OUTDIR [CONFIG]\n");
        return 2;
    }
    PresetColours presets[8];
    for (auto& p : presets)
        p = kDefaultPreset1;
    if (argc == 3 && !read_preset_lines(argv[2], presets)) {
        std::fprintf(stderr, "qmicongen: cannot read %s\n", argv[2]);
        return 1;
    }
    const Palette pal = main_palette(presets[0]);
    for (int s : SIZES) {
        const std::string path = std::string(argv[1]) + "/qmanager-" + std::to_string(s) + ".png";
        if (!write_icon(path, draw_icon(s), pal)) {
            std::fprintf(stderr, "qmicongen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
