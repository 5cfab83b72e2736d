// The configuration's text layer: splitting, parsing and rewriting on bytes
// in memory, without files or console.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

// Longest line the reader looks at; the rest of a longer line is ignored.
constexpr size_t CONFIG_LINE_MAX = 298;
constexpr int PROGRAM_COUNT = 10;

// A program-path key in the order the reader takes them.
struct ProgramKey {
    const char* key;                  // "TEXT_EDIT="
    std::string Settings::*field;
    const char* undefined_message;    // line without a double quote
    const char* missing_message;      // program cannot be found
};
extern const ProgramKey program_keys[PROGRAM_COUNT];
// Indexes into program_keys in the order the programs are checked.
extern const int program_check_order[PROGRAM_COUNT];

// The reader's lines: line ends (LF or CR LF) removed, each line cut at its
// first NUL byte and to CONFIG_LINE_MAX characters. A last line without a
// line end counts; an empty text has no lines.
std::vector<std::string_view> config_lines(std::string_view text);

// Everything the reader takes from the text (program paths, tables,
// colours, values) goes into `s`; the messages it prints are appended to
// `log`; read_none[i] tells whether program_keys[i] was read as "none".
void parse_config_text(std::string_view text, Settings& s, std::string& log,
                       std::array<bool, PROGRAM_COUNT>& read_none);

void parse_presets_text(std::string_view text, std::span<Preset, 8> p, int32_t& cur);

// The new file text of the two writers.
std::string rewrite_settings_text(std::string_view text, const EditorValues& v);
std::string write_presets_text(std::string_view text, std::span<const Preset, 8> p,
                               int32_t cur);
