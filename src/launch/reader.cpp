// The internal text reader: counts the lines of a file once, keeps the offset
// of every line and reads only the lines it draws.
#include "launch/reader.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "launch/commands.h"
#include "screen/modal.h"
#include "config/settings.h"
#include "panels/panel.h"
#include "dos/dos.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

constexpr uint64_t LINE_LIMIT = 1999;           // bytes of one counting read
constexpr uint64_t DISPLAY_READ = 499;          // bytes of one display read
constexpr size_t COUNT_CHUNK = 1 << 20;         // bytes read at once while counting
constexpr int IMAGE_OFFSET = 700000;            // the text image in the work buffer
constexpr int IMAGE_W = SCREEN_W;
constexpr int IMAGE_H = READER_ROWS * 12;
constexpr int ROW_BYTES = IMAGE_W * 12;

const Gadget READER_GADGETS[] = {
    {1, 4, 451, 69, 25},    {2, 128, 440, 23, 17}, {3, 128, 460, 24, 17},
    {4, 161, 440, 47, 17},  {5, 161, 460, 47, 17}, {6, 219, 440, 47, 17},
    {7, 219, 460, 47, 17},  {8, 0, 0, 17, 17},     {GADGET_END, 0, 0, 0, 0},
};


// The line table keeps its room from one file to the next.
std::vector<uint64_t> line_table;

struct Reader {
    int handle = -1;
    std::vector<uint64_t>& table = line_table;
    int64_t count = 0;
    int64_t top = 0;
    bool pressed = false;
    uint8_t* image = nullptr;

    int64_t last_top() const { return std::max<int64_t>(count - READER_ROWS, 0); }
    bool at_end() const { return count <= READER_ROWS || top >= count - READER_ROWS; }
};

bool swap_file_path(const char* path)
{
    return std::strlen(path) == 12 && std::strcmp(path + 3, "vizar.tmp") == 0;
}

// 2 when one of the first 999 bytes is a control code below 9, 1 when they
// cannot be read, else 0.
int text_test(int handle)
{
    uint8_t head[999];
    uint64_t done = 0;
    if (dos_read(handle, head, sizeof head, done) != DOS_OK)
        return 1;
    for (uint64_t i = 0; i < done; i++)
        if (head[i] < 9)
            return 2;
    return 0;
}

void draw_released_buttons()
{
    put_block(box_at(20, 25), 128, 440, 23, 17, SCREEN_W);
    put_block(box_at(20, 61), 128, 460, 23, 17, SCREEN_W);
    put_block(main_at(338, 194), 161, 440, 47, 17, SCREEN_W);
    put_block(main_at(386, 194), 161, 460, 47, 17, SCREEN_W);
    put_block(main_at(55, 361), 219, 440, 47, 17, SCREEN_W);
    put_block(main_at(103, 361), 219, 460, 47, 17, SCREEN_W);
}

void draw_reader_screen()
{
    fill_rect(0, 17, 640, 463, PANEL_PAPER);
    put_block(main_at(284, 305), 0, 17, 4, 4, SCREEN_W);
    put_block(main_at(289, 305), 636, 17, 4, 4, SCREEN_W);
    put_block(main_at(284, 310), 0, 436, 4, 46, SCREEN_W);
    put_block(main_at(289, 310), 636, 436, 4, 46, SCREEN_W);
    fill_rect(4, 17, 632, 1, SHADE_1);
    fill_rect(4, 18, 632, 1, SHADE_3);
    fill_rect(4, 19, 632, 1, SHADE_5);
    fill_rect(4, 437, 632, 1, SHADE_1);
    fill_rect(4, 438, 632, 41, SHADE_3);
    fill_rect(4, 479, 632, 1, SHADE_5);
    const int shades[3] = {SHADE_2, SHADE_3, SHADE_4};
    for (int i = 0; i < 3; i++) {
        fill_rect(i, 21, 1, 415, shades[i]);
        fill_rect(637 + i, 21, 1, 415, shades[i]);
    }
    put_block(main_at(559, 212), 4, 451, 69, 25, SCREEN_W);
    draw_released_buttons();
}

void show_image(const Reader& r)
{
    put_block(r.image, 5, 23, 632, IMAGE_H, IMAGE_W);
}

void draw_line(Reader& r, int row, int64_t line)
{
    const std::string text = reader_line(r.handle, r.table, static_cast<uint64_t>(line));
    render_text_row(row, text.c_str(), r.image);
}

void draw_page(Reader& r)
{
    std::memset(r.image, PANEL_PAPER, IMAGE_W * IMAGE_H);
    for (int row = 0; row < READER_ROWS && r.top + row < r.count; row++)
        draw_line(r, row, r.top + row);
    show_image(r);
}

void show_position(const Reader& r, const char* tail)
{
    fill_rect(352, 444, 88, 12, PAPER);
    const std::string text = "Position: " + std::to_string(r.top) + "/" + std::to_string(r.count) + tail;
    draw_text(272, 444, text.c_str(), INK, PAPER);
}

