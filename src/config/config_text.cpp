/*
 * Turns configuration text into Settings and writes edited values back into it, all on bytes in
 * memory. config_lines gives trimmed line views. parse_config_text takes the program paths, builds
 * the FILETYPES, SHOW, PLAY and HLIGHTS byte tables, reads the highlight colours out of the table
 * it has just built, then the named values, and clamps last. Each table is a leading 0 byte, then
 * entries each ended by 0, then a closing 0xFF. The writers split into raw lines that keep their
 * line ends, so every line they do not replace is copied byte for byte.
 */
#include "config/config_text.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// ASCII only: bytes outside 'a'..'z', non-ASCII letters included, come back as they are and so
// must match exactly.
unsigned char upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The whole key must match and the line may go on: "XSPEED=5" starts with "xspeed=", while "xspe"
// does not, because its end meets a key character.
bool starts_with_key(std::string_view line, std::string_view key)
{
    return prefix_matches(line, key, key.size()) == 0;
}

// atoi on a view: leading white space, optional sign, decimal digits; the
// result is held to the range of a 32-bit integer.
int to_int(std::string_view s)
{
    size_t i = 0;
    // Skips space and '\t' through '\r', the same set isspace takes in the C locale.
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        i++;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) {
        v = v * 10 + (s[i] - '0');
        // Capping at INT_MAX + 1 keeps the long long from overflowing on long digit runs and lets
        // "-2147483648" come out exactly; the positive side is cut to INT_MAX below, so
        // "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN.
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int>(v);
}

// Up to the first space or tab: the whole line when it has none, empty when it starts with one.
std::string_view first_word(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && !is_blank(line[i]))
        i++;
    return line.substr(0, i);
}

// Appends one entry; a 0xFF byte would end the table for every reader, so
// the entry stops before one.
void add_entry(TypeTable& t, std::string_view entry)
{
    for (char c : entry) {
        if (static_cast<unsigned char>(c) == 0xFF)
            break;
        t.push_back(static_cast<uint8_t>(c));
    }
    // Every entry gets its 0 terminator, even an empty one or one cut at a 0xFF.
    t.push_back(0);
}

// The entry lines of every section with this header, in file order. A
// section runs to the next line that starts with '#', or to the end.
std::vector<std::string_view> section_lines(const std::vector<std::string_view>& lines,
                                            std::string_view header)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < lines.size()) {
        // A header is any line that starts with it, case ignored, so "filetypes: x" opens a
        // section too; sections with the same header are joined in file order.
        if (!starts_with_key(lines[i], header)) {
            i++;
            continue;
        }
        i++;
        // Empty lines are kept as entries; the builders skip them.
        while (i < lines.size() && !(!lines[i].empty() && lines[i][0] == '#'))
            out.push_back(lines[i++]);
        // The '#' line itself is passed over, so it can neither be an entry nor open a section;
        // going past the end is harmless because the loop tests i first.
        i++;   // past the '#' line
    }
    return out;
}

// FILETYPES: extension before the first '=', then the action: quoted text
// when the rest has a double quote, else the rest up to the first blank.
int build_file_types(const std::vector<std::string_view>& entries, TypeTable& t)
{
    // One leading 0 byte; with no entries the table is {0, 0xFF}, the empty form read_again also
    // sets.
    t.assign(1, 0);
    int count = 0;
    for (std::string_view line : entries) {
        // The extension is everything before the first '=', blanks included: "ZIP =x" stores "ZIP
        // ".
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;   // not an entry (empty line, comment text)
        std::string_view rest = line.substr(eq + 1);
        std::string_view action;
        size_t q = rest.find('"');
        // `TXT=edit "my ed" x` takes my ed and `ZIP=pkunzip -v` takes pkunzip; without a closing
        // quote the action runs to the end of the line.
        if (q != std::string_view::npos) {
            action = rest.substr(q + 1);
            action = action.substr(0, action.find('"'));
        } else {
            action = first_word(rest);
        }
        add_entry(t, line.substr(0, eq));
        add_entry(t, action);
        count++;
    }
    t.push_back(0xFF);
    return count;
}

