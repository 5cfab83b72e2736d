// Where the program finds its files and keeps the user's settings.
//
// A portable program has its pictures and shipped configuration beside the
// executable (the build folder, or any copy of it). An installed one has its
// executable in bin/, the pictures and defaults in share/qmanager/ and the
// programs the configuration names in libexec/qmanager/, found relative to
// the executable so that a moved prefix still works. --program-dir names the
// pictures' folder outright.
#pragma once

#include <string>

// Names of the two settings files.
constexpr const char* SETTINGS_FILE = "QMANAGER.CFG";
constexpr const char* DRIVE_SETTINGS_FILE = "QMDRIVES.CFG";

// The folders of a run, each ending in '/'.
struct ProgramPlaces {
    std::string data;      // pictures and shipped defaults
    std::string tools;     // the programs the configuration names by bare name
    bool portable = true;  // data is the executable's folder or --program-dir
};

// The places of an executable in `exe_dir` ("" data_override = no
// --program-dir): the executable's folder when it holds the pictures, else
// the installed layout's folders relative to it when they do, else the
// executable's folder (whose missing pictures are then reported).
ProgramPlaces plat_find_places(const std::string& exe_dir, const std::string& data_override);

// The places of this run (the executable and --program-dir).
ProgramPlaces plat_places();

// The user's settings folder: $XDG_CONFIG_HOME/qmanager/, else
// ~/.config/qmanager/ ("" when neither can be named).
std::string plat_user_settings_dir();

// Copies each shipped settings file of `data_dir` that `settings_dir` lacks
// into it (QMANAGER.CFG mode 0644, QMDRIVES.CFG 0600; the folder is made
// 0700). A name that exists, a link too, is left alone: a seeded file is the
// user's. 0 when the folder holds a QMANAGER.CFG afterwards.
int plat_seed_settings(const std::string& data_dir, const std::string& settings_dir);

// Where the settings of this run are read and written: the pictures' folder
// of a portable program while its QMANAGER.CFG can be written there (or it
// has none); otherwise the user's settings folder, seeded from the shipped
// defaults; the pictures' folder for reading when that cannot be made.
// `user_dir` is plat_user_settings_dir() outside tests.
std::string plat_choose_settings_dir(const ProgramPlaces& places, const std::string& user_dir);
std::string plat_settings_dir();
