// Small archives written byte by byte, so that tests can hold members no
// packer would write (paths leading out, links, names with wildcards).
#pragma once

#include <string>
#include <vector>

struct ArchiveMember {
    std::string name;
    std::string data;           // the link's target for a link
    bool link = false;
};

// A ZIP archive with stored members (links as Unix symbolic links).
std::string zip_archive(const std::vector<ArchiveMember>& members);
// An LHA archive with stored (-lh0-) members and level-0 headers.
std::string lha_archive(const std::vector<ArchiveMember>& members);