// SHOW and PLAY: one extension of one to three characters per line.
int build_extension_list(const std::vector<std::string_view>& entries, TypeTable& t)
{
    t.assign(1, 0);
    int count = 0;
    for (std::string_view line : entries) {
        std::string_view ext = first_word(line);
        // Lines starting with a blank give an empty word; they and words of four or more
        // characters are left out and not counted.
        if (ext.empty() || ext.size() > 3)
            continue;
        add_entry(t, ext);
        count++;
    }
    t.push_back(0xFF);
    return count;
}

// HLIGHTS: the first word of each line that holds an '='.
int build_highlights(const std::vector<std::string_view>& entries, TypeTable& t)
{
    t.assign(1, 0);
    int count = 0;
    for (std::string_view line : entries) {
        std::string_view word = first_word(line);
        // The word is stored whole, value included: "TXT=3" is kept, while "TXT = 3" (blank before
        // the '=') is skipped.
        if (word.find('=') == std::string_view::npos)
            continue;
        add_entry(t, word);
        count++;
    }
    t.push_back(0xFF);
    return count;
}

// The colour entries before STRUCTURES=; the walk looks at every byte
// position and stops at STRUCTURES=, whose ending 0 byte starts the
// extension entries.
void take_highlight_colours(Settings& s)
{
    const TypeTable& t = s.HighlightTable;
    s.highlight_types = 0;
    // p starts at the table's leading 0 byte, which gives an empty view; entries after STRUCTURES=
    // are never looked at, and without STRUCTURES= highlight_types stays 0.
    for (size_t p = 0; p < t.size() && t[p] != 0xFF; p++) {
        size_t end = p;
        while (end < t.size() && t[end] != 0 && t[end] != 0xFF)
            end++;
        std::string_view at(reinterpret_cast<const char*>(t.data()) + p, end - p);
        if (starts_with_key(at, "NORMAL=")) {
            // The cast keeps the low 8 bits: NORMAL=263 gives 7.
            s.NORMAL = static_cast<uint8_t>(to_int(at.substr(7)));
        } else if (starts_with_key(at, "DIRECTORIES=")) {
            s.DIRECTORIES = static_cast<uint8_t>(to_int(at.substr(12)));
        } else if (starts_with_key(at, "STRUCTURES=")) {
            s.STRUCTURES = static_cast<uint8_t>(to_int(at.substr(11)));
            // end indexes the 0 byte that ends the STRUCTURES= entry, so highlight_types is a byte
            // offset into HighlightTable, not a count.
            s.highlight_types = end;
            return;
        }
    }
}

// The member pointer lets one loop assign any of the integer settings by its key.
struct ValueKey {
    const char* key;
    int32_t Settings::*field;
};

// The first key that matches a line wins; since every line is checked in turn, the last line
// holding a key sets its value.
const ValueKey value_keys[] = {
    {"max_DIR_size=", &Settings::max_dir_size},
    {"Double_click_time=", &Settings::double_click_time},
    {"ask_delete=", &Settings::ask_delete},
    {"ask_overwrite=", &Settings::ask_overwrite},
    {"status_delay=", &Settings::status_delay},
    {"show_copy_progress=", &Settings::show_copy_progress},
    {"attrib_check_shape=", &Settings::attrib_check_shape},
    {"tab_size=", &Settings::tab_size},
    {"quick=", &Settings::quick},
    {"system=", &Settings::system},
    {"unconditional=", &Settings::unconditional},
    {"check_bad_clusters=", &Settings::check_bad_clusters},
    {"win_long_names=", &Settings::win_long_names},
    {"smooth_scroll=", &Settings::smooth_scroll},
    {"xspeed=", &Settings::xspeed},
    {"yspeed=", &Settings::yspeed},
    {"mouse_shape=", &Settings::mouse_shape},
    {"blank_time=", &Settings::blank_time},
};

// The key includes the opening quote, so the separator is the character right after it.
constexpr std::string_view DATE_KEY = "date_bchar='";

void take_values(const std::vector<std::string_view>& lines, Settings& s)
{
    for (std::string_view line : lines) {
        if (starts_with_key(line, DATE_KEY)) {
            // A bare "date_bchar='" keeps the old separator; "date_bchar=''" takes the quote
            // itself.
            if (line.size() > DATE_KEY.size())
                s.date_bchar = line[DATE_KEY.size()];
            continue;
        }
        for (const ValueKey& k : value_keys) {
            if (starts_with_key(line, k.key)) {
                // "tab_size= 4; four" gives 4: the value stops at the ';'.
                s.*k.field = key_value(line);
                break;
            }
        }
    }
}

