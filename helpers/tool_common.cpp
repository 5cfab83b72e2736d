/*
 * Helpers the drive tools share: loading the drive map into the DOS layer, reading a drive
 * argument, checking a typed volume label, grouping digits and naming why a drive can't be used.
 * tool_open_drive_map is the one that fills plat_options.drives and calls dos_init. The other
 * helpers take plain text, numbers or a DosDrive.
 */
#include "tool_common.h"

#include <cstring>
#include <vector>

#include "dos/drive_file.h"
#include "platform/places.h"
#include "platform/platform.h"

bool tool_open_drive_map(std::string& settings_dir, std::string& why)
{
    std::vector<std::string> specs;
    // A false return means no imported map, and the settings folder becomes the platform's own.
    if (!dos_imported_drive_map(specs, settings_dir))
        settings_dir = plat_settings_dir();
    // The trailing slash lets callers append a file name; an empty folder is left empty.
    if (!settings_dir.empty() && settings_dir.back() != '/')
        settings_dir += '/';
    plat_options.drives = specs;
    return dos_init(settings_dir, &why) == 0;
}

char tool_drive_argument(std::string_view text)
{
    // The text must be exactly two characters with a colon second: "c:" gives 'C', while "c:\" or
    // "1:" give 0.
    if (text.size() != 2 || text[1] != ':')
        return 0;
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

bool tool_volume_label(std::string_view typed, std::string& label, std::string& why)
{
    // The characters a DOS volume label refuses, and those the map file
    // uses to separate its options.
    static const char refused[] = "*?/\\|.,;:+=[]<>\"";
    label.clear();
    for (char c : typed) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || std::strchr(refused, c) != nullptr) {
            why = "Invalid characters in volume label";
            return false;
        }
        label += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    // Blanks are trimmed only after the character check, so the 11-character limit counts the
    // inner text: "  data disk  " becomes "DATA DISK", 9 characters.
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    while (!label.empty() && label.front() == ' ')
        label.erase(0, 1);
    if (label.size() > 11) {
        why = "Volume label is longer than 11 characters";
        return false;
    }
    return true;
}

std::string tool_grouped(uint64_t value)
{
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes before each digit whose remaining count is a multiple of three: for 1234567
        // (7 digits) that is at i=1 and i=4.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string tool_drive_problem(const DosDrive& d)
{
    const std::string name = std::string(1, d.letter) + ":";
    // The checks run in this order, so an unmapped drive never reaches the status query, and a
    // read-only drive that isn't ready reports "not ready".
    if (!d.mapped)
        return "Invalid drive name " + name;
    if (dos_drive_status(d.letter) != 0)
        return "Drive " + name + " not ready";
    if (d.read_only)
        return "Write protect error writing drive " + name;
    return "";
}
