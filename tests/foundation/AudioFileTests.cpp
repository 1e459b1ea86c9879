/*
 * Builds small WAV and AIFF files in memory and checks the samples, properties and result codes
 * that AudioFile gives for them. The helpers nest: le() and be() write numbers, chunk() wraps a
 * payload, riff() and formChunk() wrap chunks into a whole file, and load() hands the bytes over.
 * channel() copies the decoded floats out for comparison. Later tests cover frame selection,
 * header-only loading, what survives a failed load, and holding the sample buffer, which makes a
 * load on another thread wait until the buffer is given back.
 */
#include "foundation/AudioFile.h"

#include "tests/foundation/FileTestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using Vantor::AudioFile;

namespace
{
using Bytes = std::vector<std::uint8_t>;

void append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Copies the characters without the terminating zero, since chunk ids have a fixed width.
Bytes text(const char* id)
{
    return Bytes(id, id + std::strlen(id));
}

// Lowest byte first: le(0x1234, 2) gives 0x34, 0x12. Higher bytes that do not fit in numBytes are
// dropped.
Bytes le(std::uint64_t value, int numBytes)
{
    Bytes out;
    for (int i = 0; i < numBytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

// Highest byte first, as AIFF stores its numbers: be(0x1234, 2) gives 0x12, 0x34.
Bytes be(std::uint64_t value, int numBytes)
{
    Bytes out;
    for (int i = numBytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& part : parts)
        append(out, part);
    return out;
}

// A chunk with its size and the pad byte after an odd payload; `declared` overrides the size field.
Bytes chunk(const char* id, const Bytes& payload, bool bigEndian, std::int64_t declared = -1)
{
    // Any value from 0 up is written as given, so a test can claim more bytes than it supplies.
    // The 64-bit type keeps 0xFFFFFFFF distinct from the default -1.
    const std::uint64_t size = declared >= 0 ? static_cast<std::uint64_t>(declared) : payload.size();
    Bytes out = cat({ text(id), bigEndian ? be(size, 4) : le(size, 4), payload });
    // The pad byte is not counted in the size field: a payload of three bytes declares 3 but
    // occupies four.
    if (payload.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Bytes riff(const char* form, std::initializer_list<Bytes> chunks)
{
    const Bytes body = cat(chunks);
    // The outer size counts the four bytes of the form name as well as the chunks.
    return cat({ text("RIFF"), le(body.size() + 4, 4), text(form), body });
}

Bytes formChunk(const char* form, std::initializer_list<Bytes> chunks)
{
    const Bytes body = cat(chunks);
    return cat({ text("FORM"), be(body.size() + 4, 4), text(form), body });
}

Bytes fmt(int tag, int channels, int bits, std::int64_t rate = 48000, int blockAlign = -1)
{
    // Bits are rounded up to whole bytes: 12 gives 11/8 + 1 = 2, and 24 gives 3. A blockAlign of 0
    // is written as given. The 64-bit type keeps rate * align from overflowing for the absurd rate
    // tested below.
    const std::int64_t align = blockAlign >= 0 ? blockAlign : channels * ((bits - 1) / 8 + 1);
    return chunk("fmt ",
                 cat({ le(tag, 2), le(channels, 2), le(rate, 4), le(rate * align, 4), le(align, 2), le(bits, 2) }),
                 false);
}

Bytes extensibleFmt(int subTag, int channels, int bits, std::uint32_t mask)
{
    const int align = channels * ((bits - 1) / 8 + 1);
    // The 22 counts what follows it: 2 bytes of valid bits, 4 of channel mask and a 16-byte
    // subformat. The subformat's last 14 bytes are filler, so decoding succeeds only if the format
    // is taken from its first two bytes.
    return chunk("fmt ",
                 cat({ le(0xFFFE, 2), le(channels, 2), le(44100, 4), le(44100 * align, 4), le(align, 2), le(bits, 2),
                       le(22, 2), le(bits, 2), le(mask, 4), le(subTag, 2), Bytes(14, 0xAB) }),
                 false);
}

Bytes wave(const Bytes& format, const Bytes& samples)
{
    return riff("WAVE", { format, chunk("data", samples, false) });
}

// Sample rate 44100 as an 80-bit extended number.
const Bytes rate44100 = { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };

Bytes comm(int channels, std::uint32_t frames, int bits, const Bytes& rate = rate44100,
           const char* compression = nullptr)
{
    // The compression id is appended only on request, because a plain AIFF header ends after the
    // sample rate.
    Bytes payload = cat({ be(channels, 2), be(frames, 4), be(bits, 2), rate });
    if (compression != nullptr)
        append(payload, text(compression));
    return chunk("COMM", payload, true);
}

Bytes ssnd(const Bytes& samples, std::uint32_t offset = 0)
{
    // The offset field announces filler bytes ahead of the first sample, and these must be
    // skipped. With an offset of 3 and one 16-bit sample the payload is 8 + 3 + 2 = 13 bytes, so a
    // pad byte follows too.
    return chunk("SSND", cat({ be(offset, 4), be(0, 4), Bytes(offset, 0xEE), samples }), true);
}

// The defaults select the whole file: start at frame 0 with no limit, because a maximum of 0 means
// no maximum.
int load(AudioFile& file, const Bytes& bytes, std::uint32_t start = 0, std::uint32_t max = 0, bool headerOnly = false)
{
    return file.loadFromMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), start, max, headerOnly);
}

std::vector<float> channel(AudioFile& file, std::uint32_t index)
{
    // Passing false takes no hold on the buffer, so a later load is not blocked. Without samples
    // the result is an empty vector, which fails a comparison instead of crashing.
    const float* data = file.getChannelData(index, false);
    return data == nullptr ? std::vector<float>() : std::vector<float>(data, data + file.getNumFrames());
}

struct DecodeCase
{
    const char* name;
    Bytes bytes;
    int channels;
    int rate;
    std::vector<std::vector<float>> expected; // per channel
};

// The expected values can be represented exactly as floats, so they are compared without a
// tolerance.
std::vector<DecodeCase> decodeCases()
{
    // Integers are divided by half the range of the bytes that store them, so 12-bit 0x4000 in two
    // bytes is 16384/32768 = 0.5. WAV's 8-bit samples are unsigned around 128, giving (255 -
    // 128)/128, while AIFF's are signed, so 0x80 is -1. In the last case the rate bytes mean
    // 47999.9375, which must round to 48000.
    return {
        { "wav16Stereo",
          wave(fmt(1, 2, 16), cat({ le(0x8000, 2), le(0x7FFF, 2), le(0, 2), le(0xFFFF, 2) })),
          2,
          48000,
          { { -1.0f, 0.0f }, { 32767.0f / 32768.0f, -1.0f / 32768.0f } } },
        { "wav8", wave(fmt(1, 1, 8), { 0, 128, 255 }), 1, 48000, { { -1.0f, 0.0f, 127.0f / 128.0f } } },
        { "wav24",
          wave(fmt(1, 1, 24), { 0, 0, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0, 0 }),
          1,
          48000,
          { { -1.0f, 8388607.0f / 8388608.0f, 1.0f / 8388608.0f } } },
        { "wav32", wave(fmt(1, 1, 32), cat({ le(0x80000000u, 4), le(0x40000000, 4) })), 1, 48000, { { -1.0f, 0.5f } } },
        { "wav12BitsUseTwoBytes", wave(fmt(1, 1, 12), le(0x4000, 2)), 1, 48000, { { 0.5f } } },
        { "wavFloat",
          wave(fmt(3, 2, 32), cat({ le(0x3E800000, 4), le(0xBF800000u, 4) })),
          2,
          48000,
          { { 0.25f }, { -1.0f } } },
        { "wavFloatTagWith16BitsIsInteger", wave(fmt(3, 1, 16), le(0xC000, 2)), 1, 48000, { { -0.5f } } },
        { "extensibleFloat",
          riff("WAVE", { extensibleFmt(3, 1, 32, 4), chunk("data", le(0x3F000000, 4), false) }),
          1,
          44100,
          { { 0.5f } } },
        { "extensiblePcm",
          riff("WAVE", { extensibleFmt(1, 2, 16, 3), chunk("data", cat({ le(0x4000, 2), le(0xC000, 2) }), false) }),
          2,
          44100,
          { { 0.5f }, { -0.5f } } },
        { "dataBeforeFmtAndOddJunk",
          riff("WAVE", { chunk("data", le(0x2000, 2), false), chunk("junk", { 1, 2, 3 }, false), fmt(1, 1, 16) }),
          1,
          48000,
          { { 0.25f } } },
        { "aiff8", formChunk("AIFF", { comm(1, 2, 8), ssnd({ 0x80, 0x40 }) }), 1, 44100, { { -1.0f, 0.5f } } },
        { "aiff16Stereo",
          formChunk("AIFF", { comm(2, 1, 16), ssnd(cat({ be(0x8000, 2), be(0x4000, 2) })) }),
          2,
          44100,
          { { -1.0f }, { 0.5f } } },
        { "aiff24",
          formChunk("AIFF", { comm(1, 2, 24), ssnd({ 0x80, 0, 0, 0x40, 0, 0 }) }),
          1,
          44100,
          { { -1.0f, 0.5f } } },
        { "aiff32", formChunk("AIFF", { comm(1, 1, 32), ssnd(be(0xC0000000u, 4)) }), 1, 44100, { { -0.5f } } },
        { "aiffSsndOffsetAndChunksReversed",
          formChunk("AIFF", { ssnd(be(0x2000, 2), 3), chunk("NAME", { 'x' }, true), comm(1, 1, 16) }),
          1,
          44100,
          { { 0.25f } } },
        { "aifcNone",
          formChunk("AIFC", { comm(1, 1, 16, rate44100, "NONE"), ssnd(be(0x4000, 2)) }),
          1,
          44100,
          { { 0.5f } } },
        { "aifcFL32",
          formChunk("AIFC",
                    { comm(1, 2, 32, rate44100, "FL32"), ssnd(cat({ be(0x3F000000, 4), be(0xBE800000u, 4) })) }),
          1,
          44100,
          { { 0.5f, -0.25f } } },
        { "aifcLowerFl32",
          formChunk("AIFC", { comm(1, 1, 32, rate44100, "fl32"), ssnd(be(0x3F800000, 4)) }),
          1,
          44100,
          { { 1.0f } } },
        { "aiffRate48000Rounded",
          formChunk("AIFF", { comm(1, 1, 16, { 0x40, 0x0E, 0xBB, 0x7F, 0xF0, 0, 0, 0, 0, 0 }), ssnd(be(0, 2)) }),
          1,
          48000,
          { { 0.0f } } },
    };
}
} // namespace

TEST(AudioFileTest, DecodesEverySupportedEncoding)
{
    for (const auto& c : decodeCases())
    {
        SCOPED_TRACE(c.name);
        AudioFile file;
        // Stops the test on failure, since the checks below need a decoded file.
        ASSERT_EQ(load(file, c.bytes), AudioFile::ok);
        EXPECT_EQ(file.getNumChannels(), c.channels);
        EXPECT_EQ(file.getSampleRate(), c.rate);

        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(channel(file, std::uint32_t(ch)), c.expected[size_t(ch)]) << "channel " << ch;
    }
}

TEST(AudioFileTest, ExtensibleHeaderKeepsItsChannelMask)
{
    AudioFile file;
    ASSERT_EQ(load(file, riff("WAVE", { extensibleFmt(1, 2, 16, 3), chunk("data", Bytes(4, 0), false) })),
              AudioFile::ok);
    EXPECT_EQ(file.getChannelMask(), 3u);
    EXPECT_EQ(file.getBitsPerSample(), 16);

    // Reuses the same object: the mask of 3 from the previous file must not survive into one that
    // has none.
    ASSERT_EQ(load(file, wave(fmt(1, 1, 12), Bytes(2, 0))), AudioFile::ok);
    EXPECT_EQ(file.getChannelMask(), 0u);
    // The declared 12 bits are reported, not the 16 that each sample occupies.
    EXPECT_EQ(file.getBitsPerSample(), 12);
}

TEST(AudioFileTest, RefusesMalformedInputWithItsCode)
{
    const Bytes sixteenBit = le(0x1234, 2);
    // An exponent of all ones with a zero fraction is infinity in the 80-bit format.
    const Bytes infinite = { 0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0 };
    const Bytes zero(10, 0);
    // The bytes of 44100 with the sign bit set, turning 0x40 into 0xC0.
    const Bytes negative = { 0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
    // Exponent 0x401C means 2^29 and the fraction is 4000000000/2^31, which multiplies out to
    // 1000000000.
    const Bytes billion = { 0x40, 0x1C, 0xEE, 0x6B, 0x28, 0, 0, 0, 0, 0 };

    // The codes separate three kinds of refusal: notAudioFile for an unknown container,
    // unsupportedFormat for a known container with refused settings, and missingData for chunks
    // that are absent, cut short or empty of channels or bits. A block size of 6 is refused
    // because 16-bit stereo needs 4.
    const struct
    {
        const char* name;
        Bytes bytes;
        int code;
    } cases[] = {
        { "notRiff", text("RIFX\0\0\0\0WAVE"), AudioFile::notAudioFile },
        { "riffButNotWave", riff("AVI ", { fmt(1, 1, 16) }), AudioFile::notAudioFile },
        { "formButNotAiff", formChunk("8SVX", { comm(1, 1, 16) }), AudioFile::notAudioFile },
        { "tooShortForAnId", { 'R', 'I' }, AudioFile::notAudioFile },
        { "blockAlign6For16Stereo", wave(fmt(1, 2, 16, 48000, 6), Bytes(8, 0)), AudioFile::unsupportedFormat },
        { "formatTag2", wave(fmt(2, 1, 16), sixteenBit), AudioFile::unsupportedFormat },
        { "fortyBitSamples", wave(fmt(1, 1, 40), Bytes(5, 0)), AudioFile::unsupportedFormat },
        { "wavRate0", wave(fmt(1, 1, 16, 0), sixteenBit), AudioFile::unsupportedFormat },
        { "wavRateAbsurd", wave(fmt(1, 1, 16, 2000000000), sixteenBit), AudioFile::unsupportedFormat },
        { "zeroChannels", wave(fmt(1, 0, 16, 48000, 0), sixteenBit), AudioFile::missingData },
        { "zeroBits", wave(fmt(1, 1, 0, 48000, 0), sixteenBit), AudioFile::missingData },
        { "noData", riff("WAVE", { fmt(1, 1, 16) }), AudioFile::missingData },
        { "noFmt", riff("WAVE", { chunk("data", sixteenBit, false) }), AudioFile::missingData },
        { "dataLongerThanFile", riff("WAVE", { fmt(1, 1, 16), chunk("data", sixteenBit, false, 4000) }),
          AudioFile::missingData },
        { "dataSizeAllOnes", riff("WAVE", { fmt(1, 1, 16), chunk("data", sixteenBit, false, 0xFFFFFFFF) }),
          AudioFile::missingData },
        { "junkSizeAllOnes", riff("WAVE", { chunk("junk", {}, false, 0xFFFFFFFF), fmt(1, 1, 16) }),
          AudioFile::missingData },
        { "fmtCutShort", cat({ text("RIFF"), le(12, 4), text("WAVEfmt "), le(16, 4), le(1, 2) }),
          AudioFile::missingData },
        { "noComm", formChunk("AIFF", { ssnd(sixteenBit) }), AudioFile::missingData },
        { "noSsnd", formChunk("AIFF", { comm(1, 1, 16) }), AudioFile::missingData },
        { "ssndOffsetPastEnd",
          formChunk("AIFF", { comm(1, 1, 16), chunk("SSND", cat({ be(0xFFFFFFF0u, 4), be(0, 4), sixteenBit }), true) }),
          AudioFile::missingData },
        { "aiffMoreFramesThanBytes", formChunk("AIFF", { comm(2, 100000, 16), ssnd(sixteenBit) }),
          AudioFile::missingData },
        { "aifcUnknownCompression", formChunk("AIFC", { comm(1, 1, 16, rate44100, "ima4"), ssnd(sixteenBit) }),
          AudioFile::unsupportedFormat },
        { "aifcFL32With16Bits", formChunk("AIFC", { comm(1, 1, 16, rate44100, "FL32"), ssnd(sixteenBit) }),
          AudioFile::unsupportedFormat },
        { "aiffRateInfinite", formChunk("AIFF", { comm(1, 1, 16, infinite), ssnd(sixteenBit) }),
          AudioFile::unsupportedFormat },
        { "aiffRate0", formChunk("AIFF", { comm(1, 1, 16, zero), ssnd(sixteenBit) }), AudioFile::unsupportedFormat },
        { "aiffRateNegative", formChunk("AIFF", { comm(1, 1, 16, negative), ssnd(sixteenBit) }),
          AudioFile::unsupportedFormat },
        { "aiffRateBillion", formChunk("AIFF", { comm(1, 1, 16, billion), ssnd(sixteenBit) }),
          AudioFile::unsupportedFormat },
        { "firstByteZero", { 0, 'I', 'F', 'F' }, AudioFile::cannotOpen },
    };

    for (const auto& c : cases)
    {
        AudioFile file;
        EXPECT_EQ(load(file, c.bytes), c.code) << c.name;
        // The object is new in each round, so a refused file must leave it without samples.
        EXPECT_EQ(file.getChannelData(0, false), nullptr) << c.name;
    }
}

TEST(AudioFileTest, EveryTruncationIsRefused)
{
    // Eight bytes make two stereo frames, and the sample data ends both files with no pad byte, so
    // losing even the last byte cuts into a sample.
    const Bytes samples = cat({ le(0x1000, 2), le(0x2000, 2), le(0x3000, 2), le(0x4000, 2) });
    const Bytes files[] = {
        wave(fmt(1, 2, 16), samples),
        formChunk("AIFC", { comm(2, 2, 16, rate44100, "NONE"), ssnd(samples) }),
    };

    for (const Bytes& whole : files)
    {
        // Starts at 1 because an empty input gives cannotOpen, which is not among the accepted
        // codes.
        for (size_t length = 1; length < whole.size(); ++length)
        {
            AudioFile file;
            const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            const int code = load(file, prefix);
            EXPECT_TRUE(code == AudioFile::missingData || code == AudioFile::notAudioFile)
                << length << " bytes: " << code;
        }
    }
}

TEST(AudioFileTest, NoDataOrFirstByteZeroCannotOpen)
{
    AudioFile file;
    const std::uint8_t zero = 0;
    // Either a null pointer or a length of zero is enough to be refused, whatever the other
    // argument says.
    EXPECT_EQ(file.loadFromMemory(nullptr, 10, 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ(file.loadFromMemory(&zero, 0, 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ(file.load(nullptr, 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ(file.load("", 0, 0, false), AudioFile::cannotOpen);
    EXPECT_EQ(file.load("/nonexistent/folder/file.wav", 0, 0, false), AudioFile::cannotOpen);
}

namespace
{
// 16-bit stereo; left sample of frame f is f, right is -f.
Bytes rampWave(int frames)
{
    Bytes samples;
    // The cast wraps negative values into 16-bit two's complement, so -1 is stored as 0xFFFF.
    for (int f = 0; f < frames; ++f)
        append(samples, cat({ le(static_cast<std::uint16_t>(f), 2), le(static_cast<std::uint16_t>(-f), 2) }));
    return wave(fmt(1, 2, 16), samples);
}

// Holds the same ramp as rampWave() in big-endian form, so one table of cases serves both
// containers.
Bytes rampAiff(int frames)
{
    Bytes samples;
    for (int f = 0; f < frames; ++f)
        append(samples, cat({ be(static_cast<std::uint16_t>(f), 2), be(static_cast<std::uint16_t>(-f), 2) }));
    return formChunk("AIFF", { comm(2, static_cast<std::uint32_t>(frames), 16), ssnd(samples) });
}
} // namespace

TEST(AudioFileTest, StartAndMaximumSelectTheFrames)
{
    // The count is what remains after start, limited by max: 990 with 20 leaves 10 of 1000.
    // Starting at or past the end is not an error but gives 0 frames.
    const struct
    {
        std::uint32_t start, max;
        int frames;
    } cases[] = {
        { 100, 0, 900 }, { 0, 0, 1000 }, { 0, 20, 20 }, { 990, 20, 10 }, { 999, 0, 1 }, { 1000, 0, 0 }, { 5000, 3, 0 },
    };

    for (const Bytes& bytes : { rampWave(1000), rampAiff(1000) })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "start " << c.start << " max " << c.max);
            AudioFile file;
            ASSERT_EQ(load(file, bytes, c.start, c.max), AudioFile::ok);
            ASSERT_EQ(file.getNumFrames(), c.frames);

            if (c.frames == 0)
            {
                EXPECT_EQ(file.getChannelData(0, false), nullptr);
                continue;
            }

            const float* left = file.getChannelData(0, false);
            const float* right = file.getChannelData(1, false);
            ASSERT_NE(left, nullptr);
            // Channels lie one after the other in a single block, each with the number of frames
            // loaded.
            EXPECT_EQ(right, left + c.frames);
            // Multiplying by 32768 undoes the scaling exactly, so the sample equals its frame
            // number in the source.
            EXPECT_EQ(left[0] * 32768.0f, float(c.start));
            // For start 990 and 10 frames, the last right sample is -(990 + 10 - 1) = -999.
            EXPECT_EQ(right[c.frames - 1] * 32768.0f, -float(c.start + std::uint32_t(c.frames) - 1));
        }
    }
}

TEST(AudioFileTest, StartingBeyondTheFramesReadsNothingEvenWhenTheDataIsCutShort)
{
    // The header claims 4000 bytes, which is 2000 mono frames of 16 bits, while one frame is
    // present.
    const Bytes cutShort = riff("WAVE", { fmt(1, 1, 16), chunk("data", le(0x1234, 2), false, 4000) });
    AudioFile file;
    EXPECT_EQ(load(file, cutShort, 2000, 0), AudioFile::ok);
    EXPECT_EQ(file.getNumFrames(), 0);
    // Frame 1999 lies within the claimed length but has no bytes, so the load fails. Frame 2000 is
    // past the claimed end and needs none, and asking for just the first frame succeeds because
    // its bytes exist.
    EXPECT_EQ(load(file, cutShort, 1999, 0), AudioFile::missingData);
    EXPECT_EQ(load(file, cutShort, 0, 1), AudioFile::ok);
    EXPECT_EQ(channel(file, 0), std::vector<float>{ float(0x1234) / 32768.0f });
}

TEST(AudioFileTest, HeaderOnlyGivesNumbersWithoutSamples)
{
    AudioFile file;
    // The maximum of 20000 exceeds the file, so the reported count stays at 1000.
    ASSERT_EQ(load(file, rampWave(1000), 0, 20000, true), AudioFile::ok);
    EXPECT_EQ(file.getNumFrames(), 1000);
    EXPECT_EQ(file.getNumChannels(), 2);
    EXPECT_EQ(file.getSampleRate(), 48000);
    EXPECT_EQ(file.getChannelData(0, false), nullptr);
}

TEST(AudioFileTest, ChannelBeyondTheLastGivesNull)
{
    AudioFile file;
    ASSERT_EQ(load(file, rampWave(4)), AudioFile::ok);
    EXPECT_NE(file.getChannelData(1, false), nullptr);
    // Indices start at 0, so 2 is the first one past a stereo file.
    EXPECT_EQ(file.getChannelData(2, false), nullptr);
}

TEST(AudioFileTest, FailedLoadBeforeReadingKeepsThePreviousSamples)
{
    AudioFile file;
    ASSERT_EQ(load(file, rampWave(10)), AudioFile::ok);
    const std::vector<float> before = channel(file, 1);

    // The format is refused even though no data chunk follows, so this check comes before the one
    // for missing samples and before the old buffer is touched.
    EXPECT_EQ(load(file, riff("WAVE", { fmt(2, 1, 16) })), AudioFile::unsupportedFormat);
    EXPECT_EQ(load(file, text("not audio")), AudioFile::notAudioFile);
    EXPECT_EQ(file.getNumFrames(), 10);
    EXPECT_EQ(channel(file, 1), before);

    // A header-only load that succeeds does drop the earlier samples, unlike the failed loads
    // above.
    ASSERT_EQ(load(file, rampWave(10), 0, 0, true), AudioFile::ok);
    EXPECT_EQ(file.getChannelData(0, false), nullptr);
}

class AudioFilePathTest : public FileTestFolder
{
};

TEST_F(AudioFilePathTest, LoadsFromAPathLikeFromMemory)
{
    const Bytes bytes = rampAiff(50);
    // Built from a range rather than a C string, so zero bytes in the audio data are written too.
    writeFile("ramp.aiff", std::string(bytes.begin(), bytes.end()));

    AudioFile fromPath, fromMemory;
    EXPECT_EQ(fromPath.load(path("ramp.aiff").c_str(), 5, 10, false), AudioFile::ok);
    EXPECT_EQ(load(fromMemory, bytes, 5, 10), AudioFile::ok);
    EXPECT_EQ(fromPath.getNumFrames(), 10);
    EXPECT_EQ(channel(fromPath, 0), channel(fromMemory, 0));
    EXPECT_EQ(channel(fromPath, 1), channel(fromMemory, 1));

    // A folder with an audio file's name exists on disk but cannot be read as one.
    makeFolder("folder.wav");
    EXPECT_EQ(fromPath.load(path("folder.wav").c_str(), 0, 0, false), AudioFile::cannotOpen);
}

TEST(AudioFileTest, LoadWaitsUntilAHeldBufferIsGivenBack)
{
    AudioFile file;
    ASSERT_EQ(load(file, rampWave(8)), AudioFile::ok);
    // Passing true holds the buffer, which keeps a later load from replacing it.
    const float* held = file.getChannelData(0, true);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(file.getChannelData(1, true), held + 8); // a second hold keeps the first

    // Atomic because the loader thread writes it while the test reads it.
    std::atomic<bool> loaded{ false };
    std::thread loader(
        [&]
        {
            load(file, rampWave(4));
            loaded = true;
        });

    // Gives the loader time to reach the point where it waits. A slow thread start cannot fail the
    // check, since loaded is still false then.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(held[1] * 32768.0f, 1.0f); // still readable while held

    // One call with false ends both holds taken above. It has to come before join(), because the
    // loader cannot finish while the buffer is held.
    file.getChannelData(0, false);
    loader.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(file.getNumFrames(), 4);
}
