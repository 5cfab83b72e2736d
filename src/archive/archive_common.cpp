/*
 * Sorts file names into archive kinds, maps each kind to its configured unpacker, checks a target
 * folder before anything is written there, and starts packer programs. run_packer builds one
 * quoted command line for batch files. For other programs it builds an argument vector in which
 * only the words marked as names become host paths, optionally with standard output sent to a
 * resolved file.
 */
#include "archive/archive_common.h"

#include "config/settings.h"
#include "dos/dos.h"
#include "dos/drive_file.h"
#include "dos/exec.h"
#include "fileops/common.h"
#include "platform/platform.h"
#include "screen/modal.h"   // program_dir
#include "screen/text.h"

int archive_kind(const std::string& name)
{
    // The extension is taken after the first point, so "a.b.zip" gives "b.zip" and no archive
    // kind.
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return NOT_AN_ARCHIVE;
    std::string ext = name.substr(dot + 1);
    // Only ASCII capitals are lowered, so "FILE.ZIP" matches "zip".
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (ext == "zip")
        return ZIP_ARCHIVE;
    if (ext == "arj")
        return ARJ_ARCHIVE;
    if (ext == "rar")
        return RAR_ARCHIVE;
    if (ext == "lha" || ext == "lzh")
        return LHA_ARCHIVE;
    return NOT_AN_ARCHIVE;
}

std::string unpacker_for(int kind)
{
    const std::string* p = nullptr;
    switch (kind) {
    case ZIP_ARCHIVE: p = &settings.PKUNZIP; break;
    case ARJ_ARCHIVE: p = &settings.P_ARJ; break;
    case RAR_ARCHIVE: p = &settings.P_RAR; break;
    case LHA_ARCHIVE: p = &settings.P_LHA; break;
    default: return "";
    }
    // A configured program that can't be found gives "", the same as an unknown kind.
    return program_found(*p) ? *p : std::string();
}

bool target_ready(const std::string& dos_dir)
{
    // An empty or all-blank path is refused before any search.
    if (dos_dir.find_first_not_of(' ') == std::string::npos)
        return false;
    DosFind f;
    const int r = dos_find_first(dos_join(dos_dir, "*.*"),
                                 DOS_ATTR_DIRECTORY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM, f, false,
                                 DOS_FIND_NAMES);
    dos_find_close(f);
    // A folder where nothing is found (no more files) still counts as ready; only other errors
    // fail.
    return r == DOS_OK || r == DOS_NO_MORE_FILES;
}

bool refuse_write_protected(const std::string& dos_dir)
{
    const char drive = path_drive(dos_dir);
    if (!dos_drive_info(drive).read_only)
        return false;
    status_show((std::string("Error: Disk in drive ") + drive + " is write protected.").c_str());
    return true;
}

int run_packer(const std::string& program, const std::vector<PackerWord>& words,
               const std::string& output_file)
{
    const std::string host = dos_find_program(program);
    if (host.empty())
        return -1;
    // Batch files get the words quoted as written, with no name translation, and output goes
    // through > redirection.
    if (dos_is_batch(host)) {
        std::string line = program;
        for (const PackerWord& w : words)
            line += " \"" + w.text + "\"";
        if (!output_file.empty())
            line += " >" + output_file;
        return dos_run_command_line(line);
    }
    // The adapters name an archive by its DOS path in their listings.
    dos_export_drive_map(program_dir);
    // Only names are translated: a command letter such as x or l stays
    // itself even when the folder holds a file of that name.
    PlatProcess p;
    p.argv.push_back(host);
    for (const PackerWord& w : words)
        p.argv.push_back(w.name ? dos_host_argument(w.text) : w.text);
    // An output name that can't be resolved returns -1 before any process starts.
    if (!output_file.empty() && dos_resolve(output_file, p.output) != DOS_OK)
        return -1;
    return plat_run_process(p);
}
