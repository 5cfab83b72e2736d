// Name patterns: the three matchers, selection by pattern and its dialog.
#include <algorithm>
#include <cstring>

#include "panels/commands.h"
#include "screen/modal.h"
#include "panels/panel.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/layout.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-blind comparison of ASCII letters only, used by all three matchers.
bool same(char a, char b) { return upper(a) == upper(b); }

// The character at i, or 0 past the end (as a zero-terminated text reads).
char at(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// The first position of name whose character equals c, or npos.
size_t first_of(std::string_view name, char c)
{
    for (size_t p = 0; p < name.size(); p++)
        if (same(name[p], c))
            return p;
    return std::string_view::npos;
}

// Returns 0 on a match and 1 otherwise. "*" and "**" take any name, and with no star the
// comparison is exact, by ==. A single star at the front goes to match_leading_star and one
// anywhere else to match_trailing_star, while two or more go to match_inner_stars.
int test_part(std::string_view name, std::string_view part)
{
    if (part == "*" || part == "**")
        return 0;
    const size_t stars = std::count(part.begin(), part.end(), '*');
    if (stars == 0)
        return name == part ? 0 : 1;
    if (stars == 1)
        return part[0] == '*' ? match_leading_star(name, part) : match_trailing_star(name, part);
    return match_inner_stars(name, part);
}

}  // namespace

// Walks name and pattern together, case-blind, until they differ or the name ends; a match needs
// '*' in the pattern at that point, and what follows the star is not compared. Example: "read"
// with "re*" stops at 2 on the star and matches, while "rx" stops at 1 on 'e' and fails.
int match_trailing_star(std::string_view name, std::string_view pattern)
{
    size_t i = 0;
    while (i < name.size() && same(name[i], at(pattern, i)))
        i++;
    return at(pattern, i) == '*' ? 0 : 1;
}

// t is the pattern after its star. Only the first place in name holding t's first character is
// tried, and the name's tail from there must equal t case-blind, length included. Example:
// "report" with "*port" finds 'p' at 2 and the tail "port" matches, while "pport" finds 'p' at 0,
// leaving a 5-character tail, and fails.
int match_leading_star(std::string_view name, std::string_view pattern)
{
    const std::string_view t = pattern.empty() ? pattern : pattern.substr(1);
    const size_t p = first_of(name, at(t, 0));
    if (p == std::string_view::npos)
        return 1;
    const std::string_view rest = name.substr(p);
    if (rest.size() != t.size())
        return 1;
    for (size_t j = 0; j < t.size(); j++)
        if (!same(rest[j], t[j]))
            return 1;
    return 0;
}

// Starts like match_leading_star, but from the first place found it walks while name and t agree
// and matches when t reaches a '*'. Example: "label" with "*ab*" gives t "ab*" and 'a' at 1. Then
// 'b' agrees and 'e' meets '*', so it matches.
int match_inner_stars(std::string_view name, std::string_view pattern)
{
    const std::string_view t = pattern.empty() ? pattern : pattern.substr(1);
    const size_t p = first_of(name, at(t, 0));
    if (p == std::string_view::npos)
        return 1;
    size_t j = 0;
    while (p + j < name.size() && same(name[p + j], at(t, j)))
        j++;
    return at(t, j) == '*' ? 0 : 1;
}

// Returns how many entries were newly selected. The pattern splits at its first dot into a name
// part and up to three extension characters, and both are lowered. Without a dot in the pattern
// the entry's extension is ignored. With one, the entry needs a fitting extension too, so "abc."
// takes only entries that have a dot and a blank extension.
int select_matching(Panel& p, std::string_view pattern)
{
    if (pattern.empty())
        return 0;
    std::string name_part(pattern), ext_part;
    const size_t dot = name_part.find('.');
    const bool pattern_has_ext = dot != std::string::npos;
    if (pattern_has_ext) {
        ext_part = name_part.substr(dot + 1, 3);
        name_part.resize(dot);
    }
    std::transform(name_part.begin(), name_part.end(), name_part.begin(), lower);
    std::transform(ext_part.begin(), ext_part.end(), ext_part.begin(), lower);

    int selected = 0;
    // Bounded by the vector's size as well, so a count larger than the vector reads no slot past
    // its end.
    const int32_t end = std::min<int64_t>(p.entry_count, p.entries.size());
    for (int32_t i = 0; i < end; i++) {
        DirEntry& e = p.entries[i];
        if (e.text[ENTRY_NAME] == '.')
            continue;
        std::string name(e.text + ENTRY_NAME, ENTRY_NAME_LEN), ext;
        const size_t edot = name.find('.');
        const bool entry_has_ext = edot != std::string::npos;
        if (entry_has_ext) {
            ext = name.substr(edot + 1, 3);
            // An extension of only blanks gives npos + 1, which wraps to 0 and leaves it empty.
            ext.resize(ext.find_last_not_of(' ') + 1);
            name.resize(edot);
        } else {
            // Without a dot the name ends at its first blank, or at the field's end when there is
            // none.
            name.resize(std::min(name.find(' '), name.size()));
        }
        bool ok = test_part(name, name_part) == 0;
        if (ok && pattern_has_ext)
            ok = entry_has_ext && test_part(ext, ext_part) == 0;
        if (!ok)
            continue;
        // Only entries marked 'D' or 'F' are selected, by lowering the mark to 'd' or 'f'; an
        // entry already in lower case is not counted again.
        if (e.text[0] == 'D' || e.text[0] == 'F') {
            e.text[0] = static_cast<char>(e.text[0] - 'A' + 'a');
            selected++;
        }
    }
    return selected;
}

