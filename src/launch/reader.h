// The internal text reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Shows the file; 0 left with the exit button, 1 cannot be opened, 2 not a
// text file, 3 left with Esc, 4 the close box (the caller ends the program).
int view_file(const char* path);

// The line table of an open file (a DOS handle, read from its start): entry 0
// is 0, entry k the offset right after the k-th line, so the table holds
// count + 1 entries and its last is the end of the file. A line ends after a
// line feed or after 1,999 bytes without one. Returns 0, or the DOS error of
// a failed read (the table then ends where reading stopped).
int count_lines(int handle, std::vector<uint64_t>& table);

// Line k of the table as the reader shows it: at most 499 bytes read, the
// line feed (and a carriage return before it) removed, at most 79 characters.
std::string reader_line(int handle, const std::vector<uint64_t>& table, uint64_t k);

// The reader's lines per page.
constexpr int READER_ROWS = 34;
