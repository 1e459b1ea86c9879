/*
 * Collects members in memory and serialises them as a zip archive. Each added member is deflated
 * at once and given the offset its local header will have, so the offsets are right only if the
 * archive is later written in the same order and with the same sizes. Finishing writes headers and
 * data, then the directory that points back at them, then the end record.
 */
#include "tools/cabinets/ZipWriter.h"

#include <stdexcept>
#include <zlib.h>

namespace CabinetData
{

namespace
{
// 2020-01-01 00:00:00 in MS-DOS form.
constexpr uint16_t dosTime = 0;
// Years since 1980 start at bit 9, the month at bit 5 and the day at bit 0: 40 << 9 | 1 << 5 | 1 =
// 0x5021.
constexpr uint16_t dosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;
constexpr uint16_t versionNeeded = 20;
constexpr uint16_t deflated = 8;
// The 4-byte signature plus the 26 bytes of putCommonFields; a field added there must be counted
// here too.
constexpr uint32_t localHeaderSize = 30;

// Low byte first, as zip stores numbers; bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::vector<uint8_t> deflate(const std::vector<uint8_t>& content)
{
    z_stream stream{};
    // Raw deflate (no zlib wrapper), as zip members hold it.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the worst-case size, so a single Z_FINISH call can complete the stream
    // without growing the buffer.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(content.size())));
    stream.next_in = const_cast<Bytef*>(content.data());
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = ::deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    return out;
}

void putCommonFields(std::vector<uint8_t>& out, uint32_t crc, uint32_t compressed, uint32_t size, size_t nameLength)
{
    put16(out, versionNeeded);
    put16(out, 0); // no flags
    put16(out, deflated);
    put16(out, dosTime);
    put16(out, dosDate);
    put32(out, crc);
    put32(out, compressed);
    put32(out, size);
    put16(out, static_cast<uint32_t>(nameLength));
    put16(out, 0); // no extra field
}
} // namespace

void ZipWriter::add(const std::string& name, const std::vector<uint8_t>& content)
{
    Member member;
    member.name = name;
    member.crc = static_cast<uint32_t>(crc32(0L, content.data(), static_cast<uInt>(content.size())));
    member.size = static_cast<uint32_t>(content.size());
    // Taken before written grows. After a first member with a 5-byte name and 100 deflated bytes,
    // the next offset is 30 + 5 + 100 = 135.
    member.offset = written;
    member.deflated = deflate(content);
    written += localHeaderSize + static_cast<uint32_t>(name.size() + member.deflated.size());
    members.push_back(std::move(member));
}

// Works from the stored members without changing them, so it can be called again. With no members
// the result is just the 22-byte end record.
std::vector<uint8_t> ZipWriter::finish() const
{
    std::vector<uint8_t> out;
    for (const Member& member : members)
    {
        put32(out, 0x04034b50);
        putCommonFields(out, member.crc, static_cast<uint32_t>(member.deflated.size()), member.size,
                        member.name.size());
        out.insert(out.end(), member.name.begin(), member.name.end());
        out.insert(out.end(), member.deflated.begin(), member.deflated.end());
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    for (const Member& member : members)
    {
        put32(out, 0x02014b50);
        put16(out, (3 << 8) | versionNeeded); // made on Unix
        putCommonFields(out, member.crc, static_cast<uint32_t>(member.deflated.size()), member.size,
                        member.name.size());
        put16(out, 0);              // no comment
        put16(out, 0);              // disk 0
        put16(out, 0);              // binary
        // The Unix mode sits in the upper 16 bits and is read as such because the host byte above
        // is 3.
        put32(out, 0100644u << 16); // a regular file, rw-r--r--
        put32(out, member.offset);
        out.insert(out.end(), member.name.begin(), member.name.end());
    }
    // Measured before the end record is appended, which must not count as part of the directory.
    const uint32_t directorySize = static_cast<uint32_t>(out.size()) - directoryOffset;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(members.size()));
    put16(out, static_cast<uint32_t>(members.size()));
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

} // namespace CabinetData
