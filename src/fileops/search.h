// The Search command: files whose names match a pattern, in the active
// panel's directory and every directory below it.
#pragma once

#include <string>

// 1 when the 8.3 file name matches the pattern (NAME.EXT with stars), else 0.
// Both texts are turned to lower case in place.
int search_match(std::string& pattern, std::string& name);
