#include "support/archive_files.h"

#include <cstdint>

namespace {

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

constexpr uint32_t DOS_TIME = 0x5A8C0000;   // 12 April 2025, midnight

}  // namespace

std::string zip_archive(const std::vector<ArchiveMember>& members)
{
    std::string out, central;
    for (const ArchiveMember& m : members) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(m.data);
        const uint32_t size = static_cast<uint32_t>(m.data.size());
        out += "PK\x03\x04";
        put16(out, 10);              // version needed
        put16(out, 0);               // flags
        put16(out, 0);               // stored
        put32(out, DOS_TIME);
        put32(out, crc);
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
        const uint32_t mode = m.link ? 0120777 : folder ? 040755 : 0100644;
        put32(central, mode << 16 | (folder ? 0x10 : 0));
        put32(central, offset);
        central += m.name;
    }
    const uint32_t central_at = static_cast<uint32_t>(out.size());
    out += central;
    out += "PK\x05\x06";
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(members.size()));
    put16(out, static_cast<uint32_t>(members.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, central_at);
    put16(out, 0);
    return out;
}

std::string lha_archive(const std::vector<ArchiveMember>& members)
{
    std::string out;
    for (const ArchiveMember& m : members) {
        std::string body = "-lh0-";
        put32(body, static_cast<uint32_t>(m.data.size()));
        put32(body, static_cast<uint32_t>(m.data.size()));
        put32(body, DOS_TIME);
        body += '\x20';              // attribute
        body += '\x00';              // header level 0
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
    out += '\0';
    return out;
}
