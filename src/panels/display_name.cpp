// Host names (bytes, normally UTF-8) as the font can show them.
#include <cstdint>

#include "panels/panel.h"

namespace {

// The characters of the font's upper half that names may hold: codes 129 to
// 175 and 224 to 239 of the PC character set (128 is the text cursor, 158 a
// box, the line drawings in between are left out).
struct Glyph {
    uint16_t code_point;
    uint8_t code;
};
constexpr Glyph UPPER_HALF[] = {
    {0x00FC, 129}, {0x00E9, 130}, {0x00E2, 131}, {0x00E4, 132}, {0x00E0, 133}, {0x00E5, 134},
    {0x00E7, 135}, {0x00EA, 136}, {0x00EB, 137}, {0x00E8, 138}, {0x00EF, 139}, {0x00EE, 140},
    {0x00EC, 141}, {0x00C4, 142}, {0x00C5, 143}, {0x00C9, 144}, {0x00E6, 145}, {0x00C6, 146},
    {0x00F4, 147}, {0x00F6, 148}, {0x00F2, 149}, {0x00FB, 150}, {0x00F9, 151}, {0x00FF, 152},
    {0x00D6, 153}, {0x00DC, 154}, {0x00A2, 155}, {0x00A3, 156}, {0x00A5, 157}, {0x0192, 159},
    {0x00E1, 160}, {0x00ED, 161}, {0x00F3, 162}, {0x00FA, 163}, {0x00F1, 164}, {0x00D1, 165},
    {0x00AA, 166}, {0x00BA, 167}, {0x00BF, 168}, {0x2310, 169}, {0x00AC, 170}, {0x00BD, 171},
    {0x00BC, 172}, {0x00A1, 173}, {0x00AB, 174}, {0x00BB, 175}, {0x03B1, 224}, {0x00DF, 225},
    {0x0393, 226}, {0x03C0, 227}, {0x03A3, 228}, {0x03C3, 229}, {0x00B5, 230}, {0x03C4, 231},
    {0x03A6, 232}, {0x0398, 233}, {0x03A9, 234}, {0x03B4, 235}, {0x221E, 236}, {0x03C6, 237},
    {0x03B5, 238}, {0x2229, 239},
};

char glyph_for(uint32_t cp)
{
    if (cp >= 32 && cp < 127)
        return static_cast<char>(cp);
    for (const Glyph& g : UPPER_HALF)
        if (g.code_point == cp)
            return static_cast<char>(g.code);
    return '?';
}

}  // namespace

std::string display_name(std::string_view host_name)
{
    std::string out;
    size_t i = 0;
    while (i < host_name.size()) {
        const auto b = static_cast<uint8_t>(host_name[i]);
        int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
        if (b >= 0x80 && extra == 0) {
            out += '?';                 // a byte no UTF-8 sequence starts with
            i++;
            continue;
        }
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra) && i + j < host_name.size(); j++) {
            const auto c = static_cast<uint8_t>(host_name[i + j]);
            if ((c & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (j <= static_cast<size_t>(extra)) {
            out += '?';                 // a sequence cut short
            i += j;
            continue;
        }
        out += glyph_for(cp);
        i += j;
    }
    return out;
}