void take_programs(const std::vector<std::string_view>& lines, Settings& s, std::string& log,
                   std::array<bool, PROGRAM_COUNT>& read_none)
{
    // Each key, in program_keys order, scans all lines; read_none is reset first, so a key absent
    // from the text never reads as "none".
    for (int i = 0; i < PROGRAM_COUNT; i++) {
        const ProgramKey& k = program_keys[i];
        read_none[i] = false;
        for (std::string_view line : lines) {
            if (!starts_with_key(line, k.key))
                continue;
            size_t q = line.find('"');
            if (q == std::string_view::npos) {
                // The field keeps its previous value; only the message is logged.
                log += k.undefined_message;
            } else {
                std::string_view value = line.substr(q + 1);
                // Without a closing quote the value is the rest of the line.
                value = value.substr(0, value.find('"'));
                s.*k.field = std::string(value);
                // Case matters here: "NONE" is stored as the path but does not set read_none.
                read_none[i] = value == "none";
            }
            break;   // only the first line with the key counts
        }
    }
}

std::string count_line(int n, const char* what)
{
    return std::to_string(n) + what;
}

// A raw line for the writers: its bytes and its line end, unchanged.
struct RawLine {
    std::string_view body;
    std::string_view eol;   // "\r\n", "\n" or "" (last line without one)
};

// Unlike config_lines there is no cut at a NUL or at CONFIG_LINE_MAX, so lines the writers do not
// replace come back exactly as they were; the views point into text, which must outlive them.
std::vector<RawLine> raw_lines(std::string_view text)
{
    std::vector<RawLine> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            out.push_back({text.substr(pos), {}});
            break;
        }
        // Only a CR right before the LF joins the line end: "a\r\nb" gives {"a", "\r\n"} and {"b",
        // ""}, and an empty text gives no lines.
        size_t body_end = (nl > pos && text[nl - 1] == '\r') ? nl - 1 : nl;
        out.push_back({text.substr(pos, body_end - pos), text.substr(body_end, nl + 1 - body_end)});
        pos = nl + 1;
    }
    return out;
}

// The line end new lines get: the style of the file's first line end.
std::string_view file_eol(const std::vector<RawLine>& lines)
{
    for (const RawLine& l : lines)
        if (!l.eol.empty())
            return l.eol;
    // A text without any line end gets LF lines.
    return "\n";
}

} // namespace

// Each entry's index is the one read_none and program_check_order use, so the order here cannot
// change on its own.
const ProgramKey program_keys[PROGRAM_COUNT] = {
    {"PKUNZIP=", &Settings::PKUNZIP, "'PKUNZIP=' definition not found in QMANAGER.CFG!\n",
     "Pkunzip-unpacker not found!\n"},
    {"PKZIP=", &Settings::PKZIP, "'PKZIP=' definition not found in QMANAGER.CFG!\n",
     "Pkzip-packer not found!\n"},
    {"P_ARJ=", &Settings::P_ARJ, "'P_ARJ=' definition not found in QMANAGER.CFG!\n",
     "ARJ-packer not found!\n"},
    {"P_RAR=", &Settings::P_RAR, "'P_RAR=' definition not found in QMANAGER.CFG!\n",
     "RAR-packer not found!\n"},
    {"P_LHA=", &Settings::P_LHA, "'P_LHA=' definition not found in QMANAGER.CFG!\n",
     "LHA-packer not found!\n"},
    {"HEX_EDIT=", &Settings::HEX_EDIT, "HEX_EDIT not defined in QMANAGER.CFG!\n",
     "Hex editor not found!\n"},
    {"TEXT_EDIT=", &Settings::TEXT_EDIT, "TEXT_EDIT not defined in QMANAGER.CFG!\n",
     "Text editor not found!\n"},
    {"RELABEL=", &Settings::RELABEL, "RELABEL not defined in QMANAGER.CFG!\n",
     "Relabel command not found!\n"},
    {"FORMAT=", &Settings::FORMAT, "FORMAT not defined in QMANAGER.CFG!\n",
     "Format program not found!\n"},
    {"SHELL=", &Settings::SHELL, "SHELL not defined in QMANAGER.CFG!\n",
     "Dos interpreter not found!\n"},
};

