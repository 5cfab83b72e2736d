// The internal text reader: counts the lines of a file once, keeps the offset
// of every so many lines and reads only the lines it draws; a small file is
// kept whole in memory while it is counted and never read again.
#include "launch/reader.h"

#include <algorithm>
#include <bit>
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
constexpr size_t COUNT_CHUNK = 1 << 18;         // bytes read at once while counting
constexpr int IMAGE_OFFSET = 700000;            // the text image in the work buffer
constexpr int IMAGE_W = SCREEN_W;
constexpr int IMAGE_H = READER_ROWS * 12;
constexpr int ROW_BYTES = IMAGE_W * 12;

const Gadget READER_GADGETS[] = {
    {1, 4, 451, 69, 25},    {2, 128, 440, 23, 17}, {3, 128, 460, 24, 17},
    {4, 161, 440, 47, 17},  {5, 161, 460, 47, 17}, {6, 219, 440, 47, 17},
    {7, 219, 460, 47, 17},  {8, 0, 0, 17, 17},     {GADGET_END, 0, 0, 0, 0},
};

struct Reader {
    int handle = -1;
    LineIndex index;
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
    const std::string text = reader_line(r.handle, r.index, line);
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

// One line up or down: the image moves by a text row and only the new line
// is read. `press` shows the arrow button pressed (a click or a key).
void scroll_line(Reader& r, bool down, bool press = true)
{
    hide_pointer();
    if (down) {
        r.top++;
        if (press)
            put_block(main_at(140, 116), 128, 460, 23, 17, SCREEN_W);
        std::memmove(r.image, r.image + ROW_BYTES, ROW_BYTES * (READER_ROWS - 1));
        std::memset(r.image + ROW_BYTES * (READER_ROWS - 1), PANEL_PAPER, ROW_BYTES);
        if (r.top + READER_ROWS - 1 < r.count)
            draw_line(r, READER_ROWS - 1, r.top + READER_ROWS - 1);
    } else {
        r.top--;
        if (press)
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
    r.pressed = r.pressed || press;
}

// The wheel: three lines a notch (up > 0), each a step of its own, as far
// as the text goes; true when the text moved.
bool wheel_lines(Reader& r, int notches)
{
    constexpr int LINES_A_NOTCH = 3;
    const bool down = notches < 0;
    const int64_t steps = static_cast<int64_t>(down ? -static_cast<int64_t>(notches) : notches) * LINES_A_NOTCH;
    bool moved = false;
    for (int64_t i = 0; i < steps && !plat_close_requested(); ++i) {
        if (down ? r.at_end() : r.top == 0)
            break;
        scroll_line(r, down, false);
        moved = true;
    }
    return moved;
}

// The reader's loop; returns the result of view_file.
int reader_loop(Reader& r)
{
    for (;;) {
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        if (plat_close_requested())
            return leave(r, 4);
        if (mouse_wheel != 0 && wheel_lines(r, mouse_wheel))
            show_position(r, "  ");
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

constexpr size_t BLOCK_READ = 1 << 16;          // bytes read at once while finding a block's lines
constexpr uint64_t WINDOW_LINES = 1024;         // lines of a block at most

// Follows the lines of a stretch of the file from a line start: `found(at)`
// is called with the start of each next line (after a line feed, or 1,999
// bytes into a line without one).
struct LineFollower {
    uint64_t start = 0;         // where the current line starts

    template <class Next>
    void line_ends(uint64_t end, Next next)
    {
        while (end - start > LINE_LIMIT) {
            start += LINE_LIMIT;
            next(start);
        }
        next(end);
        start = end;
    }
};

// The counting pass: every line start after the first counts a line, and
// every stride-th is kept.
struct Counter {
    LineIndex& index;
    LineFollower follow;
    uint64_t mask;              // stride - 1

    explicit Counter(LineIndex& ix) : index(ix), mask(ix.stride - 1) {}

    // Keeps every second offset and doubles the stride.
    void thin()
    {
        std::vector<uint64_t>& s = index.starts;
        size_t kept = 0;
        for (size_t i = 0; i < s.size(); i += 2)
            s[kept++] = s[i];
        s.resize(kept);
        index.stride *= 2;
        mask = index.stride - 1;
    }

    void line_starts(uint64_t at)
    {
        index.count++;
        if ((static_cast<uint64_t>(index.count) & mask) != 0)
            return;
        if (index.starts.size() >= index.limit) {
            thin();
            if ((static_cast<uint64_t>(index.count) & mask) != 0)
                return;
        }
        index.starts.push_back(at);
    }

    void line_ends(uint64_t end)
    {
        follow.line_ends(end, [this](uint64_t at) { line_starts(at); });
    }

    // The line feeds of one block read at `base`. Where SSE2 is there, sixteen
    // bytes are looked at together, and their line feeds are only counted
    // when no line among them is long or is one the index keeps.
    void block(const char* data, size_t n, uint64_t base)
    {
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i lf16 = _mm_set1_epi8('\n');
        for (; i + 16 <= n; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf16)));
            if (hits == 0)
                continue;
            const uint64_t first_end = base + i + __builtin_ctz(hits) + 1;
            uint64_t lines = 0;
            unsigned last = 0;
            for (unsigned h = hits; h; h &= h - 1) {
                last = h;
                lines++;
            }
            if (first_end - follow.start <= LINE_LIMIT &&
                (static_cast<uint64_t>(index.count) & mask) + lines <= mask) {
                index.count += static_cast<int64_t>(lines);
                follow.start = base + i + __builtin_ctz(last) + 1;
                continue;
            }
            while (hits) {
                line_ends(base + i + __builtin_ctz(hits) + 1);
                hits &= hits - 1;
            }
        }
#endif
        for (; i < n; i++)
            if (data[i] == '\n')
                line_ends(base + i + 1);
    }
};

// Up to `want` bytes of the file from `at` into out: from memory when the
// index holds the file, else read. How many there were.
uint64_t read_span(int handle, const LineIndex& index, uint64_t at, uint64_t want, char* out)
{
    if (index.held) {
        if (at >= index.text.size())
            return 0;
        const uint64_t n = std::min<uint64_t>(want, index.text.size() - at);
        std::memcpy(out, index.text.data() + at, n);
        return n;
    }
    uint64_t position = 0, got = 0;
    if (dos_seek(handle, static_cast<int64_t>(at), DOS_SEEK_SET, position) != DOS_OK ||
        dos_read(handle, out, want, got) != DOS_OK)
        return 0;
    return got;
}

// Lines per block: the stride, up to WINDOW_LINES.
int64_t block_lines(const LineIndex& index)
{
    return static_cast<int64_t>(std::min<uint64_t>(index.stride, WINDOW_LINES));
}

// Finds the line starts of block `number` by reading the file from the kept
// offset at or before it, up to the next kept offset at most.
void read_block(int handle, const LineIndex& index, int64_t number, LineIndex::Block& block)
{
    const int64_t first = number * block_lines(index);
    const int64_t lines = std::min(block_lines(index), index.count - first);
    const size_t kept = static_cast<size_t>(first / static_cast<int64_t>(index.stride));
    const uint64_t from = index.starts[kept];
    const uint64_t to = kept + 1 < index.starts.size() ? index.starts[kept + 1] : index.end;
    int64_t line = static_cast<int64_t>(kept) * static_cast<int64_t>(index.stride);
    block.number = number;
    block.offsets.clear();
    block.offsets.reserve(static_cast<size_t>(lines) + 1);
    if (line == first)
        block.offsets.push_back(from);
    auto wanted = [&]() { return static_cast<int64_t>(block.offsets.size()) <= lines; };
    auto next = [&](uint64_t at) {
        if (++line >= first && wanted())
            block.offsets.push_back(at);
    };
    LineFollower follow{from};
    const bool read_all = line != first || lines > 1;
    if (read_all) {
        static std::vector<char> chunk(BLOCK_READ);
        uint64_t base = from;
        while (base < to && wanted()) {
            const uint64_t got = read_span(handle, index, base, std::min<uint64_t>(chunk.size(), to - base),
                                           chunk.data());
            if (got == 0)
                break;
            for (const char* p = chunk.data(); wanted();) {
                const char* lf = static_cast<const char*>(std::memchr(p, '\n', chunk.data() + got - p));
                if (!lf)
                    break;
                follow.line_ends(base + (lf - chunk.data()) + 1, next);
                p = lf + 1;
            }
            base += got;
        }
    }
    // The last line before the next kept offset ends there; a file that
    // changed since it was counted gives empty lines rather than none.
    if (wanted() && to > follow.start)
        follow.line_ends(to, next);
    while (wanted())
        block.offsets.push_back(to);
}

const LineIndex::Block& block_of(int handle, LineIndex& index, int64_t number)
{
    for (int i = 0; i < 2; i++) {
        if (index.blocks[i].number == number) {
            index.last_used = i;
            return index.blocks[i];
        }
    }
    index.last_used = 1 - index.last_used;
    read_block(handle, index, number, index.blocks[index.last_used]);
    return index.blocks[index.last_used];
}

}  // namespace

