// Small archives written byte by byte, so that tests can hold members no
// packer would write (paths leading out, links, names with wildcards).
#pragma once

#include <string>
#include <vector>

struct ArchiveMember {
    std::string name;
    std::string data;           // the link's target for a link
    bool link = false;
    unsigned mode = 0;          // another Unix file type (a pipe, a device) in ZIP and RAR 4
};

// A ZIP archive with stored members (links as Unix symbolic links).
std::string zip_archive(const std::vector<ArchiveMember>& members);
// An LHA archive with stored (-lh0-) members and level-0 headers; a link
// gets a level-1 header from Unix ("name|target", mode of a link).
std::string lha_archive(const std::vector<ArchiveMember>& members);
// An ARJ archive with stored members, made on Unix (the names as given,
// flags saying nothing about their separators).
std::string arj_archive(const std::vector<ArchiveMember>& members);
// A RAR 4 archive with stored members from Unix (links with their mode).
std::string rar4_archive(const std::vector<ArchiveMember>& members);
// A RAR 5 archive with stored members from Unix (links as redirections).
std::string rar5_archive(const std::vector<ArchiveMember>& members);
// The archive with one byte of the first member's data changed ("data" is
// the data of that member, found in the archive).
std::string with_flipped_byte(std::string archive, const std::string& data);
