/*
 * Builds a mono 24-bit PCM WAVE file in memory, in the extensible format. The chunk sizes stand
 * ahead of their contents, so they are worked out from the frame count before anything is written.
 * Numbers go out byte by byte, lowest first, whatever the host's own byte order.
 */
#include "tools/cabinets/WaveWriter.h"

#include <algorithm>
#include <cmath>

namespace CabinetData
{

namespace
{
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

void putTag(std::vector<uint8_t>& out, const char* tag)
{
    // Copies exactly four characters, without the terminator.
    out.insert(out.end(), tag, tag + 4);
}

// KSDATAFORMAT_SUBTYPE_PCM.
constexpr uint8_t pcmSubFormat[16] = { 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
constexpr uint32_t bytesPerSample = 3;
constexpr uint32_t formatChunkSize = 40;
constexpr uint32_t factChunkSize = 4;
constexpr uint32_t frontCentre = 4;
} // namespace

std::vector<uint8_t> waveFile(const std::vector<double>& samples, uint32_t sampleRate)
{
    const uint32_t frames = static_cast<uint32_t>(samples.size());
    const uint32_t dataSize = frames * bytesPerSample;
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    // Counts everything after this field, with 8 header bytes per chunk: 4096 frames give 12360.
    put32(out, 4 + (8 + formatChunkSize) + (8 + factChunkSize) + (8 + dataSize));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, formatChunkSize);
    // Marks the extensible format; the sub-format further down says that the samples are PCM.
    put16(out, 0xfffe);
    put16(out, 1);
    put32(out, sampleRate);
    put32(out, sampleRate * bytesPerSample);
    put16(out, bytesPerSample);
    put16(out, 8 * bytesPerSample);
    // The extension's size: 2 bytes of valid bits, 4 of speaker mask and 16 of sub-format.
    put16(out, 22);
    put16(out, 8 * bytesPerSample);
    put32(out, frontCentre);
    out.insert(out.end(), std::begin(pcmSubFormat), std::end(pcmSubFormat));
    putTag(out, "fact");
    put32(out, factChunkSize);
    put32(out, frames);
    putTag(out, "data");
    put32(out, dataSize);
    constexpr double fullScale = 8388607.0;
    for (double sample : samples)
    {
        const long value = std::lround(std::clamp(sample, -1.0, 1.0) * fullScale);
        // The unsigned conversion keeps the two's complement bits, so the low three bytes carry
        // the sign: -0.5 rounds to -4194304 and is stored as 00 00 c0.
        const uint32_t bits = static_cast<uint32_t>(value);
        out.push_back(static_cast<uint8_t>(bits));
        out.push_back(static_cast<uint8_t>(bits >> 8));
        out.push_back(static_cast<uint8_t>(bits >> 16));
    }
    return out;
}

} // namespace CabinetData
