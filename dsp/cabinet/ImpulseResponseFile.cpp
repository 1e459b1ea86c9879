#include "dsp/cabinet/ImpulseResponseFile.h"

#include "dsp/resampler/CDSPResampler.h"
#include "foundation/AudioFile.h"
#include "foundation/File.h"
#include "foundation/Platform.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

namespace Vantor
{

namespace
{

// What one reading of a path found: the check's verdict and, for a usable file, its first channel
// within the longest duration at the file's own rate.
struct Contents
{
    Result verdict = Result::ok();
    std::vector<float> samples;
    int sampleRate = 0;

    bool isUsable() const { return verdict.wasOk() && !samples.empty(); }
};

// Reads the first channel of a file that passed the path checks, within the longest duration.
Result readFirstChannel(const File& file, Contents& contents)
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

// The contents at sampleRate, normalised; false (and no response) when they are not usable.
bool convert(const Contents& contents, float sampleRate, std::vector<float>& response)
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

// One reading of a file, with the stamp the file had.
struct Reading
{
    std::string fullPath;
    Platform::FileStamp stamp;
    Contents contents;
};

// The last file read and its last conversion, process-wide: the checks and loads of one choice (one
// of each for every unit that plays it) read and convert the file once. A file stamped differently
// since, or one that cannot be stamped, is read again.
struct LastReading
{
    std::mutex lock;
    std::shared_ptr<const Reading> reading;
    std::shared_ptr<const Reading> convertedFrom;
    float convertedRate = 0.0f;
    std::vector<float> converted;

    static LastReading& get()
    {
        static LastReading last;
        return last;
    }
};

// Null for an empty path.
std::shared_ptr<const Reading> readingOf(const String& path)
{
    if (path.isNullOrEmpty())
        return nullptr;
    const File file(path);
    auto reading = std::make_shared<Reading>();
    reading->fullPath = file.getPath().toStdString();
    const bool stamped = Platform::getFileStamp(reading->fullPath.c_str(), reading->stamp);
    LastReading& last = LastReading::get();
    if (stamped)
    {
        const std::lock_guard<std::mutex> lock(last.lock);
        if (last.reading != nullptr && last.reading->fullPath == reading->fullPath &&
            last.reading->stamp == reading->stamp)
            return last.reading;
    }
    reading->contents.verdict = readFirstChannel(file, reading->contents);
    if (stamped)
    {
        const std::lock_guard<std::mutex> lock(last.lock);
        last.reading = reading;
    }
    return reading;
}

} // namespace

Result ImpulseResponseFile::check(const String& path)
{
    const std::shared_ptr<const Reading> reading = readingOf(path);
    return reading != nullptr ? reading->contents.verdict : Result::ok();
}

bool ImpulseResponseFile::load(const String& path, float sampleRate, std::vector<float>& response)
{
    response.clear();
    const std::shared_ptr<const Reading> reading = readingOf(path);
    if (reading == nullptr || !reading->contents.isUsable())
        return false;
    LastReading& last = LastReading::get();
    {
        const std::lock_guard<std::mutex> lock(last.lock);
        if (last.convertedFrom == reading && last.convertedRate == sampleRate)
        {
            response = last.converted;
            return true;
        }
    }
    if (!convert(reading->contents, sampleRate, response))
        return false;
    const std::lock_guard<std::mutex> lock(last.lock);
    last.convertedFrom = reading;
    last.convertedRate = sampleRate;
    last.converted = response;
    return true;
}

void resampleImpulseResponse(const float* source, int sourceLength, float* destination, int destinationLength,
                             float sourceRate, float destinationRate)
{
    r8b::CDSPResampler24 resampler(sourceRate, destinationRate, std::max(sourceLength, 1));
    resampler.processWhole(source, sourceLength, destination, destinationLength);
}

} // namespace Vantor
