// Feeds arbitrary bytes to the configuration parser, the preset reader and
// both writers' text transforms, and checks what every consumer relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config_text.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A 0 byte, entries ended by 0 bytes, one end byte 0xFF at the very end.
void check_table(const TypeTable& t)
{
    check(t.size() >= 2 && t.front() == 0 && t.back() == 0xFF);
    for (size_t i = 0; i + 1 < t.size(); i++)
        check(t[i] != 0xFF);
    check(t[t.size() - 2] == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    Settings s;
    std::string log;
    std::array<bool, PROGRAM_COUNT> none{};
    parse_config_text(text, s, log, none);
    check_table(s.FileTypeTable);
    check_table(s.ViewTypeList);
    check_table(s.PlayTypeList);
    check_table(s.HighlightTable);
    check(s.highlight_types < s.HighlightTable.size());
    check(s.HighlightTable[s.highlight_types] == 0);
    size_t file_type_entries = 0;
    for (size_t i = 1; i + 1 < s.FileTypeTable.size(); i++)
        file_type_entries += s.FileTypeTable[i] == 0;
    check(file_type_entries % 2 == 0);
    for (std::string_view line : config_lines(text))
        check(line.size() <= CONFIG_LINE_MAX && line.find('\0') == std::string_view::npos);

    Preset p[8] = {};
    int32_t cur = 1;
    parse_presets_text(text, p, cur);
    check(cur >= 1 && cur <= 8);

    // The preset block written after the text reads back as written.
    std::string written = write_presets_text(text, p, cur);
    Preset back[8] = {};
    int32_t back_cur = 0;
    parse_presets_text(written, back, back_cur);
    check(back_cur == cur);
    for (int k = 0; k < 8; k++)
        for (int i = 0; i < 24; i++)
            check(back[k].values[i] == p[k].values[i]);

    // Every line the settings writer owns carries the editor's value after
    // the rewrite, so the reader finds that value or none at all.
    EditorValues v;
    v.xspeed = 77;
    v.mouse_shape = 9;
    v.date_bchar = '_';
    Settings r;
    r.xspeed = -1;
    r.mouse_shape = -1;
    r.date_bchar = '?';
    std::string rewritten_log;
    parse_config_text(rewrite_settings_text(text, v), r, rewritten_log, none);
    check(r.xspeed == -1 || r.xspeed == 77);
    check(r.mouse_shape == -1 || r.mouse_shape == 9);
    check(r.date_bchar == '?' || r.date_bchar == '_');
    return 0;
}
