// Stand-ins until the configuration and drive layers land: the configuration
// counts as read with its initial values.
#include "app/boot.h"

#include "config/settings.h"
#include "fileops/fs.h"

Settings settings;
Preset presets[8];
int32_t cur_preset = 1;

int boot_read_config() { return 0; }
void boot_install_defaults() {}
bool boot_lfn_missing() { return lfn_available() != 0; }
void boot_set_current_drive(char) {}
void boot_drive_table() {}
void boot_apply_presets() {}