int index_lines(int handle, LineIndex& index)
{
    index.starts.assign(1, 0);
    index.stride = std::max<uint64_t>(std::bit_floor(index.stride), 1);
    index.limit = std::max<size_t>(index.limit & ~size_t(1), 2);
    index.count = 0;
    index.end = 0;
    index.blocks[0] = index.blocks[1] = LineIndex::Block{};
    index.text.clear();
    index.held = true;
    static std::vector<char> chunk(COUNT_CHUNK);
    Counter counter(index);
    uint64_t base = 0;       // file offset of the chunk's first byte
    for (;;) {
        uint64_t got = 0;
        const int rc = dos_read(handle, chunk.data(), chunk.size(), got);
        if (rc == DOS_OK && got > 0) {
            counter.block(chunk.data(), got, base);
            base += got;
            if (index.held && index.text.size() + got <= index.hold_limit) {
                index.text.append(chunk.data(), got);
            } else if (index.held) {
                index.held = false;
                std::string().swap(index.text);
            }
        }
        // A read that comes back short has met the end of the file: asking
        // again would only cost another request.
        if (rc != DOS_OK || got < chunk.size()) {
            if (base > counter.follow.start)
                counter.line_ends(base);
            index.end = base;
            return rc;
        }
    }
}

uint64_t line_start(int handle, LineIndex& index, int64_t k)
{
    if (k < 0 || k >= index.count)
        return index.end;
    const int64_t n = block_lines(index);
    const LineIndex::Block& b = block_of(handle, index, k / n);
    return b.offsets[static_cast<size_t>(k % n)];
}

std::string reader_line(int handle, LineIndex& index, int64_t k)
{
    if (k < 0 || k >= index.count)
        return {};
    const int64_t n = block_lines(index);
    const LineIndex::Block& b = block_of(handle, index, k / n);
    const uint64_t from = b.offsets[static_cast<size_t>(k % n)];
    const uint64_t to = b.offsets[static_cast<size_t>(k % n) + 1];
    char buffer[DISPLAY_READ];
    const uint64_t got = read_span(handle, index, from, std::min<uint64_t>(DISPLAY_READ, to - from), buffer);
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
    index_lines(r.handle, r.index);
    r.count = r.index.count;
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
