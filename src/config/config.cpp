/*
 * Holds the global settings and presets, and reads and rewrites the configuration file.
 * read_config_into parses into a copy and only puts it in place on success; the global goes
 * through adopt_settings so the pointer shape follows. It then prints the parser's log and any
 * missing programs, and waits through config_key_wait. The writers read the current file,
 * transform its text and hand it to replace_config. They return 1 on success, 2 when the file
 * can't be read, and 3 when writing fails or memory runs out.
 */
#include "config/config.h"

#include <new>

#include "screen/input.h"
#include "screen/modal.h"
#include "config/config_text.h"
#include "dos/exec.h"
#include "dos/fs.h"
#include "platform/hostfile.h"
#include "platform/platform.h"

Settings settings;
Preset presets[8];
int32_t cur_preset = 1;

std::string config_dir;
// read_config_into waits through this pointer, which starts as plat_key_wait.
uint16_t (*config_key_wait)() = plat_key_wait;

namespace {

const char* const TEMP_NAME = "qmanager.tmp";

// Writes the new text beside the file and puts it in the file's place in
// one step, so a failure at any point leaves the old file as it was.
int replace_config(const std::string& name, const std::string& text)
{
    // The temporary file is placed in the configuration's own folder.
    std::string temp = config_file_path(TEMP_NAME);
    if (host_write_file_synced(temp, text, name) != 0)
        return 3;
    // A failed replace removes the temporary file and leaves the old configuration.
    if (host_replace_file(temp, name) != 0) {
        host_remove_file(temp);
        return 3;
    }
    return 1;
}

// Prints the missing programs and the hint after them; returns true when
// anything was printed.
bool check_programs(const Settings& s, const std::array<bool, PROGRAM_COUNT>& read_none)
{
    bool printed = false;
    bool text_edit_ok = false;
    // Goes in program_check_order. An entry marked in read_none counts as present without being
    // looked up.
    for (int i : program_check_order) {
        const ProgramKey& k = program_keys[i];
        bool ok = read_none[i] || program_exists(s.*k.field);
        if (k.field == &Settings::TEXT_EDIT)
            text_edit_ok = ok;
        if (!ok) {
            plat_console_write(k.missing_message);
            printed = true;
        }
    }
    if (!printed)
        return false;
    // The hint depends on whether the text editor was found: it points to the options screen, or
    // otherwise to editing the file by hand.
    if (text_edit_ok) {
        plat_console_write("\n");
        plat_console_write("Edit options: press options button in Quenzor Manager main screen and then\n");
        plat_console_write("press 'filetypes' button.\n");
    } else {
        plat_console_write("\n");
        plat_console_write("Text editor not found: edit configuration file QMANAGER.CFG with some text\n");
        plat_console_write("editor (like MS-Dos/Win95  EDIT.COM).\n");
    }
    return true;
}

} // namespace

std::string config_file_path(std::string_view name)
{
    // Falls back from config_dir to program_dir and then to the platform's program folder. The
    // name is appended with no separator, so each of these must already end with one.
    std::string dir = config_dir;
    if (dir.empty())
        dir = program_dir.empty() ? plat_program_dir() : program_dir;
    dir += name;
    return dir;
}

// The capitalised name is preferred and is also returned when neither file exists.
std::string config_file_name()
{
    std::string upper = config_file_path("QMANAGER.CFG");
    if (host_is_file(upper))
        return upper;
    std::string lower = config_file_path("qmanager.cfg");
    if (host_is_file(lower))
        return lower;
    return upper;
}

int program_exists(std::string_view path)
{
    if (path.empty())
        return 0;
    // A bare name is looked up as it is started: the program directory
    // first, then PATH, without regard to case.
    if (path.find_first_of("/\\:") == std::string_view::npos)
        return dos_find_program(path).empty() ? 0 : 1;
    return file_exists(path) ? 1 : 0;
}

int read_config()
{
    return read_config_into(settings);
}

int read_config_into(Settings& out)
{
    std::string text;
    int r = host_read_file(config_file_name(), text);
    if (r != 0)
        return r;
    std::string log;
    std::array<bool, PROGRAM_COUNT> read_none{};
    try {
        // Parsing works on a copy, so a bad_alloc leaves out as it was and returns 2.
        Settings s = out;
        parse_config_text(text, s, log, read_none);
        // Long names asked for in the file are dropped when lfn_available reports nonzero.
        if (s.win_long_names == 1 && lfn_available() != 0)
            s.win_long_names = 0;
        if (&out == &settings)
            adopt_settings(std::move(s));
        else
            out = std::move(s);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    plat_console_write(log);
    // The check runs on out, which already holds the new values.
    if (check_programs(out, read_none)) {
        plat_console_write("Press any key to continue...\n");
        config_key_wait();
    }
    return 0;
}

void adopt_settings(Settings&& s)
{
    settings = std::move(s);
    pointer_shape = settings.mouse_shape;
}

// Sets only the fields listed and leaves every other member of s as it was.
void install_defaults(Settings& s)
{
    s.PKUNZIP = "pkunzip";
    s.PKZIP = "pkzip";
    s.P_ARJ = "arj";
    s.P_RAR = "rar";
    s.P_LHA = "lha";
    s.TEXT_EDIT = "edit";
    s.HEX_EDIT = "hex";
    s.RELABEL = "label";
    s.FORMAT = "format";
    s.SHELL = "command.com";
    s.FileTypeTable = {0, 0xFF};
    s.ViewTypeList = {0, 0xFF};
    s.PlayTypeList = {0, 0xFF};
    s.HighlightTable = {0, 0xFF};
    s.highlight_types = 0;
    s.date_bchar = '/';
    s.max_dir_size = 3000;
    s.double_click_time = 16;
    s.ask_delete = 1;
    s.ask_overwrite = 1;
    s.status_delay = 220;
    s.show_copy_progress = 1;
    s.attrib_check_shape = 1;
    s.tab_size = 4;
    s.quick = 0;
    s.system = 0;
    s.unconditional = 1;
    s.check_bad_clusters = 0;
    s.win_long_names = 0;
}

// Returns 2 when the file can't be read, 3 when memory runs out or the replace fails, and
// otherwise 1 from replace_config.
int rewrite_settings(const EditorValues& v)
{
    std::string name = config_file_name();
    std::string text;
    if (host_read_file(name, text) != 0)
        return 2;
    try {
        return replace_config(name, rewrite_settings_text(text, v));
    } catch (const std::bad_alloc&) {
        return 3;
    }
}

// Returns 2 when the file can't be read, otherwise 1 after parse_presets_text fills p and cur.
int read_presets(std::span<Preset, 8> p, int32_t& cur)
{
    std::string text;
    if (host_read_file(config_file_name(), text) != 0)
        return 2;
    parse_presets_text(text, p, cur);
    return 1;
}

int write_presets(std::span<const Preset, 8> p, int32_t cur)
{
    std::string name = config_file_name();
    std::string text;
    if (host_read_file(name, text) != 0)
        return 2;
    try {
        return replace_config(name, write_presets_text(text, p, cur));
    } catch (const std::bad_alloc&) {
        return 3;
    }
}
