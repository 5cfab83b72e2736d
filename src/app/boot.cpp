// The start-up steps that other subsystems carry out.
#include "app/boot.h"

#include <span>

#include "config/config.h"
#include "config/presets.h"
#include "config/settings.h"
#include "dos/drive_table.h"
#include "dos/dos.h"
#include "platform/places.h"
#include "platform/platform.h"
#include "dos/fs.h"

int boot_read_config() { return read_config(); }
void boot_install_defaults() { install_defaults(settings); }
bool boot_lfn_missing() { return lfn_available() != 0; }
void boot_start_folder(std::string& left_path)
{
    std::string path;
    // `left_path` changes only when a folder was named and `dos_full_path` returns 0.
    if (!plat_options.start_folder.empty() && dos_full_path(plat_options.start_folder, path) == 0)
        left_path = path;
}

void boot_set_current_drive(char letter) { (void)dos_set_drive(letter); }  // a drive that is not ready keeps the start drive

void boot_drive_table()
{
    build_drive_table();
    // The retry count is set before `change_drive`, so switching to the start drive already uses
    // it.
    floppy_retries = 5;
    change_drive(current_drive());
}

void boot_settings_dir()
{
    config_dir = plat_settings_dir();
}

int boot_drive_map()
{
    std::string errors;
    // Complaints gathered during `dos_init` are printed once, at the end. The result is returned
    // whether or not any were printed.
    int r = dos_init(config_dir, &errors);
    if (!errors.empty())
        plat_console_write(errors);
    return r;
}

void boot_apply_presets()
{
    // A preset is applied only when `read_presets` returns 1. `cur_preset` counts from 1, so
    // preset 1 is `presets[0]`.
    if (read_presets(std::span<Preset, 8>(presets), cur_preset) == 1)
        apply_preset(presets[cur_preset - 1]);
}
