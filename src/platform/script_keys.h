// Key names of the headless script and the BIOS words they stand for.
#pragma once

#include <cstdint>
#include <string>

// "0x3F00", "a".."z", "f1".."f12", "shift-f1".."shift-f12", "esc", "enter",
// "tab", "backspace", "space", grey "up" "down" "left" "right" "home" "end"
// "pgup" "pgdn" "del" "ins", "char C". False for an unknown name.
bool key_word_by_name(const std::string& name, uint16_t& word);

// The word a US keyboard gives for a typed character (scan code and character).
uint16_t key_word_for_char(uint8_t c);
