/*
 * Writes small wave files into a test folder and checks how they are judged, loaded and converted
 * to another sample rate. The fixture makes a decaying tone, wraps it in a wave description and
 * returns the written file's path, which is then handed to the check or the load. Unusable files
 * are tried both ways: the check must give the exact message and the load must fail with an empty
 * result. Loaded responses are judged by length, by a magnitude sum of 4 and by their samples. The
 * last test calls the resampler directly, without a file.
 */
#include "dsp/cabinet/ImpulseResponseFile.h"
#include "foundation/File.h"
#include "foundation/MathConstants.h"
#include "tests/SignalHelpers.h"
#include "tests/WaveFileBytes.h"
#include "tests/foundation/FileTestFolder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
class ImpulseResponseFileTest : public FileTestFolder
{
protected:
    // A decaying 1 kHz tone: a response with all of its samples non-zero.
    static std::vector<float> tone(int frames, double rate)
    {
        // The decay counts samples, not seconds: the level falls to 1/e after 300 samples at any
        // rate. The first sample is +0.5, which the channel check below relies on.
        std::vector<float> samples(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            samples[static_cast<size_t>(i)] =
                static_cast<float>(0.5 * std::exp(-i / 300.0) * std::cos(2.0 * Vantor::pi<double> * 1000.0 * i / rate));
        return samples;
    }

    Vantor::String write(const std::string& name, const WaveFileBytes& wave) const
    {
        wave.write(path(name));
        return Vantor::String(path(name).c_str());
    }

    // Interleaves the channels frame by frame, with the tone in the first and a constant -0.25 in
    // the others. A loader that took the wrong channel would return a negative first sample.
    Vantor::String writeTone(const std::string& name, int frames, double rate, int channels = 1) const
    {
        WaveFileBytes wave;
        wave.sampleRate = rate;
        wave.channels = channels;
        const std::vector<float> mono = tone(frames, rate);
        for (float x : mono)
            for (int c = 0; c < channels; ++c)
                wave.samples.push_back(c == 0 ? x : -0.25f);
        return write(name, wave);
    }

    // The measure used for normalisation: loaded responses are expected to reach 4 here.
    static float magnitudeSum(const std::vector<float>& response)
    {
        float sum = 0.0f;
        for (float x : response)
            sum += std::fabs(x);
        return sum;
    }
};
} // namespace

