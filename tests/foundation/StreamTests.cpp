/*
 * Tests byte streams for reading and writing over files and memory blocks. Input tests prepare a
 * file in a temporary folder and read it back, or use a small stream that stops early. Text and
 * number formatting is checked by running a writer on a memory stream and comparing the bytes in
 * its block. File output tests look at the size on disk between calls to see when buffered bytes
 * really leave, and then check how errors of the system are reported.
 */
#include "foundation/FileInputStream.h"
#include "foundation/FileOutputStream.h"
#include "foundation/MemoryOutputStream.h"

#include "tests/foundation/FileTestFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <sys/stat.h>

using namespace Vantor;

namespace
{
File file(const std::string& text)
{
    return File(String::fromStdString(text));
}

// Passing the size keeps zero bytes, at which a plain C string would end.
std::string bytesOf(const HeapBlock<unsigned char>& block)
{
    return std::string(reinterpret_cast<const char*>(block.getData()), static_cast<size_t>(block.getSize()));
}

// Runs the writer on a fresh memory stream and returns the bytes that reached its block, without
// closing the stream first.
std::string written(const std::function<void(OutputStream&)>& writer)
{
    HeapBlock<unsigned char> block;
    MemoryOutputStream stream(block);
    writer(stream);
    return bytesOf(block);
}
} // namespace

class StreamTest : public FileTestFolder
{
};

TEST_F(StreamTest, LinesEndAtLineFeedsReturnsAndZeroBytes)
{
    // The length is given because the text contains a zero byte. The \r\n after a must count as
    // one line end, or an empty line would appear before b.
    writeFile("lines", std::string("a\r\nb\rc\nd\ne\0f", 12));
    FileInputStream in(file(path("lines")));

    for (const char* expected : { "a", "b", "c", "d", "e", "f" })
        EXPECT_EQ(in.readNextLine().toStdString(), expected);

    EXPECT_TRUE(in.isExhausted());
    // Reading past the end gives an empty String, not a null one, so a caller has to ask
    // isExhausted() to tell the end from a blank line.
    const String end = in.readNextLine();
    EXPECT_FALSE(end.isNull());
    EXPECT_TRUE(end.isEmpty());
}

TEST_F(StreamTest, PositionsAreClampedToTheFile)
{
    writeFile("ten", "0123456789");
    FileInputStream in(file(path("ten")));

    // Positions outside the file are not an error: -5 becomes 0 and 50 becomes 10, the length.
    EXPECT_TRUE(in.setPosition(-5));
    EXPECT_EQ(in.getPosition(), 0);
    EXPECT_TRUE(in.setPosition(50));
    EXPECT_EQ(in.getPosition(), 10);
    EXPECT_TRUE(in.isExhausted());

    char byte = 0;
    EXPECT_TRUE(in.setPosition(7));
    EXPECT_EQ(in.read(&byte, 1), 1);
    EXPECT_EQ(byte, '7');
    // Reads from the current position, not from the start: after the 7 only 89 is left.
    EXPECT_EQ(in.readEntireStreamAsString().toStdString(), "89");
    EXPECT_EQ(in.getTotalLength(), 10);
}

TEST_F(StreamTest, ReadsTextAndBlocks)
{
    writeFile("text", "h\xC3\xA9llo world");
    FileInputStream in(file(path("text")));

    EXPECT_TRUE(in.isValidUTF8());
    // The check goes through the content but must leave the position where it was.
    EXPECT_EQ(in.getPosition(), 0);
    // The count is in bytes. The accented letter takes two, so six bytes hold five characters.
    EXPECT_EQ(in.readString(6).toStdString(), "h\xC3\xA9llo");
    EXPECT_EQ(in.readEntireStreamAsString().toStdString(), " world");

    HeapBlock<unsigned char> block(2);
    block[0] = 'A';
    block[1] = 'B';
    EXPECT_TRUE(in.setPosition(0));
    // Appends after the two bytes already in the block. The 3 does not limit the total: all 12
    // bytes of the file arrive.
    EXPECT_TRUE(in.readIntoBlock(block, 3));
    EXPECT_EQ(bytesOf(block), "ABh\xC3\xA9llo world");
}

