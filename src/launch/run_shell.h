// The Run command's splitting of its line.
#pragma once

#include <string>
#include <vector>

// Cuts the line at every blank: two blanks in a row, or one at the end,
// give an empty word.
std::vector<std::string> run_words(const std::string& line);
