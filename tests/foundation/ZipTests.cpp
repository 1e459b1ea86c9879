/*
 * Exercises ZipFile against archives built in memory with libzip, so the reader is compared with
 * an independent writer. makeArchive turns a list of members into archive bytes, and the tests
 * then check the listing, the extracted bytes and the returned Result. The last test damages
 * chosen header and data bytes of a valid archive and expects the member to be refused without
 * output. The damage relies on fixed ZIP header offsets and on a member name one character long.
 */
#include "foundation/FileOutputStream.h"
#include "foundation/MemoryOutputStream.h"
#include "foundation/ZipFile.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Vantor;

namespace
{
struct Member
{
    std::string name;
    std::string content;
    bool deflate;
    std::string comment;
};

// An archive written by libzip's own writer into memory.
std::vector<unsigned char> makeArchive(const std::vector<Member>& members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive gives up its reference to the target; this extra one keeps the buffer
    // alive so the finished bytes can be read back, and zip_source_free below drops it.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);

    for (const Member& member : members)
    {
        // The final 0 leaves ownership with the caller and libzip reads the content only when the
        // archive is closed, so members has to outlive zip_close.
        zip_source_t* data = zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, member.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 member.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 1700000000, 0);

        if (!member.comment.empty())
            zip_file_set_comment(archive, static_cast<zip_uint64_t>(index), member.comment.data(),
                                 static_cast<zip_uint16_t>(member.comment.size()), 0);
    }

    // Compression and writing happen here; until now the target holds no archive.
    zip_close(archive);

