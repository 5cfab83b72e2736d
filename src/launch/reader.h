// The internal text reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Shows the file; 0 left with the exit button, 1 cannot be opened, 2 not a
// text file, 3 left with Esc, 4 the close box (the caller ends the program).
int view_file(const char* path);

// The reader's index of a file's lines. A line ends after a line feed or
// after 1,999 bytes without one. The index keeps where every `stride`-th
// line starts; the stride is a power of two that doubles whenever the kept
// offsets would pass `limit`, so a file of any length is indexed in bounded
// memory. The lines between two kept offsets are found again by reading the
// file from the nearer one; the last two blocks of lines found (up to 1,024
// lines each) stay at hand. A file of up to `hold_limit` bytes is kept in
// memory as it is counted, and its lines are found and shown from there.
struct LineIndex {
    static constexpr size_t DEFAULT_LIMIT = size_t(1) << 20;   // 8 MB of offsets
    static constexpr uint64_t FIRST_STRIDE = 64;
    static constexpr size_t DEFAULT_HOLD = size_t(4) << 20;   // bytes kept in memory at most

    std::vector<uint64_t> starts;   // starts[i]: where line i * stride starts
    uint64_t stride = FIRST_STRIDE;
    int64_t count = 0;              // lines in the file
    uint64_t end = 0;               // offset after the last line
    size_t limit = DEFAULT_LIMIT;   // kept offsets at most (even, at least 2)
    size_t hold_limit = DEFAULT_HOLD;
    bool held = false;              // text holds the whole file as counted
    std::string text;

    struct Block {
        int64_t number = -1;             // block n: lines n * min(stride, 1024) on
        std::vector<uint64_t> offsets;   // where each of its lines starts, and the next
    };
    Block blocks[2];
    int last_used = 0;
};

// Indexes an open file (a DOS handle, read from its start) with the index's
// limit and first stride. Returns 0, or the DOS error of a failed read (the
// index then ends where reading stopped).
int index_lines(int handle, LineIndex& index);

// Where line k starts, for k from 0 to count (line `count` starts at the
// end); the end when k is out of range.
uint64_t line_start(int handle, LineIndex& index, int64_t k);

// Line k as the reader shows it: at most 499 bytes read, the line feed (and
// a carriage return before it) removed, at most 79 characters.
std::string reader_line(int handle, LineIndex& index, int64_t k);

// The reader's lines per page.
constexpr int READER_ROWS = 34;
