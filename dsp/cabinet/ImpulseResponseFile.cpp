#include "dsp/cabinet/ImpulseResponseFile.h"

#include "dsp/resampler/CDSPResampler.h"
#include "foundation/AudioFile.h"
#include "foundation/File.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{

enum class Verdict
{
    usable,
    missing,
    invalid,
    empty
};

// Reads the first channel of a file that passed the path checks; the verdict says why not.
Verdict readFirstChannel(const File& file, AudioFile& audio, const float*& samples)
{
    if (!file.existsAsFile() || file.getSize() > ImpulseResponseFile::maximumFileBytes)
        return Verdict::missing;
    if (file.getSize() == 0)
        return Verdict::empty;
    if (audio.load(file.getPath().toRawUTF8(), 0, ImpulseResponseFile::maximumFrames, false) != AudioFile::ok)
        return Verdict::invalid;
    if (audio.getSampleRate() < ImpulseResponseFile::lowestSampleRate ||
        audio.getSampleRate() > ImpulseResponseFile::highestSampleRate)
        return Verdict::invalid;
    if (audio.getNumChannels() == 0 || audio.getNumFrames() == 0)
        return Verdict::empty;
    samples = audio.getChannelData(0, false);
    if (samples == nullptr)
        return Verdict::invalid;

    // Every sample a number, and not all of them zero: the normalisation divides by their sum.
    float magnitudes = 0.0f;
    for (int i = 0; i < audio.getNumFrames(); ++i)
        magnitudes += std::fabs(samples[i]);
    if (!std::isfinite(magnitudes))
        return Verdict::invalid;
    return magnitudes > 0.0f ? Verdict::usable : Verdict::empty;
}

bool normalise(std::vector<float>& response)
{
    float magnitudes = 0.0f;
    for (float x : response)
        magnitudes += std::fabs(x);
    if (!(magnitudes > 0.0f) || !std::isfinite(magnitudes))
        return false;
    const float scale = 1.0f / magnitudes;
    for (float& x : response)
        x = x * scale * ImpulseResponseFile::normalisedMagnitudeSum;
    return true;
}

} // namespace

Result ImpulseResponseFile::check(const String& path)
{
    if (path.isNullOrEmpty())
        return Result::ok();
    const File file(path);
    const String& fullPath = file.getPath();
    AudioFile audio;
    const float* samples = nullptr;
    switch (readFirstChannel(file, audio, samples))
    {
        case Verdict::missing:
            return Result::fail(String("File: ") + fullPath + " does not exist");
        case Verdict::invalid:
            return Result::fail(String("File: ") + fullPath + " is not a valid audio format");
        case Verdict::empty:
            return Result::fail(String("File: ") + fullPath + " is empty");
        default:
            return Result::ok();
    }
}

bool ImpulseResponseFile::load(const String& path, float sampleRate, std::vector<float>& response)
{
    response.clear();
    if (path.isNullOrEmpty() || !(sampleRate >= 1.0f))
        return false;
    const File file(path);
    AudioFile audio;
    const float* samples = nullptr;
    if (readFirstChannel(file, audio, samples) != Verdict::usable)
        return false;

    const int frames = audio.getNumFrames();
    const int fileRate = audio.getSampleRate();
    if (fileRate == static_cast<int>(sampleRate))
    {
        response.assign(samples, samples + std::min(frames, maximumFrames));
    }
    else
    {
        const float ratio = sampleRate / static_cast<float>(fileRate);
        const double converted = std::floor(static_cast<double>(frames) * ratio) + 1.0;
        response.assign(static_cast<std::size_t>(std::min<double>(converted, maximumFrames)), 0.0f);
        resampleImpulseResponse(samples, frames, response.data(), static_cast<int>(response.size()),
                                static_cast<float>(fileRate), sampleRate);
    }
    if (!normalise(response))
    {
        response.clear();
        return false;
    }
    return true;
}

void resampleImpulseResponse(const float* source, int sourceLength, float* destination, int destinationLength,
                             float sourceRate, float destinationRate)
{
    r8b::CDSPResampler24 resampler(sourceRate, destinationRate, std::max(sourceLength, 1));
    resampler.processWhole(source, sourceLength, destination, destinationLength);
}

} // namespace Vantor
