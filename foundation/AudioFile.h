#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace Vantor
{
// A WAV (PCM, IEEE float, extensible) or AIFF/AIFC file decoded into planar 32-bit floats:
// channel c holds the samples c * numFrames .. c * numFrames + numFrames - 1.
// Every header field is checked against the real size of the input before anything is
// allocated, so a malformed file gives a code, never a crash.
class AudioFile
{
public:
    enum Code
    {
        ok = 0,
        cannotOpen = -1,        // no or empty path, unreadable file, no data in memory
        missingData = -2,       // a chunk is missing, zero channels or bits, fewer sample bytes than announced
        notAudioFile = -6,      // neither RIFF/WAVE nor FORM/AIFF/AIFC
        unsupportedFormat = -7, // encoding, block align, sample width or sample rate the reader cannot use
        noRawBuffer = -10,      // the raw sample bytes could not be held
        noSampleBuffer = -11    // the float samples could not be held; the previous samples are gone
    };

    // Rates beyond this (or 0, or not finite) are refused as unsupported.
    static constexpr std::uint32_t maxSampleRate = 1536000;

    AudioFile() = default;
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // maxFrames 0 reads every frame from startFrame on; headerOnly reads the numbers and no samples.
    int load(const char* utf8Path, std::uint32_t startFrame, std::uint32_t maxFrames, bool headerOnly);
    int loadFromMemory(const void* data, std::uint32_t numBytes, std::uint32_t startFrame, std::uint32_t maxFrames,
                       bool headerOnly);

    // The channel's numFrames samples, or null. A reader that passes lock = true keeps the
    // samples from being freed by a load on another thread until it calls again with false.
    const float* getChannelData(std::uint32_t channel, bool lock);

    int getNumFrames() const { return static_cast<int>(numFrames); }
    int getSampleRate() const { return static_cast<int>(sampleRate); }
    int getNumChannels() const { return numChannels; }
    int getBitsPerSample() const { return bitsPerSample; }
    std::uint32_t getChannelMask() const { return channelMask; }

    class Source;

private:
    struct Layout;

    int read(Source&, std::uint32_t startFrame, std::uint32_t maxFrames, bool headerOnly);
    int readWave(Source&, std::uint32_t startFrame, std::uint32_t maxFrames, Layout&);
    int readAiff(Source&, std::uint32_t startFrame, std::uint32_t maxFrames, Layout&);
    int decodeSamples(Source&, const Layout&);
    void releaseSamples();

    std::unique_ptr<float[]> samples;
    std::atomic<bool> samplesValid{ false };
    std::atomic<bool> samplesInUse{ false };
    std::uint32_t numFrames = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t channelMask = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t numChannels = 0;
};
} // namespace Vantor
