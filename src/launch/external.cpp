// Text edit, Hex edit, View and Play: the selected files of the active panel
// handed to the configured editors, or to the file-type table's command for
// their extension, on the text screen.
#include <algorithm>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/settings.h"
#include "dos/fs.h"
#include "launch/commands.h"
#include "launch/open.h"
#include "launch/programs.h"
#include "panels/panel.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// Passes of the pause after each viewed or played file.
constexpr int PLAY_PAUSE_PASSES = 35;

std::vector<std::string> selected_file_names()
{
    const Panel& p = active();
    std::vector<std::string> names;
    const int64_t end = std::min<int64_t>(p.entry_count, static_cast<int64_t>(p.entries.size()));
    for (int64_t i = 0; i < end; i++)
        if (p.entries[i].text[0] == 'f')
            names.push_back(entry_name(p.entries[i]));
    return names;
}

void press_button(int y)
{
    hide_pointer();
    put_sprite(main_at(7, 96), 128, y, 127, 18);
}

void release_button(int y)
{
    wait_release();
    hide_pointer();
    put_block(main_at(128, y), 128, y, 127, 18, SCREEN_W);
}

// ---------------------------------------------------------------------------
// The editors

struct EditorCommand {
    int button_y;
    const std::string& program;
    const char* missing;
    bool runs_without_selection;
};

// Between two files the user may stop: a waiting key or the left button
// asks for a key, and Esc ends the command.
bool user_stops()
{
    read_mouse(mouse_x, mouse_y, mouse_buttons);
    hide_pointer();
    if (!key_waiting() && (mouse_buttons & 1) == 0)
        return false;
    int key = read_char();
    if (key == 0)
        read_char();
    return key == 27;
}

void edit_selected(const EditorCommand& e)
{
    press_button(e.button_y);
    const std::vector<std::string> names = selected_file_names();
    if (names.empty()) {
        if (e.runs_without_selection) {
            switch_to_text_screen();
            run_program(e.program, {e.program});
            switch_back_to_graphics();
        }
    } else if (!program_found(e.program)) {
        status_show(e.missing);
    } else {
        save_screen();
        plat_set_mode(0x03);
        const char* message = nullptr;
        for (const std::string& name : names) {
            int result = -1;
            if (file_exists(name.c_str())) {
                mouse_restore();
                result = run_program(e.program, {e.program, name});
                mouse_setup(settings.xspeed, settings.yspeed);
            }
            if (result == -1) {
                message = "Undefined error!? ";
                break;
            }
            if (user_stops()) {
                message = "Aborted by user... ";
                break;
            }
        }
        restore_screen();
        if (message != nullptr)
            status_show(message);
    }
    release_button(e.button_y);
}

// ---------------------------------------------------------------------------
// View and Play

// Whether a type list (0, extensions each ended by 0, 0xFF) holds the
// extension, compared without regard to case over the whole of both.
bool type_list_has(const TypeTable& list, const std::string& extension)
{
    size_t pos = 1;
    while (pos < list.size() && list[pos] != 0xFF) {
        std::string entry;
        while (pos < list.size() && list[pos] != 0 && list[pos] != 0xFF)
            entry += static_cast<char>(list[pos++]);
        if (pos < list.size() && list[pos] == 0)
            pos++;
        if (entry.size() == extension.size() &&
            prefix_matches(entry, extension, entry.size()) == 0)
            return true;
    }
    return false;
}

// The pause after a file: 35 passes, each with a look at the mouse. The
// right button, Esc, z or Z stop the walk; other keys are dropped and do
// not count as a pass.
bool pause_stopped()
{
    int counted = 0;
    while (counted < PLAY_PAUSE_PASSES) {
        if (plat_close_requested())
            return true;
        wait_retrace();
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        if (mouse_buttons & 2)
            return true;
        if (key_waiting()) {
            int key = read_char();
            if (key == 0) {
                read_char();
                continue;
            }
            if (key == 27 || key == 'z' || key == 'Z')
                return true;
            continue;
        }
        counted++;
    }
    return false;
}

enum class WalkState { NOTHING, MISSING_PROGRAM, START_FAILURE, ABORTED };

void show_selected(int button_y, const TypeTable& list, const char* missing)
{
    press_button(button_y);
    WalkState state = WalkState::NOTHING;
    bool text_screen = false;
    for (const std::string& name : selected_file_names()) {
        const size_t dot = name.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string extension = name.substr(dot + 1);
        std::string action;
        if (!type_list_has(list, extension) || !find_file_type(extension, action))
            continue;
        if (!program_found(handler_program(action))) {
            state = WalkState::MISSING_PROGRAM;
            break;
        }
        if (!file_exists(name.c_str())) {
            state = WalkState::START_FAILURE;
            break;
        }
        if (!text_screen) {
            save_screen();
            plat_set_mode(0x03);
            text_screen = true;
        }
        mouse_restore();
        HandlerCommand h;
        if (build_handler_command(action, name, h) == 0)
            run_parsed_command(h.command);
        mouse_setup(settings.xspeed, settings.yspeed);
        if (pause_stopped()) {
            state = WalkState::ABORTED;
            break;
        }
    }
    if (text_screen)
        restore_screen();
    switch (state) {
    case WalkState::START_FAILURE: status_show("Undefined error!? Drive not ready?"); break;
    case WalkState::ABORTED: status_show("Aborted by user... "); break;
    case WalkState::MISSING_PROGRAM: status_show(missing); break;
    case WalkState::NOTHING: break;
    }
    release_button(button_y);
}

}  // namespace

void text_edit_command()
{
    edit_selected({441, settings.TEXT_EDIT, "Defined text editor not found! Edit options manually! ", true});
}

void hex_edit_command()
{
    edit_selected({460, settings.HEX_EDIT, "Defined hex editor not found! Edit options. ", false});
}

void view_command()
{
    show_selected(403, settings.ViewTypeList, "Some VIEW-type viewer not found. Edit options. ");
}

void play_command()
{
    show_selected(422, settings.PlayTypeList, "Some PLAY-type program not found. Edit options. ");
}