// TEXT_EDIT, HEX_EDIT, FORMAT, RELABEL, SHELL, PKZIP, PKUNZIP, P_ARJ, P_RAR, P_LHA
const int program_check_order[PROGRAM_COUNT] = {6, 5, 8, 7, 9, 1, 0, 2, 3, 4};

int prefix_matches(std::string_view text, std::string_view key, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        // Positions past either end read as 0, so a text shorter than n fails against a key
        // character and passes once both have ended: ("ab", "AB", 5) gives 0.
        unsigned char a = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        unsigned char b = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
        if (upper(a) != upper(b))
            return 1;
        if (a == 0)
            return 0;   // both texts ended here
    }
    return 0;
}

int key_value(std::string_view line)
{
    // Without an '=' the value is 0, the same as for "x=" or "x=abc".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return 0;
    std::string_view rest = line.substr(eq + 1);
    // Without a ';' the value runs to the end of the line; "x=5;y=6" gives 5.
    return to_int(rest.substr(0, rest.find(';')));
}

// The views point into text; the caller keeps text alive while the lines are in use.
std::vector<std::string_view> config_lines(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Cut at the first NUL; find gives npos when there is none, which keeps the line whole.
        line = line.substr(0, line.find('\0'));
        if (line.size() > CONFIG_LINE_MAX)
            line = line.substr(0, CONFIG_LINE_MAX);
        out.push_back(line);
        // A text ending in LF has no empty line after it: "a\n\nb\n" gives "a", "" and "b".
        if (nl == std::string_view::npos)
            break;
        pos = nl + 1;
    }
    return out;
}

void parse_config_text(std::string_view text, Settings& s, std::string& log,
                       std::array<bool, PROGRAM_COUNT>& read_none)
{
    // The order matters: take_highlight_colours reads the HighlightTable built just before it, and
    // clamp_settings runs after every value is in.
    std::vector<std::string_view> lines = config_lines(text);
    log += "Reading configuration file:\n";
    take_programs(lines, s, log, read_none);

    // The four tables are rebuilt whether or not their section exists; program paths and values
    // change only where the text holds their key.
    int n = build_file_types(section_lines(lines, "FILETYPES:"), s.FileTypeTable);
    log += count_line(n, " FILETYPES\n");
    n = build_extension_list(section_lines(lines, "SHOW:"), s.ViewTypeList);
    log += count_line(n, " SHOW types\n");
    n = build_extension_list(section_lines(lines, "PLAY:"), s.PlayTypeList);
    log += count_line(n, " PLAY types\n");
    n = build_highlights(section_lines(lines, "HLIGHTS:"), s.HighlightTable);
    log += count_line(n, " highlighted types\n");

    take_highlight_colours(s);
    take_values(lines, s);
    clamp_settings(s);
}

void clamp_settings(Settings& s)
{
    // status_delay has only an upper bound, so a negative value stays; max_dir_size is held at 0
    // or more.
    s.status_delay = std::min(s.status_delay, STATUS_DELAY_MAX);
    s.blank_time = std::clamp(s.blank_time, BLANK_TIME_MIN, BLANK_TIME_MAX);
    s.max_dir_size = std::clamp(s.max_dir_size, 0, MAX_DIR_SIZE_MAX);
}

void parse_presets_text(std::string_view text, std::span<Preset, 8> p, int32_t& cur)
{
    for (std::string_view line : config_lines(text)) {
        if (starts_with_key(line, "cur_preset=")) {
            int v = key_value(line);
            // Out of range goes back to preset 1: "cur_preset=9;" gives 1, as does a line with no
            // number.
            cur = (v < 1 || v > 8) ? 1 : v;
            continue;
        }
        for (int k = 0; k < 8; k++) {
            // Builds "preset1:" through "preset8:" in place; key[6] is the N.
            char key[] = "presetN:";
            key[6] = static_cast<char>('1' + k);
            if (!starts_with_key(line, key))
                continue;
            // The values start right after the eight characters of the key.
            size_t pos = 8;
            // Each value must be followed by a comma: "preset2:10,20,30" sets values 0 and 1 and
            // leaves value 2 and the rest as they were; at most 24 are read, and a non-number
            // gives 0.
            for (int i = 0; i < 24; i++) {
                size_t comma = line.find(',', pos);
                if (comma == std::string_view::npos)
                    break;
                p[k].values[i] = static_cast<uint8_t>(to_int(line.substr(pos, comma - pos)));
                pos = comma + 1;
            }
            // A line feeds one preset; a later line for the same preset overwrites the values it
            // sets.
            break;
        }
    }
}