TEST_F(ImpulseResponseFileTest, ChecksTellWhyAFileCannotBeUsed)
{
    writeFile("text.wav", "not audio at all, only words");
    WaveFileBytes noFrames;
    WaveFileBytes zeros;
    zeros.samples.assign(500, 0.0f);
    WaveFileBytes notANumber;
    notANumber.samples.assign(100, 0.1f);
    // One bad sample among 100 good ones, so a check that looks at just the start of the file
    // would miss it.
    notANumber.samples[50] = std::numeric_limits<float>::quiet_NaN();
    WaveFileBytes infinite = notANumber;
    infinite.samples[50] = std::numeric_limits<float>::infinity();
    WaveFileBytes truncated;
    truncated.samples = tone(1000, 44100.0);
    // Keeps the 44 header bytes and 400 bytes of data, while 1000 samples need more than that at
    // any sample size of a byte or more.
    truncated.keepBytes = 44 + 400;
    WaveFileBytes hugeDeclared;
    hugeDeclared.samples = tone(100, 44100.0);
    // The data size is claimed to be almost the largest a 32-bit field can hold, with 100 samples
    // behind it. The file must be refused without relying on that figure.
    hugeDeclared.declaredDataBytes = 0xFFFFFFF0LL;
    WaveFileBytes noChannels;
    noChannels.channels = 0;
    noChannels.samples = tone(100, 44100.0);
    WaveFileBytes headerOnly;
    // Ends the file inside its 44-byte header.
    headerOnly.keepBytes = 20;

    // Rows point at shared waves and bring their own rate. The silent wave appears twice: at 44.1
    // kHz it counts as empty, at a rate of 0 as an invalid format, so the rate takes precedence
    // over the content.
    const struct
    {
        const char* name;
        const WaveFileBytes* wave;
        double rate;
        const char* ending;
    } files[] = {
        { "no-frames.wav", &noFrames, 44100.0, " is empty" },
        { "zeros.wav", &zeros, 44100.0, " is empty" },
        { "nan.wav", &notANumber, 44100.0, " is not a valid audio format" },
        { "infinite.wav", &infinite, 44100.0, " is not a valid audio format" },
        { "rate-0.wav", &zeros, 0.0, " is not a valid audio format" },
        { "rate-1.wav", &notANumber, 1.0, " is not a valid audio format" },
        { "rate-7999.wav", &truncated, 7999.0, " is not a valid audio format" },
        { "rate-768001.wav", &truncated, 768001.0, " is not a valid audio format" },
        { "rate-1e9.wav", &truncated, 1e9, " is not a valid audio format" },
        { "truncated.wav", &truncated, 44100.0, " is not a valid audio format" },
        { "huge-declared.wav", &hugeDeclared, 44100.0, " is not a valid audio format" },
        { "no-channels.wav", &noChannels, 44100.0, " is not a valid audio format" },
        { "header-only.wav", &headerOnly, 44100.0, " is not a valid audio format" },
    };
    for (const auto& file : files)
    {
        // A copy, because several rows use the same wave with different rates.
        WaveFileBytes wave = *file.wave;
        wave.sampleRate = file.rate;
        const Vantor::String filePath = write(file.name, wave);
        const Vantor::Result result = Vantor::ImpulseResponseFile::check(filePath);
        EXPECT_EQ(result.getMessage(), Vantor::String("File: ") + filePath + file.ending) << file.name;
        // Starts with one sample in it, so the test shows that a failed load clears the vector and
        // doesn't just leave it alone.
        std::vector<float> response{ 1.0f };
        EXPECT_FALSE(Vantor::ImpulseResponseFile::load(filePath, 44100.0f, response)) << file.name;
        EXPECT_TRUE(response.empty());
    }

    EXPECT_EQ(Vantor::ImpulseResponseFile::check(Vantor::String(path("text.wav").c_str())).getMessage(),
              Vantor::String("File: ") + path("text.wav").c_str() + " is not a valid audio format");
    // An empty path is no error for the check, although loading it returns false, as the end of
    // the next test expects.
    EXPECT_TRUE(Vantor::ImpulseResponseFile::check(Vantor::String::getEmpty()).wasOk());
    // Both edges of the accepted range, 8000 Hz and 768000 Hz, belong to it.
    EXPECT_TRUE(Vantor::ImpulseResponseFile::check(writeTone("low.wav", 100, 8000.0)).wasOk());
    EXPECT_TRUE(Vantor::ImpulseResponseFile::check(writeTone("high.wav", 100, 768000.0)).wasOk());

    // The message names the path with its variables expanded.
    const Vantor::String missing("${documents}/IRs/missing.wav");
    const Vantor::String expanded = Vantor::File(missing).getPath();
    // Makes sure the expansion really happened; otherwise the comparison below could pass with the
    // raw path on both sides.
    EXPECT_EQ(expanded.indexOf("${"), -1);
    EXPECT_EQ(Vantor::ImpulseResponseFile::check(missing).getMessage(),
              Vantor::String("File: ") + expanded + " does not exist");
}

TEST_F(ImpulseResponseFileTest, LoadsTheFirstChannelAtTheUnitsRateNormalised)
{
    std::vector<float> response;
    ASSERT_TRUE(Vantor::ImpulseResponseFile::load(writeTone("same.wav", 1000, 44100.0), 44100.0f, response));
    ASSERT_EQ(response.size(), 1000u);
    EXPECT_NEAR(magnitudeSum(response), 4.0f, 1e-4f);
    const std::vector<float> source = tone(1000, 44100.0);
    // The factor that brings the source's magnitudes to a sum of 4. Eleven samples are then
    // compared with the scaled source, which shows that equal rates leave the shape untouched.
    const float scale = 4.0f / std::accumulate(source.begin(), source.end(), 0.0f,
                                               [](float sum, float x) { return sum + std::fabs(x); });
    for (size_t i = 0; i < 1000; i += 97)
        EXPECT_NEAR(response[i], source[i] * scale, 1e-6f) << "unresampled at the file's own rate";

    // Lengths are scaled by the rates and rounded up: 1000 x 44100 / 48000 = 918.75 gives 919, and
    // 20000 x 96000 / 44100 = 43537.4 gives 43538. The 30000 frames of the long file are cut to
    // 20000.
    const struct
    {
        const char* name;
        int frames;
        double fileRate;
        int channels;
        float unitRate;
        size_t length;
    } cases[] = {
        { "48k.wav", 1000, 48000.0, 1, 44100.0f, 919 },     { "stereo.wav", 1000, 44100.0, 2, 44100.0f, 1000 },
        { "long.wav", 30000, 44100.0, 1, 44100.0f, 20000 }, { "up.wav", 20000, 44100.0, 1, 96000.0f, 43538 },
        { "down.wav", 20000, 96000.0, 1, 44100.0f, 9188 },
    };
    for (const auto& c : cases)
    {
        // The same vector is used for all cases, so a load has to replace the earlier content,
        // including when the new response is shorter.
        ASSERT_TRUE(Vantor::ImpulseResponseFile::load(writeTone(c.name, c.frames, c.fileRate, c.channels), c.unitRate,
                                                      response))
            << c.name;
        EXPECT_EQ(response.size(), c.length) << c.name;
        EXPECT_NEAR(magnitudeSum(response), 4.0f, 1e-3f) << c.name;
        EXPECT_GT(response[0], 0.0f) << c.name << ": the first channel, not the second";
    }
    EXPECT_FALSE(Vantor::ImpulseResponseFile::load(Vantor::String::getEmpty(), 44100.0f, response));
}

