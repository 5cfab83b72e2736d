/*
 * Builds small archives in memory for the tests, in ZIP, LHA, ARJ, RAR 4 and RAR 5 form. Each
 * member is stored uncompressed, with fixed time stamps, from a name, its data, an optional Unix
 * mode and a link flag. A name ending in '/' marks a folder. The helpers supply the checksums each
 * format needs (CRC-32, a 16-bit CRC and byte sums), little-endian fields and RAR 5
 * variable-length integers. with_flipped_byte then spoils one byte so that checksum errors can be
 * tested.
 */
#include "support/archive_files.h"

#include <cstdint>

namespace {

// Standard reflected CRC-32, with initial value and final XOR both all ones; the empty string
// gives 0.
uint32_t crc32(const std::string& data)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Reflected 16-bit CRC with initial value 0 and no final XOR, so crc16("") is 0.
uint16_t crc16(const std::string& data)
{
    uint16_t c = 0;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    }
    return c;
}

// Little-endian: 0x1234 is written as 0x34, then 0x12. Any bits above 16 are dropped.
void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// put32 writes the low word first, so the zero time half comes before the date half, which is the
// order the DOS time fields use.
constexpr uint32_t DOS_TIME = 0x5A8C0000;   // 12 April 2025, midnight
constexpr uint32_t UNIX_TIME = 1744416000;

}  // namespace

std::string zip_archive(const std::vector<ArchiveMember>& members)
{
    std::string out, central;
    for (const ArchiveMember& m : members) {
        // Recorded so that the central directory entry can point back at this local header.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(m.data);
        const uint32_t size = static_cast<uint32_t>(m.data.size());
        out += "PK\x03\x04";
        put16(out, 10);              // version needed
        put16(out, 0);               // flags
        put16(out, 0);               // stored
        put32(out, DOS_TIME);
        put32(out, crc);
        // Because the member is stored, the compressed and uncompressed sizes are the same.
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<uint32_t>(m.name.size()));
        put16(out, 0);
        out += m.name;
        out += m.data;

        central += "PK\x01\x02";
        put16(central, 0x031E);      // made by: Unix, 3.0
        put16(central, 10);
        put16(central, 0);
        put16(central, 0);
        put32(central, DOS_TIME);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, static_cast<uint32_t>(m.name.size()));
        put16(central, 0);           // extra
        put16(central, 0);           // comment
        put16(central, 0);           // disk
        put16(central, 0);           // internal attributes
        const bool folder = !m.name.empty() && m.name.back() == '/';
        // An explicit mode wins; otherwise links, folders and files take their own defaults. For
        // example, name "d/" with mode 0 gives 040755.
        const uint32_t mode = m.mode != 0 ? m.mode : m.link ? 0120777 : folder ? 040755 : 0100644;
        // The Unix mode goes in the high 16 bits of the external attributes; folders also set the
        // DOS directory bit 0x10 in the low byte.
        put32(central, mode << 16 | (folder ? 0x10 : 0));
        put32(central, offset);
        central += m.name;
    }
    const uint32_t central_at = static_cast<uint32_t>(out.size());
    out += central;
    out += "PK\x05\x06";
    put16(out, 0);
    put16(out, 0);
    // Member counts are 16-bit fields, so more than 65535 members would wrap.
    put16(out, static_cast<uint32_t>(members.size()));
    put16(out, static_cast<uint32_t>(members.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, central_at);
    put16(out, 0);
    return out;
}

namespace {

// A level-1 header from Unix whose mode says link: "name|target", no data.
std::string lha_link(const ArchiveMember& m)
{
    // The link's target travels in the name after '|', and no data area follows the header.
    const std::string name = m.name + "|" + m.data;
    std::string body = "-lh0-";
    // The five bytes counted here are the extension written after the body: one type byte, two
    // bytes of mode and two bytes for the next size.
    put32(body, 5);                  // skip size: the extension below
    put32(body, 0);
    put32(body, DOS_TIME);
    body += '\x20';
    body += '\x01';                  // header level 1
    body += static_cast<char>(name.size());
    body += name;
    put16(body, crc16(""));
    body += 'U';
    put16(body, 5);                  // next: the Unix mode extension
    // The header checksum is the byte sum of the body mod 256. The body size must fit in the
    // single length byte written before it.
    unsigned sum = 0;
    for (unsigned char b : body)
        sum += b;
    std::string out;
    out += static_cast<char>(body.size());
    out += static_cast<char>(sum & 0xFF);
    out += body;
    out += '\x50';
    put16(out, 0120777);
    put16(out, 0);                   // no further extension
    return out;
}

}  // namespace