std::string rewrite_settings_text(std::string_view text, const EditorValues& v)
{
    struct Replacement {
        const char* key;
        const int32_t EditorValues::*field;   // null: the date separator
    };
    // Keys are compared ignoring case, so "XSPEED=" in the file is written back as "xspeed=";
    // ask_overwrite and the program paths are not listed, so their lines are copied unchanged.
    static const Replacement keys[] = {
        {"xspeed=", &EditorValues::xspeed},
        {"yspeed=", &EditorValues::yspeed},
        {"date_bchar='", nullptr},
        {"max_dir_size=", &EditorValues::max_dir_size},
        {"double_click_time=", &EditorValues::double_click_time},
        {"ask_delete=", &EditorValues::ask_delete},
        {"status_delay=", &EditorValues::status_delay},
        {"show_copy_progress=", &EditorValues::show_copy_progress},
        {"attrib_check_shape=", &EditorValues::attrib_check_shape},
        {"tab_size=", &EditorValues::tab_size},
        {"quick=", &EditorValues::quick},
        {"system=", &EditorValues::system},
        {"unconditional=", &EditorValues::unconditional},
        {"check_bad_clusters=", &EditorValues::check_bad_clusters},
        {"win_long_names=", &EditorValues::win_long_names},
        {"smooth_scroll=", &EditorValues::smooth_scroll},
        {"blank_time=", &EditorValues::blank_time},
        {"mouse_shape=", &EditorValues::mouse_shape},
    };
    std::vector<RawLine> lines = raw_lines(text);
    std::string_view eol_default = file_eol(lines);
    std::string out;
    out.reserve(text.size() + 64);
    for (const RawLine& l : lines) {
        const Replacement* hit = nullptr;
        for (const Replacement& r : keys) {
            if (starts_with_key(l.body, r.key)) {
                hit = &r;
                break;
            }
        }
        // Lines with no listed key are copied with their own line end.
        if (!hit) {
            out += l.body;
            out += l.eol;
            continue;
        }
        // The key as the table spells it, in lower case.
        std::string_view key(hit->key);
        // The whole line is replaced and any text after the value is dropped: xspeed 127 writes
        // "xspeed=127;" and the separator '/' writes "date_bchar='/'"; every line holding a key is
        // replaced, and keys absent from the file are not added.
        if (hit->field) {
            out += key;
            out += std::to_string(v.*hit->field);
            out += ';';
        } else {
            out += key;
            out += v.date_bchar;
            out += '\'';
        }
        // A replaced last line without a line end gains one in the file's style.
        out += l.eol.empty() ? eol_default : l.eol;
    }
    return out;
}

std::string write_presets_text(std::string_view text, std::span<const Preset, 8> p, int32_t cur)
{
    std::vector<RawLine> lines = raw_lines(text);
    std::string_view eol = file_eol(lines);
    std::string out;
    for (const RawLine& l : lines) {
        // The first cur_preset= line and everything after it are dropped for the new block;
        // without such a line the whole file is kept and the block appended.
        if (starts_with_key(l.body, "cur_preset="))
            break;
        out += l.body;
        out += l.eol;
    }
    // A last line without a line end must not run into the block.
    if (!out.empty() && out.back() != '\n')
        out += eol;
    // cur is written as given; the reader maps anything outside 1..8 to 1.
    out += "cur_preset=" + std::to_string(cur) + ";";
    out += eol;
    for (int k = 0; k < 8; k++) {
        out += "preset" + std::to_string(k + 1) + ":";
        for (uint8_t value : p[k].values) {
            // Every value is followed by a comma, the form parse_presets_text needs in order to
            // read the last one.
            out += std::to_string(value);
            out += ',';
        }
        out += eol;
    }
    // The block ends with an empty line; an empty text gives just the block, with LF line ends.
    out += eol;
    return out;
}
