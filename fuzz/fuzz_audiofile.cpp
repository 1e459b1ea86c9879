#include "foundation/AudioFile.h"

#include <cstddef>
#include <cstdint>

// Decodes the input whole, from a frame offset and header-only, and touches every sample,
// so reads past the input or into freed samples show up under the sanitizers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;

    const struct
    {
        std::uint32_t start, max;
        bool headerOnly;
    } loads[] = { { 0, 0, false }, { 3, 5, false }, { 0, 20000, true } };
    Vantor::AudioFile file;
    volatile float sink = 0.0f;

    for (const auto& load : loads)
    {
        if (file.loadFromMemory(data, std::uint32_t(size), load.start, load.max, load.headerOnly) != 0)
            continue;

        for (int channel = 0; channel <= file.getNumChannels(); ++channel)
            if (const float* samples = file.getChannelData(std::uint32_t(channel), false))
                for (int i = 0; i < file.getNumFrames(); ++i)
                    sink = sink + samples[i];
    }

    return 0;
}
