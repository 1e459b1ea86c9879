/*
 * Encodes the samples, puts a 44-byte header in front, then applies the override and the cut, all
 * in memory. Saving a file builds that image afresh from the public fields, so set them before
 * either call.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// WAV files for the impulse-response tests, well-formed or deliberately broken.
struct WaveFileBytes
{
    double sampleRate = 44100.0;
    int channels = 1;
    // 16 (integer) or 32 (float).
    int bits = 32;
    // Interleaved.
    std::vector<float> samples;
    // Overrides the data chunk's size field when not negative.
    long long declaredDataBytes = -1;
    // Cuts the file after this many bytes when not negative.
    long long keepBytes = -1;

    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> data;
        for (float x : samples)
        {
            // Anything but 32 takes the integer path, which truncates toward zero: 0.5 becomes
            // 16383.5 and is stored as 16383. Samples must stay within -1 to 1 to fit the 16-bit
            // cast.
            if (bits == 32)
                append(data, bitsOf(x), 4);
            else
                append(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(x * 32767.0f)), 2);
        }
        const std::uint32_t rate = static_cast<std::uint32_t>(sampleRate);
        const int blockAlign = channels * bits / 8;
        std::vector<std::uint8_t> out;
        text(out, "RIFF");
        // Counts what follows this field, so 100 data bytes give 136. It keeps the real data size
        // even when declaredDataBytes is set.
        append(out, 4 + 24 + 8 + data.size(), 4);
        text(out, "WAVE");
        text(out, "fmt ");
        append(out, 16, 4);
        append(out, bits == 32 ? 3 : 1, 2);
        append(out, static_cast<std::uint64_t>(channels), 2);
        append(out, rate, 4);
        append(out, static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(blockAlign), 4);
        append(out, static_cast<std::uint64_t>(blockAlign), 2);
        append(out, static_cast<std::uint64_t>(bits), 2);
        text(out, "data");
        append(out, declaredDataBytes >= 0 ? static_cast<std::uint64_t>(declaredDataBytes) : data.size(), 4);
        out.insert(out.end(), data.begin(), data.end());
        // Cutting last leaves the header's sizes describing the whole file; a keepBytes past the
        // end changes nothing.
        if (keepBytes >= 0 && static_cast<std::size_t>(keepBytes) < out.size())
            out.resize(static_cast<std::size_t>(keepBytes));
        return out;
    }

    void write(const std::string& path) const
    {
        const std::vector<std::uint8_t> content = bytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    }

private:
    static std::uint32_t bitsOf(float x)
    {
        std::uint32_t word;
        std::memcpy(&word, &x, sizeof word);
        return word;
    }
    // Low byte first, as WAV needs: 0x1234 in two bytes gives 34 12. Bits above numBytes are
    // dropped.
    static void append(std::vector<std::uint8_t>& out, std::uint64_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    static void text(std::vector<std::uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }
};