namespace
{
// Says it holds ten bytes but stops delivering after four, as a failing device would.
class StallingStream : public InputStream
{
public:
    int64_t read(void* destination, int count) override
    {
        // With requests for 3 bytes this delivers 3, then 1, then 0 from there on. The lower bound
        // of 0 keeps a negative count from turning into a huge size for memset.
        const int n = std::max(0, std::min(count, 4 - static_cast<int>(position)));
        std::memset(destination, 'x', static_cast<size_t>(n));
        position += n;
        return n;
    }
    int64_t getPosition() override { return position; }
    bool setPosition(int64_t p) override
    {
        position = std::min<int64_t>(p, 4);
        return true;
    }
    // Stays false, because the position cannot pass 4. A reader that waited only for this would
    // loop forever, so it has to notice a read of 0 bytes.
    bool isExhausted() override { return position >= 10; }
    int64_t getTotalLength() override { return 10; }

private:
    int64_t position = 0;
};
} // namespace

TEST_F(StreamTest, ReadingIntoABlockEndsWhenTheStreamStopsDelivering)
{
    StallingStream in;
    HeapBlock<unsigned char> block;
    // The result is false because fewer bytes came than the stream announced, yet the four that
    // did arrive stay in the block.
    EXPECT_FALSE(in.readIntoBlock(block, 3));
    EXPECT_EQ(bytesOf(block), "xxxx");
}

TEST_F(StreamTest, Utf8CheckRefusesBadBytesAndInnerZeros)
{
    // A lone C3 is a lead byte with its continuation missing. A zero byte inside the content makes
    // it invalid as well, while an empty file passes.
    const struct
    {
        const char* name;
        std::string content;
        bool valid;
    } cases[] = {
        { "plain", "{ \"Name\" : \"x\" }", true },
        { "empty", "", true },
        { "lead0xFC", "ab\xFC", false },
        { "cutShort", "ab\xC3", false },
        { "innerZero", std::string("a\0b", 3), false },
    };

    for (const auto& c : cases)
    {
        writeFile(c.name, c.content);
        FileInputStream in(file(path(c.name)));
        EXPECT_EQ(in.isValidUTF8(), c.valid) << c.name;
    }
}

TEST_F(StreamTest, InputThatIsNotARegularFileFailsWithTheSystemText)
{
    makeFolder("folder");
    // A pipe with no writer must fail at once rather than wait for one.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // Only a regular file is accepted: a folder gives EISDIR, while a pipe and a device give
    // EINVAL. The device would otherwise supply zero bytes without end.
    const struct
    {
        std::string path;
        int error;
    } cases[] = {
        { path("missing"), ENOENT },
        { path("folder"), EISDIR },
        { path("pipe"), EINVAL },
        { "/dev/zero", EINVAL },
    };

    for (const auto& c : cases)
    {
        FileInputStream in(file(c.path));
        char buffer[4];
        EXPECT_FALSE(in.getStatus().wasOk()) << c.path;
        EXPECT_EQ(in.getStatus().getMessage().toStdString(), std::strerror(c.error));
        // After a failed open the stream acts as if it were at its end, so a loop that reads until
        // exhausted stops at once.
        EXPECT_EQ(in.read(buffer, 4), 0);
        EXPECT_TRUE(in.isExhausted());
        EXPECT_TRUE(in.readNextLine().isEmpty());
    }
}