// Backspace (8) drops the last character and a second dot is refused. Any other key is added only
// when it falls inside these ranges, which leave out lower-case letters.
void pattern_key(std::string& pattern, int key)
{
    const bool had_dot = pattern.find('.') != std::string::npos;
    if (key == 8) {
        if (!pattern.empty())
            pattern.pop_back();
    } else if (key == '*') {
        pattern += '*';
    } else if (key == '.') {
        if (!had_dot)
            pattern += '.';
    } else if ((key >= 48 && key <= 96) || (key >= 33 && key <= 41) || (key >= 43 && key <= 45) ||
               (key >= 123 && key <= 126)) {
        pattern += static_cast<char>(key);
    }
    // Keeps the 8.3 shape. One call adds at most one character, so one pop_back undoes it.
    // Example: "AB.CDE" plus 'F' has 4 characters after the dot and loses the 'F'.
    const size_t dot = pattern.find('.');
    if (dot == std::string::npos) {
        if (pattern.size() > 8)
            pattern.pop_back();
    } else if (pattern.size() - dot - 1 > 3) {
        pattern.pop_back();
    }
}

// ---------------------------------------------------------------------------
// The dialog

namespace {

enum : int32_t { PATTERN_OK = 1, PATTERN_CANCEL = 2 };

// Hit areas for OK and Cancel on the standard box's buttons, ended by a GADGET_END entry.
const Gadget PATTERN_GADGETS[] = {
    {PATTERN_OK, BOX_OK_BUTTON.x, BOX_OK_BUTTON.y, BOX_OK_BUTTON.w, BOX_OK_BUTTON.h},
    {PATTERN_CANCEL, BOX_CANCEL_BUTTON.x, BOX_CANCEL_BUTTON.y, BOX_CANCEL_BUTTON.w, BOX_CANCEL_BUTTON.h},
    {GADGET_END, 0, 0, 0, 0},
};

// Clears the whole field first, so a backspaced character leaves no trace, and the cursor glyph
// follows the text.
void draw_pattern_field(const std::string& pattern)
{
    hide_pointer();
    fill_area(BOX_FIELD, 0);
    const std::string text = pattern + static_cast<char>(TEXT_CURSOR_GLYPH);
    draw_text(BOX_TEXT_X, BOX_TEXT_Y, text.c_str(), INK, 0);
}

}  // namespace

// The screen under the box is saved into work_buffer and put back on every exit, together with the
// button and the panel that was active on entry. Each pass reads at most one key, then the mouse,
// and waits a retrace. Esc, a right click or a close request cancel; Enter or a left click on OK
// confirm.
void select_by_pattern()
{
    const int side = active_panel;
    using namespace main_pic;
    const Rect box = STANDARD_BOX_PLACE;
    hide_pointer();
    put_piece(MainPicture, PATTERN_PRESSED, SELECT_PATTERN.x, SELECT_PATTERN.y);
    get_block(work_buffer, box.x, box.y, box.w, box.h);
    put_piece(MainPicture, STANDARD_BOX, box.x, box.y);
    put_piece(MainPicture, LABEL_PATTERN, BOX_TITLE_PLACE.x, BOX_TITLE_PLACE.y);

    std::string pattern;
    draw_pattern_field(pattern);
    bool ok = false, escaped = false;
    for (;;) {
        int last_key = -1;
        if (key_waiting()) {
            last_key = read_char();
            // Raised because pattern_key adds no lower-case letters.
            if (last_key >= 'a' && last_key <= 'z')
                last_key -= 'a' - 'A';
            if (last_key == 27) {
                escaped = true;
                break;
            }
            pattern_key(pattern, last_key);
            draw_pattern_field(pattern);
        }
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        wait_retrace();
        draw_pointer();
        const int code = hit_test(PATTERN_GADGETS, mouse_x, mouse_y);
        if (mouse_buttons == 1 && (code == PATTERN_OK || code == PATTERN_CANCEL)) {
            const Rect b = code == PATTERN_OK ? BOX_OK_BUTTON : BOX_CANCEL_BUTTON;
            hide_pointer();
            put_piece_sprite(MainPicture, BUTTON_OVERLAY_69, b.x, b.y);
            ok = code == PATTERN_OK;
            break;
        }
        if (mouse_buttons == 2 || plat_close_requested())
            break;
        // Checked after the mouse, so a click in the same pass decides first; pattern_key adds
        // nothing for 13.
        if (last_key == 13) {
            ok = true;
            break;
        }
    }
    if (!escaped)
        wait_release();
    // The count of selected entries is not used.
    if (ok && !pattern.empty())
        select_matching(panels[side], pattern);

    hide_pointer();
    put_block(work_buffer, box.x, box.y, box.w, box.h, box.w);
    restore_main(SELECT_PATTERN);
    redraw_panel(side, true);
}
