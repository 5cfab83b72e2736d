// The start-up steps that other subsystems carry out.
#pragma once

#include <string>

// Where this run reads and writes QMANAGER.CFG and QMDRIVES.CFG: beside a
// portable program, else the user's settings folder (seeded on first start).
void boot_settings_dir();
// The drive map (defaults, QMDRIVES.CFG, --drive); complaints on the console.
int boot_drive_map();
int boot_read_config();             // 0 when QMANAGER.CFG was read
void boot_install_defaults();
bool boot_lfn_missing();
// The DOS path of the folder named on the command line, into left_path
// (unchanged when none was named or no drive reaches it).
void boot_start_folder(std::string& left_path);
void boot_set_current_drive(char letter);
void boot_drive_table();            // the table, floppy retries, the start drive
void boot_apply_presets();          // the current colour preset, when the file has one