TEST(OutputStreamTextTest, LoneLineFeedsBecomeReturnLineFeed)
{
    // A line feed gains a return only if none stands before it, so an existing \r\n is not doubled
    // and a return on its own is left alone.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        { "x\ny\r\nz\r", "x\r\ny\r\nz\r" },
        { "\n\n", "\r\n\r\n" },
        { "plain", "plain" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ(written([&](OutputStream& out) { EXPECT_TRUE(out.writeText(String(c.text))); }), c.expected)
            << c.text;

    // A null String counts as success and writes nothing.
    EXPECT_EQ(written([](OutputStream& out) { EXPECT_TRUE(out.writeText(String())); }), "");
}

TEST(OutputStreamTextTest, Utf16IsLittleEndianWithOptionalMark)
{
    const String text("a\n\xC3\xA9\xF0\x9F\x98\x80");
    // The 14 bytes are the mark FF FE, a, the return and line feed made from \n, the accented
    // letter, and the surrogates D83D and DE00 for the last character, each low byte first. The
    // literal is split after \xFE because the a would be read as another hex digit.
    EXPECT_EQ(written([&](OutputStream& out) { EXPECT_TRUE(out.writeText(text, true, true)); }),
              std::string("\xFF\xFE"
                          "a\0\r\0\n\0\xE9\0\x3D\xD8\x00\xDE",
                          14));
    EXPECT_EQ(written([&](OutputStream& out) { out.writeText(String("\r\n"), true, false); }),
              std::string("\r\0\n\0", 4));
}

TEST(OutputStreamTextTest, ShiftOperatorsWriteText)
{
    // A char is written as the character with that code, so E9 comes out as the UTF-8 bytes C3 A9
    // even where char is signed and holds -23. A char16_t is written as a number instead. Doubles
    // follow the same form as in JSON, six decimals but a bare 0 for zero, and C text has its line
    // feeds converted.
    const struct
    {
        const char* name;
        std::function<void(OutputStream&)> write;
        std::string expected;
    } cases[] = {
        { "charE9", [](OutputStream& o) { o << static_cast<char>(0xE9); }, "\xC3\xA9" },
        { "uchar41", [](OutputStream& o) { o << static_cast<unsigned char>(0x41); }, "A" },
        { "boolTrue", [](OutputStream& o) { o << true; }, "true" },
        { "boolFalse", [](OutputStream& o) { o << false; }, "false" },
        { "char16", [](OutputStream& o) { o << static_cast<char16_t>(65); }, "65" },
        { "int16", [](OutputStream& o) { o << static_cast<int16_t>(-1); }, "-1" },
        { "uint16", [](OutputStream& o) { o << static_cast<uint16_t>(65535); }, "65535" },
        { "int32", [](OutputStream& o) { o << static_cast<int32_t>(-2147483647 - 1); }, "-2147483648" },
        { "uint32", [](OutputStream& o) { o << static_cast<uint32_t>(4294967295u); }, "4294967295" },
        { "int64", [](OutputStream& o) { o << std::numeric_limits<int64_t>::min(); }, "-9223372036854775808" },
        { "uint64", [](OutputStream& o) { o << std::numeric_limits<uint64_t>::max(); }, "18446744073709551615" },
        { "double", [](OutputStream& o) { o << 1.5; }, "1.500000" },
        { "doubleZero", [](OutputStream& o) { o << -0.0; }, "0" },
        { "float", [](OutputStream& o) { o << 0.25f; }, "0.250000" },
        { "cText", [](OutputStream& o) { o << "a\nb"; }, "a\r\nb" },
        { "string", [](OutputStream& o) { o << String("s") << String("t"); }, "st" },
    };

    for (const auto& c : cases)
        EXPECT_EQ(written(c.write), c.expected) << c.name;
}

// Unlike the shift operators, write() stores the raw value with its lowest byte first. The double
// 1.0 has the bits 3FF0000000000000, so F0 3F comes last, and -1.0f is BF800000. A bool takes one
// byte. C text goes out without its terminator and without any line feed conversion.
TEST(OutputStreamTextTest, ValuesAreWrittenAsLittleEndianBytes)
{
    EXPECT_EQ(written([](OutputStream& o) { o.write(int32_t(0x01020304)); }), "\x04\x03\x02\x01");
    EXPECT_EQ(written([](OutputStream& o) { o.write(uint16_t(0xABCD)); }), "\xCD\xAB");
    EXPECT_EQ(written([](OutputStream& o) { o.write(char16_t(0x20AC)); }), "\xAC\x20");
    EXPECT_EQ(written(
                  [](OutputStream& o)
                  {
                      o.write(true);
                      o.write(false);
                  }),
              std::string("\x01\x00", 2));
    EXPECT_EQ(written([](OutputStream& o) { o.write(1.0); }), std::string("\0\0\0\0\0\0\xF0\x3F", 8));
    EXPECT_EQ(written([](OutputStream& o) { o.write(-1.0f); }), std::string("\0\0\x80\xBF", 4));
    EXPECT_EQ(written([](OutputStream& o) { o.write("no\nconversion"); }), "no\nconversion");
}

TEST(MemoryOutputStreamTest, GrowsTheBlockToWhatIsWritten)
{
    HeapBlock<unsigned char> block;
    MemoryOutputStream out(block);

    EXPECT_TRUE(out.write("abc", 3));
    EXPECT_TRUE(out.write("def", 3));
    // The size of the block always matches the bytes written here, so a caller can use it as the
    // length of the output.
    EXPECT_EQ(block.getSize(), 6);
    EXPECT_EQ(out.getPosition(), 6);

    EXPECT_TRUE(out.setPosition(1));
    // Writing in the middle overwrites and does not cut off what follows.
    EXPECT_TRUE(out.write("X", 1));
    EXPECT_EQ(bytesOf(block), "aXcdef");

    // Going past the end is allowed. The write at 8 then grows the block to 9 bytes, leaving a gap
    // at 6 and 7 whose content is not checked.
    EXPECT_TRUE(out.setPosition(8));
    EXPECT_TRUE(out.write("Z", 1));
    EXPECT_EQ(block.getSize(), 9);
    EXPECT_EQ(block[8], 'Z');

    // A negative position is refused here, while the file input stream clamps it to 0.
    EXPECT_FALSE(out.setPosition(-1));
    EXPECT_TRUE(out.flush());
    EXPECT_TRUE(out.close());
    EXPECT_TRUE(out.getStatus().wasOk());
}

TEST_F(StreamTest, FileOutputBuffersSmallWritesAndWritesLargeOnesDirectly)
{
    const std::string target = path("buffered");
    FileOutputStream out(file(target), 4);
    // Asks the file system rather than the stream, so bytes still in the buffer do not count.
    auto onDisk = [&] { return std::filesystem::file_size(target); };

    EXPECT_TRUE(out.write("abc", 3));
    EXPECT_EQ(onDisk(), 0u);
    // The fourth byte would fill the buffer, so the first three go to disk and d is held back,
    // which gives 3 and not 4.
    EXPECT_TRUE(out.write("d", 1));
    EXPECT_EQ(onDisk(), 3u);
    // Ten bytes do not fit into the buffer. The waiting d has to go first to keep the order, then
    // the ten are written directly: 4 + 10 = 14.
    EXPECT_TRUE(out.write("0123456789", 10));
    EXPECT_EQ(onDisk(), 14u);
    EXPECT_EQ(out.getPosition(), 14);

    EXPECT_TRUE(out.setPosition(1));
    EXPECT_TRUE(out.write("X", 1));
    EXPECT_TRUE(out.close());
    EXPECT_EQ(readFile(target), "aXcd0123456789");
    EXPECT_TRUE(out.getStatus().wasOk());
}

TEST_F(StreamTest, FileOutputAppendsUnlessCleared)
{
    writeFile("existing", "old");

    {
        FileOutputStream out(file(path("existing")), 16384);
        // Opening an existing file starts at its end, so new text is appended. Leaving the scope
        // without close() must still write out the buffer.
        EXPECT_EQ(out.getPosition(), 3);
        EXPECT_TRUE(out.writeText(String("+new\n")));
    }
    EXPECT_EQ(readFile(path("existing")), "old+new\r\n");

    {
        FileOutputStream out(file(path("existing")), 16384);
        // Empties the file and returns to position 0; without this the text would follow the old
        // content.
        EXPECT_TRUE(out.clear().wasOk());
        EXPECT_EQ(out.getPosition(), 0);
        EXPECT_TRUE(out.write("fresh"));
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(readFile(path("existing")), "fresh");
}

TEST_F(StreamTest, FailedWritesAreReportedEvenWhenBuffered)
{
    // The device takes the open and refuses every byte, as a full disk does.
    FileOutputStream full(file("/dev/full"), 16);
    ASSERT_TRUE(full.getStatus().wasOk());
    EXPECT_TRUE(full.write("abc", 3)); // only buffered so far
    // The error of a buffered write shows up only when the bytes are sent on, so a caller has to
    // check flush() or close() and not just write().
    EXPECT_FALSE(full.flush());
    EXPECT_EQ(full.getStatus().getMessage().toStdString(), std::strerror(ENOSPC));
    EXPECT_FALSE(full.write("0123456789abcdefXYZ", 19));
    EXPECT_FALSE(full.close());

    // The folder does not exist, so opening fails and the status says so at once. A small write
    // still succeeds because it only reaches the buffer.
    FileOutputStream nowhere(file(path("missing/file")), 16);
    EXPECT_EQ(nowhere.getStatus().getMessage().toStdString(), std::strerror(ENOENT));
    EXPECT_TRUE(nowhere.write("abc", 3)); // only buffered so far
    EXPECT_FALSE(nowhere.write("0123456789abcdefXYZ", 19));
    EXPECT_FALSE(nowhere.close());
    EXPECT_FALSE(nowhere.clear().wasOk());

    FileOutputStream closed(file(path("closed")), 16);
    EXPECT_TRUE(closed.close());
    // Closing does not stop the buffer from taking bytes; the flush then fails with the system's
    // bad descriptor error.
    EXPECT_TRUE(closed.write("late", 4));
    EXPECT_FALSE(closed.flush());
    EXPECT_EQ(closed.getStatus().getMessage().toStdString(), std::strerror(EBADF));
}

TEST_F(StreamTest, FileOutputWithoutBufferWritesEveryCallDirectly)
{
    const std::string target = path("direct");
    FileOutputStream out(file(target), 0);
    EXPECT_TRUE(out.write("a", 1));
    // With a buffer size of 0 the byte is on disk before any flush or close.
    EXPECT_EQ(std::filesystem::file_size(target), 1u);
    EXPECT_FALSE(out.setPosition(-1));
    EXPECT_TRUE(out.setPosition(0));
    EXPECT_TRUE(out.write("b", 1));
    EXPECT_TRUE(out.close());
    EXPECT_EQ(readFile(target), "b");
}