    std::vector<unsigned char> bytes;
    zip_source_open(target);
    // The position at the end gives the archive's length; the source is then rewound before
    // reading.
    zip_source_seek(target, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(zip_source_tell(target)));
    zip_source_seek(target, 0, SEEK_SET);
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

// Covers a stored member with a comment, a deflated one of 3000 + 4 = 3004 bytes in a subfolder,
// and one without content. The tests address them by these positions.
const std::vector<Member> threeMembers = {
    { "Config.json", "{ \"Cabinets\" : [ ] }", false, "settings" },
    { "IR/Cab 1.wav", std::string(3000, 'x') + "tail", true, "" },
    { "empty", "", false, "" },
};

std::string bytesOf(const HeapBlock<unsigned char>& block)
{
    return std::string(reinterpret_cast<const char*>(block.getData()), static_cast<size_t>(block.getSize()));
}

// Computes the checksum bit by bit, independently of libzip and ZipFile. The complement is taken
// in 32 bits before the result is widened, so the upper half of the return value is zero.
uint64_t crc32Of(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : data)
    {
        crc ^= byte;
        // The subtraction gives a mask of all ones when the lowest bit is set and zero otherwise,
        // so the constant is mixed in just for set bits.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Offset of the first central-directory record.
size_t centralRecord(const std::vector<unsigned char>& bytes)
{
    // Adding 4 to i, rather than subtracting it from the size, avoids an unsigned wrap for inputs
    // shorter than four bytes.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, "PK\x01\x02", 4) == 0)
            return i;

    return 0;
}
} // namespace

TEST(ZipFileTest, ListsMembersInCentralDirectoryOrder)
{
    const auto bytes = makeArchive(threeMembers);
    ZipFile zip(bytes.data(), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(zip.getNumEntries(), 3);

    const struct
    {
        const char* name;
        int64_t size;
        int32_t method;
        const char* comment;
    } expected[] = {
        { "Config.json", 20, 0, "settings" },
        { "IR/Cab 1.wav", 3004, 8, "" },
        { "empty", 0, 0, "" },
    };

    for (int i = 0; i < 3; ++i)
    {
        const ZipFile::Entry* entry = zip.getEntry(i);
        EXPECT_EQ(entry->owner, &zip);
        EXPECT_EQ(entry->index, uint32_t(i));
        EXPECT_EQ(entry->name.toStdString(), expected[i].name);
        EXPECT_EQ(entry->comment.toStdString(), expected[i].comment);
        EXPECT_EQ(entry->uncompressedSize, expected[i].size);
        EXPECT_EQ(entry->method, expected[i].method);
        // ZIP's classic time field counts in steps of two seconds, hence the tolerance.
        EXPECT_NEAR(double(entry->time), 1700000000.0, 2.0);
    }

    // A stored member takes as many bytes as its content, while the 3004 repetitive bytes must
    // shrink.
    EXPECT_EQ(zip.getEntry(0)->compressedSize, 20);
    EXPECT_LT(zip.getEntry(1)->compressedSize, 3004);
    EXPECT_EQ(zip.getEntry(0)->crc32, crc32Of(threeMembers[0].content));
    EXPECT_EQ(zip.getEntry(1)->crc32, crc32Of(threeMembers[1].content));
    EXPECT_EQ(zip.getEntry(String("IR/Cab 1.wav")), zip.getEntry(1));
    // Lookup by name is case-sensitive, and a null name finds nothing.
    EXPECT_EQ(zip.getEntry(String("config.json")), nullptr);
    EXPECT_EQ(zip.getEntry(String()), nullptr);
}

TEST(ZipFileTest, ExtractsExactlyTheMemberBytes)
{
    const auto bytes = makeArchive(threeMembers);
    ZipFile zip(bytes.data(), static_cast<int64_t>(bytes.size()));

    for (uint32_t i = 0; i < 3; ++i)
    {
        HeapBlock<unsigned char> block;
        MemoryOutputStream out(block);
        const Result result = zip.readEntry(i, out);
        EXPECT_TRUE(result.wasOk()) << i;
        EXPECT_EQ(result.getMessage().toStdString(), "OK");
        // The block is read while the stream still exists, so its size must already match what was
        // written.
        EXPECT_EQ(bytesOf(block), threeMembers[i].content) << i;
    }

    HeapBlock<unsigned char> block;
    MemoryOutputStream out(block);
    // Index 3 is one past the last member: the call fails with "KO" and code 0 and writes nothing.
    const Result beyond = zip.readEntry(3, out);
    EXPECT_FALSE(beyond.wasOk());
    EXPECT_EQ(beyond.getCode(), 0);
    EXPECT_EQ(beyond.getMessage().toStdString(), "KO");
    EXPECT_EQ(block.getSize(), 0);
}

TEST(ZipFileTest, TheResultIsTheDestinationsStatus)
{
    const auto bytes = makeArchive(threeMembers);
    ZipFile zip(bytes.data(), static_cast<int64_t>(bytes.size()));

    // The folder does not exist, so the stream cannot open its file and carries a failed status
    // from the start. The archive itself is good, so the failure must come from the destination.
    FileOutputStream nowhere(File(String("/nonexistent-folder/x")), 0);
    const Result result = zip.readEntry(0, nowhere);
    EXPECT_FALSE(result.wasOk());
    EXPECT_EQ(result.getMessage().toStdString(), nowhere.getStatus().getMessage().toStdString());
}

TEST(ZipFileTest, SurvivesTheArchiveBlockGoingAway)
{
    auto bytes = makeArchive(threeMembers);
    ZipFile zip(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Zeroing before the release makes a reader that still points into this block fail clearly
    // instead of finding the old bytes by luck.
    std::fill(bytes.begin(), bytes.end(), 0);
    bytes.clear();
    bytes.shrink_to_fit();

    HeapBlock<unsigned char> block;
    MemoryOutputStream out(block);
    EXPECT_TRUE(zip.readEntry(1, out).wasOk());
    EXPECT_EQ(bytesOf(block), threeMembers[1].content);
}

TEST(ZipFileTest, DamagedArchivesListNothingOrRefuseTheMember)
{
    const std::string notZip = "this is not a zip archive, just text";
    ZipFile text(notZip.data(), static_cast<int64_t>(notZip.size()));
    ZipFile nothing(nullptr, 0);

    for (ZipFile* zip : { &text, &nothing })
    {
        EXPECT_EQ(zip->getNumEntries(), 0);
        HeapBlock<unsigned char> block;
        MemoryOutputStream out(block);
        EXPECT_EQ(zip->readEntry(0, out).getMessage().toStdString(), "KO");
    }

    // The true size is 501 bytes. With a 30-byte local header and a one-byte name, the member's
    // data starts at offset 31.
    const auto good = makeArchive({ { "a", std::string(500, 'a') + "b", true, "" } });
    const size_t central = centralRecord(good);
    // centralRecord returns 0 when it finds nothing, which would send the edits below into the
    // local header.
    ASSERT_GT(central, 0u);

    // Each damage keeps the directory readable but leaves a member that must not be trusted.
    auto corruptData = good;
    corruptData[33] ^= 0x55; // inside the deflated data, which starts at 31
    auto largerSize = good;
    // Offset 24 of a central record is the uncompressed size. Its low byte is 0xF5 for 501, so
    // adding or subtracting 1 gives 502 or 500 without a carry.
    largerSize[central + 24] += 1;
    auto smallerSize = good;
    smallerSize[central + 24] -= 1;
    auto hugeSize = good;
    // Stored little-endian, this claims 0xFFFFFFF0 bytes, just under the 0xFFFFFFFF that marks a
    // ZIP64 size.
    std::memcpy(hugeSize.data() + central + 24, "\xF0\xFF\xFF\xFF", 4);
    auto wrongCrc = good;
    wrongCrc[central + 16] ^= 1;
    // The checksum is also kept at offset 14 of the local header. Flipping the same bit in both
    // keeps the headers in agreement, so just the data can reveal the mismatch.
    wrongCrc[14] ^= 1;

    for (const auto* damaged : { &corruptData, &largerSize, &smallerSize, &hugeSize, &wrongCrc })
    {
        ZipFile zip(damaged->data(), static_cast<int64_t>(damaged->size()));
        ASSERT_EQ(zip.getNumEntries(), 1);
        HeapBlock<unsigned char> block;
        MemoryOutputStream out(block);
        const Result result = zip.readEntry(0, out);
        EXPECT_FALSE(result.wasOk());
        EXPECT_EQ(result.getMessage().toStdString(), "KO");
        // Refusal has to leave the output empty, even where part of the data could be inflated.
        EXPECT_EQ(block.getSize(), 0);
    }
}
