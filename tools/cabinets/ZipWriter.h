#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CabinetData
{
// A standard zip archive of deflated members, written the same to the byte every time: fixed
// member order, one fixed modification time, no extra fields.
class ZipWriter
{
public:
    void add(const std::string& name, const std::vector<uint8_t>& content);
    std::vector<uint8_t> finish() const;

private:
    struct Member
    {
        std::string name;
        uint32_t crc;
        uint32_t size;
        uint32_t offset;
        std::vector<uint8_t> deflated;
    };
    std::vector<Member> members;
    uint32_t written = 0;
};
} // namespace CabinetData
