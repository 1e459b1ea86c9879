/*
 * Decodes WAV and AIFF audio, from a path or a memory block, into one float buffer that stores the
 * channels one after another. Both load calls wrap their input in a Source and hand it to read,
 * which picks readWave or readAiff by the first four bytes. The chosen reader checks the header,
 * moves the Source to the first wanted frame and fills a Layout, from which decodeSamples reads
 * and converts the raw bytes. Two atomic flags, samplesValid and samplesInUse, let getChannelData
 * keep releaseSamples waiting while another thread uses the buffer.
 */
#include "foundation/AudioFile.h"

#include "foundation/Platform.h"

#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace Vantor
{
// Random access to the bytes of the file or memory block being decoded. Reads and skips
// never go past the end: the real size bounds everything a header announces.
class AudioFile::Source
{
public:
    virtual ~Source() = default;

    std::uint64_t getSize() const { return size; }
    std::uint64_t getPosition() const { return position; }
    std::uint64_t getRemaining() const { return size - position; }

    // A refused or failed read leaves the position where it was. The range is checked before
    // readAt is called, so the subclasses need no bounds check of their own.
    bool read(void* destination, std::uint64_t count)
    {
        if (count > getRemaining() || !readAt(position, destination, count))
            return false;

        position += count;
        return true;
    }

    // The position may equal size, which is the end with nothing remaining; one byte further is
    // refused.
    bool seek(std::uint64_t newPosition)
    {
        if (newPosition > size)
            return false;

        position = newPosition;
        return true;
    }

    // Comparing count with what is left before adding keeps position + count from wrapping around
    // for a huge count.
    bool skip(std::uint64_t count) { return count <= getRemaining() && seek(position + count); }

protected:
    virtual bool readAt(std::uint64_t offset, void* destination, std::uint64_t count) = 0;

    std::uint64_t size = 0;
    std::uint64_t position = 0;
};

namespace
{
// Borrows the caller's block without copying it, so the block must outlive the source;
// loadFromMemory keeps the source only for the length of the call.
class MemorySource final : public AudioFile::Source
{
public:
    MemorySource(const void* data, std::uint32_t numBytes) : bytes(static_cast<const unsigned char*>(data))
    {
        size = numBytes;
    }

private:
    bool readAt(std::uint64_t offset, void* destination, std::uint64_t count) override
    {
        std::memcpy(destination, bytes + offset, count);
        return true;
    }

    const unsigned char* bytes;
};

class FileSource final : public AudioFile::Source
{
public:
    // The end position of the file gives its size. A failed open or seek leaves valid false, which
    // load reports as cannotOpen, while an empty file is valid and fails later in read as
    // notAudioFile.
    explicit FileSource(const char* path) : descriptor(Platform::openForReading(path))
    {
        const std::int64_t length = descriptor >= 0 ? Platform::seekFileToEnd(descriptor) : -1;
        valid = length >= 0;
        size = valid ? static_cast<std::uint64_t>(length) : 0;
    }

    ~FileSource() override
    {
        // The descriptor can be open although valid is false, after a failed seek, so closing
        // depends on the descriptor alone.
        if (descriptor >= 0)
            Platform::closeFile(descriptor);
    }

    bool isValid() const { return valid; }

private:
    bool readAt(std::uint64_t offset, void* destination, std::uint64_t count) override
    {
        // Source::seek changes only the position field and the constructor leaves the file at its
        // end, so the file itself has to be moved before each read. A short read counts as a
        // failure.
        return Platform::seekFile(descriptor, static_cast<std::int64_t>(offset)) >= 0 &&
               Platform::readFile(descriptor, destination, static_cast<std::int64_t>(count)) ==
                   static_cast<std::int64_t>(count);
    }

    int descriptor;
    bool valid = false;
};

bool readId(AudioFile::Source& in, char id[4])
{
    return in.read(id, 4);
}

bool isId(const char id[4], const char* wanted)
{
    return std::memcmp(id, wanted, 4) == 0;
}

// Assembles the value with shifts from the most significant byte down, so the machine's own byte
// order does not matter. The bytes 44 AC read as a little-endian 16-bit value give 0xAC << 8 |
// 0x44 = 44100.
template <typename Int>
bool readInt(AudioFile::Source& in, bool bigEndian, Int& value)
{
    unsigned char bytes[sizeof(Int)];

    if (!in.read(bytes, sizeof(Int)))
        return false;

    std::uint64_t assembled = 0;
    for (size_t i = 0; i < sizeof(Int); ++i)
        assembled |= static_cast<std::uint64_t>(bytes[bigEndian ? i : sizeof(Int) - 1 - i])
                     << (8 * (sizeof(Int) - 1 - i));

    value = static_cast<Int>(assembled);
    return true;
}

// Leaves the source at the size field of the first chunk with this id, searching from byte 12.
bool findChunk(AudioFile::Source& in, const char* wanted, bool bigEndian)
{
    // Starting over behind the outer id, size and form type makes each search independent of the
    // one before, so the chunks may come in any order.
    if (!in.seek(12))
        return false;

    // Chunk bodies are padded to an even length: a size of 5 skips 6 bytes, a size of 4 skips 4.
    // Each round consumes at least the 8 bytes of id and size, so the loop ends at the latest when
    // the input does.
    for (;;)
    {
        char id[4];
        std::uint32_t size;

        if (!readId(in, id))
            return false;

        if (isId(id, wanted))
            return true;

        // 64-bit so that the pad byte of a 0xFFFFFFFF size cannot wrap to 0.
        if (!readInt(in, bigEndian, size) ||
            !in.skip((static_cast<std::uint64_t>(size) + 1) & ~static_cast<std::uint64_t>(1)))
            return false;
    }
}

// The 80-bit IEEE 754 extended number of an AIFF sample rate.
bool readExtendedFloat(AudioFile::Source& in, double& value)
{
    std::uint16_t signAndExponent;
    std::uint64_t mantissa;

    if (!readInt(in, true, signAndExponent) || !readInt(in, true, mantissa))
        return false;

    // The exponent is biased by 16383, and the mantissa holds its integer part in the top bit,
    // which accounts for the further 63. For 44100 the exponent field is 16398 and the mantissa
    // 0xAC44 << 48, so the scale is 2^-48 and the result 0xAC44 = 44100.
    const int exponent = signAndExponent & 0x7FFF;
    const double magnitude =
        exponent == 0x7FFF ? HUGE_VAL : std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    value = (signAndExponent & 0x8000) != 0 ? -magnitude : magnitude;
    return true;
}

// Must pass before the rate is converted by adding 0.5 and truncating: the bounds keep the integer
// within 1 to maxSampleRate, and NaN and infinities have no integer value to convert to.
bool isUsableRate(double rate)
{
    return std::isfinite(rate) && rate >= 0.5 && rate + 0.5 < AudioFile::maxSampleRate + 1.0;
}
} // namespace

// Carries the result of the header readers to decodeSamples. The readers fill it after their
// checks have passed and do not touch the AudioFile, so a rejected header leaves the audio loaded
// before in place.
struct AudioFile::Layout
{
    std::uint32_t frames = 0; // to read
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t bytesPerSample = 0;
    std::uint32_t rate = 0;
    std::uint32_t mask = 0;
    bool bigEndian = false;
    bool isFloat = false;
    bool headerOnly = false;
};

AudioFile::~AudioFile() = default;

int AudioFile::load(const char* utf8Path, std::uint32_t startFrame, std::uint32_t maxFrames, bool headerOnly)
{
    if (utf8Path == nullptr || utf8Path[0] == 0)
        return cannotOpen;

    FileSource source(utf8Path);
    return source.isValid() ? read(source, startFrame, maxFrames, headerOnly) : cannotOpen;
}

int AudioFile::loadFromMemory(const void* data, std::uint32_t numBytes, std::uint32_t startFrame,
                              std::uint32_t maxFrames, bool headerOnly)
{
    // Neither accepted id starts with a zero byte, so a block that does is refused here as holding
    // no data.
    if (data == nullptr || numBytes == 0 || *static_cast<const unsigned char*>(data) == 0)
        return cannotOpen;

    MemorySource source(data, numBytes);
    return read(source, startFrame, maxFrames, headerOnly);
}

int AudioFile::read(Source& in, std::uint32_t startFrame, std::uint32_t maxFrames, bool headerOnly)
{
    char id[4];
    if (!readId(in, id))
        return notAudioFile;

    Layout layout;
    layout.headerOnly = headerOnly;

    int code;
    if (isId(id, "RIFF"))
        code = readWave(in, startFrame, maxFrames, layout);
    else if (isId(id, "FORM"))
        code = readAiff(in, startFrame, maxFrames, layout);
    else
        return notAudioFile;

    return code != ok ? code : decodeSamples(in, layout);
}

// Leaves the source at the first sample to read and the layout describing what to read.
int AudioFile::readWave(Source& in, std::uint32_t startFrame, std::uint32_t maxFrames, Layout& layout)
{
    // The four skipped bytes are the announced total size, which is not needed because Source
    // knows the real one.
    char form[4];
    if (!in.skip(4) || !readId(in, form) || !isId(form, "WAVE"))
        return notAudioFile;

    if (!findChunk(in, "fmt ", false))
        return missingData;

    std::uint32_t chunkSize, byteRate, rate;
    std::uint16_t tag, channels, blockAlign, bits;

    if (!readInt(in, false, chunkSize) || !readInt(in, false, tag) || !readInt(in, false, channels) ||
        !readInt(in, false, rate) || !readInt(in, false, byteRate) || !readInt(in, false, blockAlign) ||
        !readInt(in, false, bits))
        return missingData;

    // Tag 0xFFFE is the extensible form. The skipped bytes are the extension size and the valid
    // bits, the speaker mask follows, and the first two bytes of the sub-format GUID hold the real
    // tag, which replaces 0xFFFE for the checks below.
    std::uint32_t mask = 0;
    if (tag == 0xFFFE && (!in.skip(4) || !readInt(in, false, mask) || !readInt(in, false, tag)))
        return missingData;

    if (tag != 1 && tag != 3)
        return unsupportedFormat;

    // Has to come before the arithmetic below: bits - 1u would wrap for zero bits, and zero
    // channels would be a division by zero when the frames are counted.
    if (bits == 0 || channels == 0)
        return missingData;

    // Rounds up to whole bytes: 12 bits take 11 / 8 + 1 = 2 bytes, 24 bits take 23 / 8 + 1 = 3.
    const std::uint32_t bytesPerSample = (bits - 1u) / 8u + 1u;

    // decodeSamples steps from sample to sample by bytesPerSample alone, so frames with extra
    // padding are refused, and a sample wider than 4 bytes would not fit its 32-bit word.
    if (blockAlign != bytesPerSample * channels || bytesPerSample > 4 || rate == 0 || rate > maxSampleRate)
        return unsupportedFormat;

    std::uint32_t dataSize;
    if (!findChunk(in, "data", false) || !readInt(in, false, dataSize))
        return missingData;

    // An incomplete last frame is dropped: 1003 bytes of 16-bit stereo give 1003 / 2 / 2 = 250
    // frames. With startFrame 200 and maxFrames 100, 50 frames remain and all 50 are read.
    const std::uint32_t available = dataSize / bytesPerSample / channels;
    const std::uint32_t remaining = startFrame < available ? available - startFrame : 0;
    const std::uint32_t frames = maxFrames != 0 && maxFrames < remaining ? maxFrames : remaining;

    // A startFrame at or past the end skips nothing and succeeds with zero frames. Only the
    // requested range must really be present, so a shortened file can still give its earlier
    // frames.
    if ((remaining > 0 && !in.skip(static_cast<std::uint64_t>(startFrame) * blockAlign)) ||
        static_cast<std::uint64_t>(frames) * blockAlign > in.getRemaining())
        return missingData;

    layout.frames = frames;
    layout.channels = channels;
    layout.bits = bits;
    layout.bytesPerSample = bytesPerSample;
    layout.rate = rate;
    layout.mask = mask;
    layout.isFloat = tag == 3 && bytesPerSample == 4;
    layout.bigEndian = false;
    return ok;
}

// Takes the same steps as readWave with big-endian fields, but the frame count is stated in COMM
// instead of being derived from the size of the sample data.
int AudioFile::readAiff(Source& in, std::uint32_t startFrame, std::uint32_t maxFrames, Layout& layout)
{
    char form[4];
    if (!in.skip(4) || !readId(in, form) || !(isId(form, "AIFF") || isId(form, "AIFC")))
        return notAudioFile;

    if (!findChunk(in, "COMM", true))
        return missingData;

    std::uint32_t chunkSize, totalFrames;
    std::uint16_t channels, bits;
    double rate;

    if (!readInt(in, true, chunkSize) || !readInt(in, true, channels) || !readInt(in, true, totalFrames) ||
        !readInt(in, true, bits) || !readExtendedFloat(in, rate))
        return missingData;

    // Only AIFC has a compression id behind the rate; a plain AIFF file holds integers.
    bool isFloat = false;
    if (isId(form, "AIFC"))
    {
        char compression[4];
        if (!readId(in, compression))
            return missingData;

        isFloat = isId(compression, "FL32") || isId(compression, "fl32");

        if (!isFloat && !isId(compression, "NONE"))
            return unsupportedFormat;
    }

    if (channels == 0 || bits == 0)
        return missingData;

    const std::uint32_t bytesPerSample = (bits - 1u) / 8u + 1u;

    if ((isFloat && bits != 32) || bytesPerSample > 4 || !isUsableRate(rate))
        return unsupportedFormat;

    // A file that announces zero frames needs no SSND chunk and loads with no samples.
    std::uint32_t frames = 0;

    if (totalFrames != 0)
    {
        // An offset and a block size precede the samples. The 4 skips the block size, and the
        // offset leads from there to the first frame.
        std::uint32_t ssndSize, offset;
        if (!findChunk(in, "SSND", true) || !readInt(in, true, ssndSize) || !readInt(in, true, offset) ||
            !in.skip(4 + static_cast<std::uint64_t>(offset)))
            return missingData;

        // 64-bit because it is multiplied by 32-bit frame numbers; at most 65535 * 4 bytes per
        // frame leaves ample room.
        const std::uint64_t frameBytes = static_cast<std::uint64_t>(channels) * bytesPerSample;
        const std::uint32_t remaining = startFrame < totalFrames ? totalFrames - startFrame : 0;
        frames = maxFrames != 0 && maxFrames < remaining ? maxFrames : remaining;

        if ((remaining > 0 && !in.skip(startFrame * frameBytes)) || frames * frameBytes > in.getRemaining())
            return missingData;
    }

    layout.frames = frames;
    layout.channels = channels;
    layout.bits = bits;
    layout.bytesPerSample = bytesPerSample;
    layout.rate = static_cast<std::uint32_t>(rate + 0.5);
    layout.mask = 0;
    layout.isFloat = isFloat;
    layout.bigEndian = true;
    return ok;
}

// The raw bytes are read before the old buffer is given up, so noRawBuffer and a failed read leave
// the previous samples and numbers usable. The later failures come after the release and therefore
// set numFrames to 0.
int AudioFile::decodeSamples(Source& in, const Layout& layout)
{
    const std::uint64_t count = static_cast<std::uint64_t>(layout.frames) * layout.channels;

    // The numbers from the header are still stored below, but without a buffer samplesValid stays
    // false and getChannelData gives null.
    if (count == 0 || layout.headerOnly)
    {
        releaseSamples();
    }
    else
    {
        const std::uint64_t rawBytes = count * layout.bytesPerSample; // within the input, checked by the readers
        std::unique_ptr<unsigned char[]> raw(new (std::nothrow) unsigned char[rawBytes]);

        if (raw == nullptr)
            return noRawBuffer;

        if (!in.read(raw.get(), rawBytes))
            return missingData;

        releaseSamples();

        // Frame counts are handed out as int, so a buffer beyond that is refused like a failed allocation.
        if (layout.frames > 0x7FFFFFFFu)
        {
            numFrames = 0;
            return noSampleBuffer;
        }

        samples.reset(new (std::nothrow) float[count]);

        if (samples == nullptr)
        {
            numFrames = 0;
            return noSampleBuffer;
        }

        // Each sample is gathered into the top bytes of a 32-bit word, so every integer width
        // scales by the same 2^-31; 8-bit WAV samples are unsigned, hence the flipped sign bit.
        const std::uint32_t width = layout.bytesPerSample;
        // The 8-bit WAV byte 0xC0 becomes 0xC0000000, the flip makes it 0x40000000, and scaling
        // gives 0.5; the byte 0x80 gives 0.
        const std::uint32_t signFlip = !layout.bigEndian && width == 1 ? 0x80000000u : 0u;
        const unsigned char* source = raw.get();

        for (std::uint64_t frame = 0; frame < layout.frames; ++frame)
        {
            for (std::uint32_t channel = 0; channel < layout.channels; ++channel, source += width)
            {
                // The little-endian 16-bit bytes 00 40 become 0x40000000, again 0.5. For float
                // input the finished word already is the bit pattern of the value.
                std::uint32_t word = 0;
                for (std::uint32_t i = 0; i < width; ++i)
                    word |= static_cast<std::uint32_t>(source[layout.bigEndian ? i : width - 1 - i]) << (24 - 8 * i);

                float value;
                if (layout.isFloat)
                    std::memcpy(&value, &word, sizeof(value));
                else
                    value = static_cast<float>(static_cast<std::int32_t>(word ^ signFlip)) * 0x1p-31f;

                // The input is interleaved and the output planar: with 100 frames, frame 5 of
                // channel 1 goes to index 105.
                samples[channel * static_cast<std::uint64_t>(layout.frames) + frame] = value;
            }
        }
    }

    numFrames = layout.frames;
    bitsPerSample = layout.bits;
    numChannels = layout.channels;
    sampleRate = layout.rate;
    channelMask = layout.mask;
    // Set last, because a reader takes this flag as leave to use the buffer and numFrames.
    samplesValid = numFrames > 0 && samples != nullptr;
    return ok;
}

void AudioFile::releaseSamples()
{
    // Clearing the flag before looking at the hold pairs with getChannelData, which takes
    // the hold before looking at the flag: one of the two always sees the other.
    samplesValid = false;

    // Waits for as long as the hold lasts, so a thread that holds the samples must drop its hold
    // before it starts a load itself.
    while (samplesInUse)
        std::this_thread::yield();

    samples.reset();
}

// Passing false drops the hold and still returns the pointer while there are samples, but a load
// may free them from then on. An unknown channel or missing samples also clear the hold, so a
// caller that gets null from those checks has nothing to give back.
const float* AudioFile::getChannelData(std::uint32_t channel, bool lock)
{
    if (channel >= numChannels)
    {
        samplesInUse = false;
        return nullptr;
    }

    if (!lock || !samplesInUse)
    {
        samplesInUse = lock;

        if (!samplesValid)
        {
            samplesInUse = false;
            return nullptr;
        }
    }

    return samples != nullptr ? samples.get() + channel * static_cast<std::uint64_t>(numFrames) : nullptr;
}
} // namespace Vantor
