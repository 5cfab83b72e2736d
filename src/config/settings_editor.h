// The settings editor: one setting per page with its help text and its
// control. It works on its own copy of the values, loaded from the file
// with the ranges it accepts there, and saves them through rewrite_settings.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/config.h"

constexpr int SETTINGS_PAGES = 14;
constexpr int EDITOR_FIELDS = 18;

// One value of the editor: its key in the file, where the working value is
// kept, its page, the range a value read from the file must lie in (else
// the value in `load_else`), and the range a typed number must lie in.
// The loading and the typing ranges differ on purpose for several values.
struct EditorField {
    const char* key;
    int32_t EditorValues::*value;   // nullptr: the date separator (a character)
    int page;
    int32_t load_min, load_max, load_else;
    int32_t edit_min, edit_max;     // number fields only; 0, 0 elsewhere
};
extern const EditorField editor_fields[EDITOR_FIELDS];

// The eight help lines of each page ("" draws nothing).
extern const char* const settings_help[SETTINGS_PAGES][8];

// The working values from the file's text: every value starts at its start
// value; a line that starts with a key loads that value within its loading
// range. A number needs its ';' (a line without one gives the fallback);
// the separator must be one of - . / :.
EditorValues load_editor_values(std::string_view text);

// Whether a typed number is taken for the field.
bool edit_accepts(const EditorField& f, int32_t value);

// The character button's cycle / : . _ and back to /; any other character
// stays as it is.
char next_separator(char c);

// 1 the settings were written (the caller reloads the configuration),
// 2 the file cannot be opened when the editor starts (nothing drawn),
// 3 the new file cannot be written, 666 the user cancelled.
int settings_editor();
