// What the archive commands share: the kinds of archive a name stands for,
// finding the packer programs, the scratch file and the write check of the
// target drive.
#pragma once

#include "launch/programs.h"   // program_found

#include <string>
#include <vector>

// The scratch file listings and file lists go through.
constexpr const char* SWAP_FILE = "c:\\vizar.tmp";

enum ArchiveKind : int { NOT_AN_ARCHIVE = 0, ZIP_ARCHIVE, ARJ_ARCHIVE, RAR_ARCHIVE, LHA_ARCHIVE };

// The kind a file name's extension (the text after its first point) names:
// zip, arj, rar, lha or lzh.
int archive_kind(const std::string& name);

// The configured program for the kind (the unpacker for ZIP) when it can be
// found, else "".
std::string unpacker_for(int kind);

// True when the panel path names a folder that can be entered (a panel
// without a usable folder has the path " ").
bool target_ready(const std::string& dos_dir);
// True (and the message shown) when the folder's drive refuses writes.
bool refuse_write_protected(const std::string& dos_dir);

// One word of a packer's argument vector: a switch or command letter goes
// as it is written; a name (an archive, a file, a folder, a target) goes as
// the host path it stands for.
struct PackerWord {
    std::string text;
    bool name = false;
};
inline PackerWord as_is(std::string text) { return {std::move(text), false}; }
inline PackerWord as_name(std::string text) { return {std::move(text), true}; }

// Runs the configured program with the words and waits; standard output goes
// to output_file (a DOS or host path, never written through a link) when it
// is given. A batch file runs through the command interpreter. The exit
// status, or -1 when nothing could be started.
int run_packer(const std::string& program, const std::vector<PackerWord>& words,
               const std::string& output_file = "");
