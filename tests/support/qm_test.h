// Shared tools of the tests: temporary folders, running the headless program
// with a script, reading screenshots and reading text back from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/qm_paths.h"

struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t palette[768] = {};
    uint8_t at(int x, int y) const { return pixels[y * width + x]; }
};

// Reads a PCX file of the given size; false when it cannot be read.
bool read_picture(const std::string& path, int width, int height, Picture& out);
// The program's pictures beside the executable (qmdata1.dat ...).
const Picture& main_picture();
const Picture& box_picture();

// Reads `cells` characters of text drawn with draw_text at (x, y) on `paper`
// by matching each 8x12 cell against the font; '?' for a cell no glyph fits.
// Trailing blanks are kept.
std::string read_text(const Picture& shot, int x, int y, int cells, int paper);
// The status line's text (cells from (23, 3) on PAPER), trailing blanks cut.
std::string status_text(const Picture& shot);

struct RunResult {
    int status = -1;
    std::string output;         // standard output and standard error
};

// Runs the headless program with the script text. The script's folder is
// `dir`; screenshots named in it land there. Extra options follow.
RunResult run_program(const std::string& dir, const std::string& script,
                      const std::vector<std::string>& options = {});
// Runs the program with only these options, without the environment
// variables named in `unset`; its output goes to `dir`/output.txt.
RunResult run_bare(const std::string& dir, const std::vector<std::string>& options,
                   const std::vector<std::string>& unset = {});

void write_file(const std::string& path, const std::string& data);
std::string read_file(const std::string& path);

// The platform layer started in this process, headless, with an empty
// script and no close pending: for tests that drive the platform itself
// (the console, the wheel, the title).
void start_headless_platform();