// A file's response lasts as long at every unit rate: its end is not cut at high rates, and a file
// at a low rate keeps the same longest duration as one at 44.1 kHz.
TEST_F(ImpulseResponseFileTest, KeepsTheSameDurationAtEveryRate)
{
    WaveFileBytes late;
    late.samples = tone(20000, 44100.0);
    // By its last sample the tone has decayed to practically nothing, so a peak here shows whether
    // the end survives. 20000 frames at 44.1 kHz last about 0.4535 s.
    late.samples[19999] = 0.5f;
    const Vantor::String longest = write("longest.wav", late);
    // 20000 frames at 8 kHz last 2.5 s, far beyond the limit, so this file has to be cut to the
    // same duration.
    const Vantor::String slow = writeTone("slow.wav", 20000, 8000.0);
    std::vector<float> response;
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        const double seconds = Vantor::ImpulseResponseFile::longestSeconds;
        ASSERT_TRUE(Vantor::ImpulseResponseFile::load(longest, rate, response)) << rate;
        EXPECT_NEAR(static_cast<double>(response.size()) / rate, seconds, 2.0 / rate) << rate;
        // One millisecond before the end: 44 samples at 44.1 kHz, more at higher rates. In the
        // source the late sample is as high as the first, and the 5 % asked for leaves room for
        // the conversion to change it.
        const auto end = response.end() - static_cast<long>(0.001 * rate);
        EXPECT_GT(*std::max_element(end, response.end()), 0.05f * *std::max_element(response.begin(), end))
            << rate << " Hz: the last millisecond still holds the file's last sample";
        ASSERT_TRUE(Vantor::ImpulseResponseFile::load(slow, rate, response)) << rate;
        // The tolerance is two samples at the file's own 8 kHz, or 0.25 ms, since the cut may fall
        // on the file's samples and not on the unit's.
        EXPECT_NEAR(static_cast<double>(response.size()) / rate, seconds, 2.0 / 8000.0) << rate << " Hz, an 8 kHz file";
    }
}

TEST_F(ImpulseResponseFileTest, ConversionKeepsAToneInPlaceAndInLevel)
{
    const int frames = 4800;
    std::vector<float> source(frames);
    for (int i = 0; i < frames; ++i)
        source[static_cast<size_t>(i)] =
            static_cast<float>(0.5 * std::sin(2.0 * Vantor::pi<double> * 1000.0 * i / 48000.0));
    // 4800 frames at 48 kHz and 4410 at 44.1 kHz both last 0.1 s.
    const int length = 4410;
    std::vector<float> converted(length);
    Vantor::resampleImpulseResponse(source.data(), frames, converted.data(), length, 48000.0f, 44100.0f);

    // The first 1000 and last 1410 samples are left out, as the conversion near the ends reaches
    // past the tone.
    const std::vector<double> middle(converted.begin() + 1000, converted.begin() + 3000);
    const std::vector<double> reference = sineWave(0.5, 1000.0, 44100.0, 4000);
    // Comparing sample by sample tests the phase as well as the level: a shift by one sample would
    // cause errors of up to 0.07, far above the 1e-4 allowed.
    for (size_t i = 0; i < middle.size(); ++i)
        ASSERT_NEAR(middle[i], reference[i + 1000], 1e-4) << "no delay, no change of level: " << i;
}
