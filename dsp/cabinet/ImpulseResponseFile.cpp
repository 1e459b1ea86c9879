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

// Reads the first channel of a file that passed the path checks, within the longest duration.
Result readFirstChannel(const File& file, ImpulseResponseFile::Contents& contents)
{
    const auto failure = [&file](const char* ending)
    { return Result::fail(String("File: ") + file.getPath() + ending); };
    if (!file.existsAsFile() || file.getSize() > ImpulseResponseFile::maximumFileBytes)
        return failure(" does not exist");
    if (file.getSize() == 0)
        return failure(" is empty");
    AudioFile audio;
    if (audio.load(file.getPath().toRawUTF8(), 0, ImpulseResponseFile::maximumFrames, false) != AudioFile::ok)
        return failure(" is not a valid audio format");
    const int rate = audio.getSampleRate();
    if (rate < ImpulseResponseFile::lowestSampleRate || rate > ImpulseResponseFile::highestSampleRate)
        return failure(" is not a valid audio format");
    if (audio.getNumChannels() == 0 || audio.getNumFrames() == 0)
        return failure(" is empty");
    const float* samples = audio.getChannelData(0, false);
    if (samples == nullptr)
        return failure(" is not a valid audio format");

    const int frames =
        std::min(audio.getNumFrames(), static_cast<int>(std::ceil(ImpulseResponseFile::longestSeconds * rate)));
    // Every sample a number, and not all of them zero: the normalisation divides by their sum.
    float magnitudes = 0.0f;
    for (int i = 0; i < frames; ++i)
        magnitudes += std::fabs(samples[i]);
    if (!std::isfinite(magnitudes))
        return failure(" is not a valid audio format");
    if (!(magnitudes > 0.0f))
        return failure(" is empty");
    contents.samples.assign(samples, samples + frames);
    contents.sampleRate = rate;
    return Result::ok();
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

ImpulseResponseFile::Contents ImpulseResponseFile::read(const String& path)
{
    Contents contents;
    if (!path.isNullOrEmpty())
        contents.verdict = readFirstChannel(File(path), contents);
    return contents;
}

Result ImpulseResponseFile::check(const String& path)
{
    return read(path).verdict;
}

bool ImpulseResponseFile::convert(const Contents& contents, float sampleRate, std::vector<float>& response)
{
    response.clear();
    if (!contents.isUsable() || !(sampleRate >= 1.0f))
        return false;
    const int frames = static_cast<int>(contents.samples.size());
    if (contents.sampleRate == static_cast<int>(sampleRate))
    {
        response = contents.samples;
    }
    else
    {
        const float ratio = sampleRate / static_cast<float>(contents.sampleRate);
        const double converted = std::floor(static_cast<double>(frames) * ratio) + 1.0;
        response.assign(static_cast<std::size_t>(converted), 0.0f);
        resampleImpulseResponse(contents.samples.data(), frames, response.data(), static_cast<int>(response.size()),
                                static_cast<float>(contents.sampleRate), sampleRate);
    }
    if (!normalise(response))
    {
        response.clear();
        return false;
    }
    return true;
}

bool ImpulseResponseFile::load(const String& path, float sampleRate, std::vector<float>& response)
{
    return convert(read(path), sampleRate, response);
}

void resampleImpulseResponse(const float* source, int sourceLength, float* destination, int destinationLength,
                             float sourceRate, float destinationRate)
{
    r8b::CDSPResampler24 resampler(sourceRate, destinationRate, std::max(sourceLength, 1));
    resampler.processWhole(source, sourceLength, destination, destinationLength);
}

} // namespace Vantor
