// The start-up steps that other subsystems carry out.
#pragma once

// The drive map (defaults, QMDRIVES.CFG, --drive); complaints on the console.
int boot_drive_map();
int boot_read_config();             // 0 when QMANAGER.CFG was read
void boot_install_defaults();
bool boot_lfn_missing();
void boot_set_current_drive(char letter);
void boot_drive_table();            // the table, floppy retries, the start drive
void boot_apply_presets();          // the current colour preset, when the file has one
