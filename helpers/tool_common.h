// What the drive tools share: the run's drive map, the drive argument, the
// volume label rules and DOS-style figures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos.h"

// The drive map of the program that started the tool (or, started by hand,
// the map file of the settings folder the program itself would use), and
// the settings folder whose map file keeps the labels. False with a reason
// when the map cannot be read whole.
bool tool_open_drive_map(std::string& settings_dir, std::string& why);

// "X:" (any letter case) gives the upper-case letter, anything else 0.
char tool_drive_argument(std::string_view text);

// A volume label as typed: at most 11 characters, letters upper-cased. False
// with a reason when it holds a character a label cannot hold.
bool tool_volume_label(std::string_view typed, std::string& label, std::string& why);

// 1234567 as "1,234,567".
std::string tool_grouped(uint64_t value);

// Why a drive cannot be used, "" when it can: not mapped, folder missing,
// mapped read-only.
std::string tool_drive_problem(const DosDrive& d);
