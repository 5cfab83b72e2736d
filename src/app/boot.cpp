// The start-up steps that other subsystems carry out.
#include "app/boot.h"

#include <span>

#include "config/config.h"
#include "config/presets.h"
#include "config/settings.h"
#include "fileops/fs.h"

int boot_read_config() { return read_config(); }
void boot_install_defaults() { install_defaults(settings); }
bool boot_lfn_missing() { return lfn_available() != 0; }
void boot_set_current_drive(char) {}
void boot_drive_table() {}

void boot_apply_presets()
{
    if (read_presets(std::span<Preset, 8>(presets), cur_preset) == 1)
        apply_preset(presets[cur_preset - 1]);
}