int leave(Reader& r, int result)
{
    hide_pointer();
    put_block(work_buffer, 0, 0, SCREEN_W, SCREEN_H, SCREEN_W);
    dos_close(r.handle);
    return result;
}

// One line up or down: the image moves by a text row and only the new line is read.
void scroll_line(Reader& r, bool down)
{
    hide_pointer();
    if (down) {
        r.top++;
        put_block(main_at(140, 116), 128, 460, 23, 17, SCREEN_W);
        std::memmove(r.image, r.image + ROW_BYTES, ROW_BYTES * (READER_ROWS - 1));
        std::memset(r.image + ROW_BYTES * (READER_ROWS - 1), PANEL_PAPER, ROW_BYTES);
        if (r.top + READER_ROWS - 1 < r.count)
            draw_line(r, READER_ROWS - 1, r.top + READER_ROWS - 1);
    } else {
        r.top--;
        put_block(main_at(140, 97), 128, 440, 23, 17, SCREEN_W);
        std::memmove(r.image + ROW_BYTES, r.image, ROW_BYTES * (READER_ROWS - 1));
        std::memset(r.image, PANEL_PAPER, ROW_BYTES);
        draw_line(r, 0, r.top);
    }
    // Each step is shown at a tick of the clock, whether or not smooth_scroll
    // asks for it: the window presents whole frames, and the loop must keep
    // hearing the mouse while a button is held.
    wait_retrace();
    show_image(r);
    r.pressed = true;
}

// The reader's loop; returns the result of view_file.
int reader_loop(Reader& r)
{
    for (;;) {
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        if (plat_close_requested())
            return leave(r, 4);
        int kind = 0;
        int code = hit_test(READER_GADGETS, mouse_x, mouse_y);
        int button = mouse_buttons;
        if (!((mouse_buttons & 1) && r.pressed)) {
            wait_retrace();
            draw_pointer();
        }
        if (uint16_t word = bios_key_peek()) {
            bios_key_read();
            switch (word) {
            case 0x011B:
                hide_pointer();
                put_sprite(main_at(559, 239), 4, 451, 69, 25);
                return leave(r, 3);
            case 0x48E0: code = 2; button = 1; break;
            case 0x50E0: code = 3; button = 1; break;
            case 0x49E0: code = 4; button = 2; break;
            case 0x51E0: code = 5; button = 2; break;
            case 0x47E0: code = 6; button = 1; break;
            case 0x4FE0: code = 7; button = 1; break;
            default: break;
            }
            discard_keys();
        }

        bool limit = false;
        if (code == 2 && button == 1) {
            if (r.top == 0)
                limit = true;
            else
                scroll_line(r, false), kind = 1;
        } else if (code == 3 && button == 1) {
            if (r.at_end())
                limit = true;
            else
                scroll_line(r, true), kind = 1;
        } else if (code == 4 && button != 0) {
            if (r.top == 0) {
                limit = true;
            } else {
                r.top = std::max<int64_t>(r.top - READER_ROWS, 0);
                hide_pointer();
                put_block(main_at(434, 194), 161, 440, 47, 17, SCREEN_W);
                r.pressed = true;
                kind = 3;
            }
        } else if (code == 5 && button != 0) {
            if (r.at_end()) {
                limit = true;
            } else {
                r.top = std::min(r.top + READER_ROWS, r.last_top());
                hide_pointer();
                put_block(main_at(482, 194), 161, 460, 47, 17, SCREEN_W);
                r.pressed = true;
                kind = 3;
            }
        } else if (code == 6 && button == 1) {
            if (r.top == 0) {
                limit = true;
            } else {
                r.top = 0;
                hide_pointer();
                put_block(main_at(206, 361), 219, 440, 47, 17, SCREEN_W);
                r.pressed = true;
                kind = 3;
            }
        } else if (code == 7 && button == 1) {
            if (r.at_end()) {
                limit = true;
            } else {
                r.top = r.last_top();
                hide_pointer();
                put_block(main_at(254, 361), 219, 460, 47, 17, SCREEN_W);
                r.pressed = true;
                kind = 3;
            }
        } else if (code == 1 && button == 1) {
            hide_pointer();
            put_sprite(main_at(559, 239), 4, 451, 69, 25);
            wait_release();
            return leave(r, 0);
        } else if (code == 8 && button == 1) {
            hide_pointer();
            put_block(main_at(6, 56), 0, 0, 17, 17, SCREEN_W);
            wait_release();
            return leave(r, 4);
        }
        if (limit) {
            wait_release();
            continue;
        }

        if ((mouse_buttons == 0 || code == 0) && r.pressed) {
            hide_pointer();
            draw_released_buttons();
            r.pressed = false;
        }
        if (kind == 3) {
            draw_page(r);
            if ((code == 4 || code == 5) && (mouse_buttons & 1))
                wait_release();
        }
        if (kind != 0)
            show_position(r, "  ");
    }
}

}  // namespace

