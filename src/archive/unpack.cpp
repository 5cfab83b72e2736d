// List and Extract: the selected archives of the active panel through their
// unpackers, listed into the scratch file and shown by the reader, or
// unpacked into the other panel's folder.
#include "archive/archive_common.h"
#include "archive/commands.h"
#include "dos/dos.h"
#include "dos/fs.h"
#include "fileops/common.h"
#include "launch/open.h"
#include "launch/reader.h"
#include "panels/panel.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/text.h"

namespace {

const char* const NOT_READY = "Undefined error!? Drive not ready?";

// The button's normal look back once the mouse is let go.
void release_button(int y)
{
    wait_release();
    hide_pointer();
    restore_from_main(384, y, 127, 18);
}

}  // namespace

void list_archives()
{
    press_grid_button(384, 422);
    dos_discard(SWAP_FILE);
    const Panel& p = active();
    for (int i = 0; i < p.entry_count && !plat_close_requested(); i++) {
        if (entry_kind(p.entries[i]) != 'f')
            continue;
        const std::string name = path_name(entry_name(p.entries[i]));
        if (!file_exists(name.c_str())) {
            status_show(NOT_READY);
            status_timer = 0;
            break;
        }
        const int kind = archive_kind(name);
        const std::string program = unpacker_for(kind);
        if (program.empty())
            continue;
        // Each listing replaces the one before; the screen stays as it is.
        run_packer(program, {as_is(kind == ZIP_ARCHIVE ? "-vb" : "l"), as_name(name)}, SWAP_FILE);
    }
    if (file_exists(SWAP_FILE) && view_file(SWAP_FILE) == 4)
        quit_requested = 1;   // the reader's close box ends the program
    release_button(422);
}

void extract_archives()
{
    press_grid_button(384, 441);
    const std::string target = other().path;
    const Panel& p = active();
    bool text_screen = false, stopped = false;
    for (int i = 0; i < p.entry_count && !plat_close_requested(); i++) {
        if (entry_kind(p.entries[i]) != 'f')
            continue;
        const std::string name = path_name(entry_name(p.entries[i]));
        if (!file_exists(name.c_str())) {
            if (text_screen) {
                switch_back_to_graphics();
                reload_other_panel();
            }
            status_show(NOT_READY);
            status_timer = 0;
            stopped = true;
            break;
        }
        const int kind = archive_kind(name);
        const std::string program = unpacker_for(kind);
        if (program.empty())
            continue;
        std::vector<PackerWord> args;
        switch (kind) {
        case ZIP_ARCHIVE: args = {as_is("-d"), as_is("-o"), as_name(name), as_name(target)}; break;
        case ARJ_ARCHIVE:
            args = {as_is("x"), as_is("-v"), as_is("-y"), as_name(name), as_name(target)};
            break;
        case RAR_ARCHIVE: args = {as_is("x"), as_is("-y"), as_name(name), as_name(target)}; break;
        default: args = {as_is("x"), as_name(name), as_name(target + "\\")}; break;   // a root gets two
        }
        if (!text_screen) {
            if (!target_ready(target)) {
                status_show(NOT_READY);
                status_timer = 0;
                stopped = true;
                break;
            }
            // The mapping may refuse writes the packers would not notice.
            if (refuse_write_protected(target)) {
                status_timer = 0;
                stopped = true;
                break;
            }
            switch_to_text_screen();
            text_screen = true;
        }
        run_packer(program, args);
    }
    if (text_screen && !stopped)
        switch_back_to_graphics();
    if (text_screen) {
        reload_active_panel();
        reload_other_panel();
    }
    release_button(441);
}