std::string lha_archive(const std::vector<ArchiveMember>& members)
{
    std::string out;
    for (const ArchiveMember& m : members) {
        if (m.link) {
            out += lha_link(m);
            continue;
        }
        std::string body = "-lh0-";
        put32(body, static_cast<uint32_t>(m.data.size()));
        put32(body, static_cast<uint32_t>(m.data.size()));
        put32(body, DOS_TIME);
        body += '\x20';              // attribute
        body += '\x00';              // header level 0
        // The name length is a single byte, so names longer than 255 characters would wrap.
        body += static_cast<char>(m.name.size());
        body += m.name;
        put16(body, crc16(m.data));
        unsigned sum = 0;
        for (unsigned char b : body)
            sum += b;
        out += static_cast<char>(body.size());
        out += static_cast<char>(sum & 0xFF);
        out += body;
        out += m.data;
    }
    // A header-size byte of 0 marks the end of the archive.
    out += '\0';
    return out;
}

namespace {

// One ARJ header block: the marker, the size, the basic header, its CRC and
// no extended header.
std::string arj_block(const std::string& basic)
{
    std::string out = "\x60\xEA";
    put16(out, static_cast<uint32_t>(basic.size()));
    out += basic;
    // The CRC covers only the basic header, not the marker or size in front of it.
    put32(out, crc32(basic));
    put16(out, 0);
    return out;
}

std::string arj_basic(char file_type, uint32_t packed, uint32_t size, uint32_t crc, uint16_t mode,
                      const std::string& name)
{
    std::string b;
    // 30 is the number of bytes written from here up to the name: eight single bytes, four 4-byte
    // fields and two 2-byte fields.
    b += '\x1E';                     // first header size
    b += '\x0B';                     // made by version 11
    b += '\x01';                     // needs version 1
    b += '\x02';                     // Unix
    b += '\x00';                     // flags
    b += '\x00';                     // stored (main header: no security)
    b += file_type;
    b += '\x00';
    put32(b, UNIX_TIME);             // made on Unix: seconds since 1970
    put32(b, packed);                // main header: archive size
    put32(b, size);
    put32(b, crc);
    put16(b, 0);                     // where the file name starts
    put16(b, mode);
    b += '\x00';
    b += '\x00';
    b += name;
    b += '\0';
    b += '\0';                       // no comment
    return b;
}

// RAR 4: a block with its 16-bit header CRC in front.
std::string rar4_block(const std::string& rest)
{
    std::string out;
    // Only the low 16 bits of the CRC-32 of the block are kept.
    put16(out, crc32(rest) & 0xFFFF);
    return out + rest;
}

void put_vint(std::string& out, uint64_t v)
{
    do {
        // Seven bits go in each byte, low bits first, and the top bit is set while more bytes
        // follow. For example, 300 becomes 0xAC, 0x02, and 0 becomes a single 0x00.
        out += static_cast<char>((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
        v >>= 7;
    } while (v != 0);
}

// RAR 5: CRC32 and size in front of the header's fields.
std::string rar5_block(const std::string& fields)
{
    std::string sized;
    // The CRC covers the size prefix as well as the fields.
    put_vint(sized, fields.size());
    sized += fields;
    std::string out;
    put32(out, crc32(sized));
    return out + sized;
}

}  // namespace

std::string arj_archive(const std::vector<ArchiveMember>& members)
{
    // File type 2 makes this block the archive's main header, named "test.arj", with every size
    // and CRC set to 0.
    std::string out = arj_block(arj_basic('\x02', 0, 0, 0, 0, "test.arj"));
    for (const ArchiveMember& m : members) {
        const uint32_t size = static_cast<uint32_t>(m.data.size());
        // Every member is written as an ordinary file with mode 0644; the member's mode and link
        // flag are not used here.
        out += arj_block(arj_basic('\x00', size, size, crc32(m.data), 0644, m.name));
        out += m.data;
    }
    // A header size of 0 ends the archive.
    return out + std::string("\x60\xEA\x00\x00", 4);   // the end
}

std::string rar4_archive(const std::vector<ArchiveMember>& members)
{
    std::string out("Rar!\x1A\x07\x00", 7);
    std::string main = "\x73";
    put16(main, 0);
    // 13 is the length of the whole block: CRC 2, type 1, flags 2, size 2, then the fields of 2
    // and 4.
    put16(main, 13);
    put16(main, 0);
    put32(main, 0);
    out += rar4_block(main);
    for (const ArchiveMember& m : members) {
        const bool folder = !m.name.empty() && m.name.back() == '/';
        // Folder names lose their trailing '/' in both RAR forms.
        const std::string name = folder ? m.name.substr(0, m.name.size() - 1) : m.name;
        const uint32_t size = static_cast<uint32_t>(m.data.size());
        std::string h = "\x74";
        put16(h, 0x8000 | (folder ? 0xE0 : 0));   // data follows; a folder
        // 32 is the length of the fixed part including the CRC (2+1+2+2+4+4+1+4+4+1+1+2+4); the
        // name comes on top.
        put16(h, 32 + static_cast<uint32_t>(name.size()));
        put32(h, size);
        put32(h, size);
        h += '\x03';                 // Unix
        put32(h, crc32(m.data));
        put32(h, DOS_TIME);
        h += '\x14';                 // version 2.0
        h += '\x30';                 // stored
        put16(h, static_cast<uint32_t>(name.size()));
        put32(h, m.mode != 0 ? m.mode : m.link ? 0120777 : folder ? 040755 : 0100644);
        h += name;
        out += rar4_block(h);
        out += m.data;
    }
    std::string end = "\x7B";
    put16(end, 0x4000);
    // 7 is the block length: CRC 2, type 1, flags 2 and size 2.
    put16(end, 7);
    return out + rar4_block(end);
}

std::string rar5_archive(const std::vector<ArchiveMember>& members)
{
    std::string out("Rar!\x1A\x07\x01\x00", 8);
    out += rar5_block(std::string("\x01\x00\x00", 3));   // main header, no flags
    for (const ArchiveMember& m : members) {
        const bool folder = !m.name.empty() && m.name.back() == '/';
        const std::string name = folder ? m.name.substr(0, m.name.size() - 1) : m.name;
        std::string extra;
        // A link carries its target in an extra-area record instead of a data area.
        if (m.link) {
            std::string record;
            put_vint(record, 5);     // file system redirection
            put_vint(record, 1);     // a Unix link
            put_vint(record, 0);
            put_vint(record, m.data.size());
            record += m.data;
            put_vint(extra, record.size());
            extra += record;
        }
        const std::string data = m.link ? std::string() : m.data;
        std::string f;
        put_vint(f, 2);              // file header
        // Flag 0x02 says a data area follows and flag 0x01 says an extra area is present; the
        // extra size is written only in that case.
        put_vint(f, 0x02 | (extra.empty() ? 0 : 0x01));
        if (!extra.empty())
            put_vint(f, extra.size());
        put_vint(f, data.size());
        put_vint(f, 0x02 | 0x04 | (folder ? 0x01 : 0));   // time, CRC, folder
        put_vint(f, data.size());
        // Unlike the ZIP and RAR 4 writers, this one ignores m.mode.
        put_vint(f, m.link ? 0120777 : folder ? 040755 : 0100644);
        put32(f, UNIX_TIME);
        // For a link the data is empty, so this CRC is 0.
        put32(f, crc32(data));
        put_vint(f, 0);              // stored
        put_vint(f, 1);              // Unix
        put_vint(f, name.size());
        f += name;
        f += extra;
        out += rar5_block(f);
        out += data;
    }
    out += rar5_block(std::string("\x05\x00\x00", 3));   // end of archive
    return out;
}

// Flips the lowest bit of the first place where data occurs. That can be inside a header if the
// same bytes appear there first. If data is not found, the archive comes back unchanged.
std::string with_flipped_byte(std::string archive, const std::string& data)
{
    const size_t at = archive.find(data);
    if (at != std::string::npos)
        archive[at] = static_cast<char>(archive[at] ^ 0x01);
    return archive;
}