namespace {

// Records the end of a line that ends at `end` (after its line feed or at the
// end of the file); a line longer than the limit ends after every 1,999 bytes.
inline void end_line(std::vector<uint64_t>& table, uint64_t& start, uint64_t end)
{
    while (end - start > LINE_LIMIT) {
        start += LINE_LIMIT;
        table.push_back(start);
    }
    table.push_back(end);
    start = end;
}

// Calls found(offset) for each line feed of the block, in order; sixteen
// bytes at a time where SSE2 is there.
template <class Found>
void each_line_feed(const char* data, size_t n, Found found)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf16 = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf16)));
        while (hits) {
            found(i + __builtin_ctz(hits));
            hits &= hits - 1;
        }
    }
#else
    while (i < n) {
        const void* hit = std::memchr(data + i, '\n', n - i);
        if (!hit)
            return;
        i = static_cast<const char*>(hit) - data;
        found(i++);
    }
#endif
    for (; i < n; i++)
        if (data[i] == '\n')
            found(i);
}

}  // namespace

int count_lines(int handle, std::vector<uint64_t>& table)
{
    table.assign(1, 0);
    static std::vector<char> chunk(COUNT_CHUNK);
    uint64_t base = 0;       // file offset of the chunk's first byte
    uint64_t start = 0;      // file offset where the current line starts
    for (;;) {
        uint64_t got = 0;
        const int rc = dos_read(handle, chunk.data(), chunk.size(), got);
        if (rc != DOS_OK || got == 0) {
            if (base > start)
                end_line(table, start, base);
            return rc;
        }
        each_line_feed(chunk.data(), got, [&](size_t at) { end_line(table, start, base + at + 1); });
        base += got;
    }
}

std::string reader_line(int handle, const std::vector<uint64_t>& table, uint64_t k)
{
    if (k + 1 >= table.size())
        return {};
    uint64_t position = 0;
    if (dos_seek(handle, static_cast<int64_t>(table[k]), DOS_SEEK_SET, position) != DOS_OK)
        return {};
    char buffer[DISPLAY_READ];
    const uint64_t want = std::min<uint64_t>(DISPLAY_READ, table[k + 1] - table[k]);
    uint64_t got = 0;
    if (dos_read(handle, buffer, want, got) != DOS_OK)
        return {};
    std::string text(buffer, got);
    const size_t lf = text.find('\n');
    if (lf != std::string::npos) {
        text.resize(lf);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    if (text.size() > static_cast<size_t>(TEXT_MAX_CELLS))
        text.resize(TEXT_MAX_CELLS);
    return text;
}

int view_file(const char* path)
{
    Reader r;
    r.image = work_buffer + IMAGE_OFFSET;
    std::memset(r.image, PANEL_PAPER, IMAGE_W * IMAGE_H);
    if (dos_open(path, DOS_READ, r.handle) != DOS_OK)
        return 1;
    const bool swap_mode = swap_file_path(path);
    if (!swap_mode) {
        status_clear();
        if (text_test(r.handle) == 2) {
            dos_close(r.handle);
            return 2;
        }
    }
    uint64_t position = 0;
    dos_seek(r.handle, 0, DOS_SEEK_SET, position);
    save_screen();
    draw_reader_screen();
    if (!swap_mode)
        draw_text(23, 3, "Counting lines...", INK, PAPER);
    count_lines(r.handle, r.table);
    r.count = static_cast<int64_t>(r.table.size()) - 1;
    if (!swap_mode)
        draw_text(23, 3, ("File name: " + std::string(path)).c_str(), INK, PAPER);
    show_position(r, " ");
    draw_page(r);
    return reader_loop(r);
}

// ---------------------------------------------------------------------------
// The Read command

void read_selected_files()
{
    hide_pointer();
    put_sprite(main_at(7, 96), 128, 384, 127, 18);
    Panel& p = active();
    std::vector<std::string> names;
    const int32_t end = std::min<int64_t>(p.entry_count, p.entries.size());
    for (int32_t i = 0; i < end; i++)
        if (p.entries[i].text[0] == 'f')
            names.push_back(entry_name(p.entries[i]));

    for (size_t i = 0; i < names.size(); i++) {
        const std::string& name = names[i];
        const int result = view_file(name.c_str());
        if (result == 2 && i + 1 < names.size()) {
            status_show(("Error: File " + name + " is not a text file. Press <A>bort/<C>ontinue.").c_str());
            const int key = read_char();
            discard_keys();
            status_clear();
            if (key == 'a' || key == 'A' || key == 27)
                break;
        } else if (result == 2) {
            status_show(("Error: File " + name + " is not a text file.").c_str());
        } else if (result == 3) {
            status_show("Aborted by user... ");
            break;
        } else if (result == 4) {
            status_show("Exit! ");
            quit_requested = 1;
            break;
        }
    }
    status_timer = 0;
    wait_release();
    hide_pointer();
    put_block(main_at(128, 384), 128, 384, 127, 18, SCREEN_W);
}
