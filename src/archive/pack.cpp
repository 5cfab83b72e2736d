// Pack: asks for an archive name (kept for the next time) and packs the
// active panel's selection into that archive in the other panel's folder:
// ZIP file by file and folder by folder, ARJ and RAR from the selection list
// in the scratch file.
#include "archive/archive_common.h"
#include "archive/commands.h"
#include "config/config.h"
#include "config/settings.h"
#include "dos/dos.h"
#include "dos/fs.h"
#include "fileops/common.h"
#include "fileops/name_entry.h"
#include "fileops/selection_list.h"
#include "launch/open.h"
#include "panels/panel.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// The name typed last time, and the position after its point (0: none).
std::string archive_name;
int archive_dot = 0;

const char* const NOT_READY = "Undefined error!? Drive not ready?";

void put_saved_screen() { put_block(work_buffer, 0, 0, SCREEN_W, SCREEN_H, SCREEN_W); }

void draw_name_field()
{
    fill_rect(300, 168, 115, 13, 0);
    draw_text(303, 169, (archive_name + static_cast<char>(128)).c_str(), INK, 0);
}

// The dialog's loop: true for OK or Enter, false for Esc, Cancel or the
// right button.
bool ask_archive_name()
{
    put_block(main_at(338, 213), 210, 125, 220, 69, SCREEN_W);
    put_block(box_at(298, 0), 310, 131, 89, 32, SCREEN_W);
    draw_name_field();
    for (;;) {
        if (plat_close_requested())
            return false;
        if (key_waiting()) {
            int c = read_char();
            if (c == 0) {
                discard_keys();   // the scan code of a key without a character
            } else if (c == 27) {
                hide_pointer();
                put_sprite(main_at(559, 239), 217, 161, 69, 25);
                return false;
            } else {
                if (c >= 'a' && c <= 'z')
                    c = c - 'a' + 'A';
                edit_83(archive_name, archive_dot, c);
                hide_pointer();
                draw_name_field();
            }
            if (c == 13)
                return true;
        }
        const int choice = ok_cancel_pass();
        if (choice >= 0)
            return choice == 1;
    }
}

// A name that can only stand for a file in the target folder itself.
bool plain_archive_name(const std::string& name)
{
    return name_is_plain(name) && name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

// The host path of the scratch file for a packer's list switch; the DOS
// name when the drive has no folder (writing the list failed then anyway).
std::string swap_file_for_packer()
{
    std::string host;
    return dos_resolve(SWAP_FILE, host) == DOS_OK ? host : std::string(SWAP_FILE);
}

void pack_zip(const std::string& archive)
{
    if (!program_found(settings.PKZIP)) {
        put_saved_screen();
        status_show("Can't find PKZIP packer!");
        return;
    }
    switch_to_text_screen();
    const Panel& p = active();
    bool stopped = false;
    // A closed window ends the walk: its programs would only be hung up.
    for (int i = 0; i < p.entry_count && !stopped && !plat_close_requested(); i++) {
        const char kind = entry_kind(p.entries[i]);
        const std::string name = path_name(entry_name(p.entries[i]));
        if (kind == 'f') {
            if (!file_exists(name.c_str())) {
                switch_back_to_graphics();
                reload_other_panel();
                status_show(NOT_READY);
                stopped = true;
                break;
            }
            run_packer(settings.PKZIP, {as_name(archive), as_name(name)});
        } else if (kind == 'd') {
            run_packer(settings.PKZIP, {as_is("-P"), as_is("-r"), as_name(archive), as_name(name),
                                        as_name(name + "\\*.*")});
        }
    }
    if (!stopped)
        switch_back_to_graphics();
    reload_other_panel();
    reload_active_panel();
}

// ARJ and RAR: the packer reads the names from the list after its switch.
void pack_from_list(const std::string& program, const char* list_switch, const char* missing,
                    const std::string& archive)
{
    if (!program_found(program)) {
        put_saved_screen();
        status_show(missing);
        return;
    }
    switch_to_text_screen();
    run_packer(program, {as_is("a"), as_is("-y"), as_name(archive),
                         as_is(list_switch + swap_file_for_packer())});
    // The list goes before the panels are read again: a panel on C:\ would
    // otherwise keep showing a scratch file that is no longer there.
    dos_discard(SWAP_FILE);
    switch_back_to_graphics();
    reload_other_panel();
    reload_active_panel();
}

}  // namespace

void pack_selection()
{
    save_screen();
    put_sprite(main_at(7, 96), 384, 460, 127, 18);
    const std::string target = other().path;
    const bool accepted = ask_archive_name();
    wait_release();
    hide_pointer();
    if (!accepted || archive_name.empty()) {
        put_saved_screen();
        return;
    }
    put_saved_screen();
    status_timer = 0;
    bool list_failed = false;
    if (!plain_archive_name(archive_name)) {
        status_show("Error: Can't use this name for an archive!");
    } else if (!target_ready(target)) {
        status_show(NOT_READY);
    } else if (!refuse_write_protected(target)) {
        int kind = ZIP_ARCHIVE;
        if (archive_dot > 0) {
            const std::string ext = archive_name.substr(static_cast<size_t>(archive_dot));
            if (prefix_matches(ext, "ARJ", 3) == 0)
                kind = ARJ_ARCHIVE;
            else if (prefix_matches(ext, "RAR", 3) == 0)
                kind = RAR_ARCHIVE;
        }
        std::string archive = target;
        path_append(archive, archive_name);
        if (kind == ZIP_ARCHIVE) {
            pack_zip(archive);
        } else {
            std::string list = SWAP_FILE;
            if (write_selection_list(list) < 0) {
                put_saved_screen();
                status_show("Can't make list file C:\\VIZAR.TMP");
                list_failed = true;   // what was written stays for a look
            } else if (kind == ARJ_ARCHIVE) {
                pack_from_list(settings.P_ARJ, "!", "Can't find ARJ packer!", archive);
            } else {
                pack_from_list(settings.P_RAR, "@", "Can't find RAR packer!", archive);
            }
        }
    }
    if (!list_failed)
        dos_discard(SWAP_FILE);
    wait_release();
    hide_pointer();
    restore_from_main(384, 460, 127, 18);
}
