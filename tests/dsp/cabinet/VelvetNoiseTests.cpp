/*
 * Tests a convolver that splits its response over two block sizes, a generator of sparse pulse
 * responses, and a reverb that mixes the dry signal with the convolution by such a response. The
 * convolver is fed seeded noise in calls of varying length and compared with a plain time-domain
 * sum. The generator is checked pulse by pulse, then the reverb with dry and wet levels switched
 * on in turn.
 */
#include "dsp/cabinet/FFTConvolverDualBlock.h"
#include "dsp/cabinet/VelvetNoiseReverbProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using DualBlock = Vantor::FFTConvolverDualBlock<float, 1>;
using Velvet = Vantor::VelvetNoiseFFTConvolver<float>;

std::vector<float> noise(int length, unsigned seed)
{
    // A fixed seed repeats the same signal on each run. The distribution's exact values may differ
    // between standard libraries, which does no harm here because both sides of a comparison use
    // the same noise.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(length));
    for (float& v : x)
        v = uniform(generator);
    return x;
}

// The dual block's output for x, called with calls of the given lengths in turn.
std::vector<float> convolve(DualBlock& convolver, const std::vector<float>& x, const std::vector<int>& calls,
                            bool inPlace)
{
    // Doesn't reset the convolver, so the output includes what earlier calls left in it.
    std::vector<float> y(x.size());
    std::vector<float> buffer;
    size_t done = 0;
    for (size_t c = 0; done < x.size(); ++c)
    {
        // The call lengths repeat in turn and the last call is cut to what is left: with 1, 7, 64
        // and 500, the final call for 9000 samples has 348.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(calls[c % calls.size()]), x.size() - done));
        if (inPlace)
        {
            // Input and output share this buffer, as in a host that processes in place. The copy
            // keeps x intact for the reference sum.
            buffer.assign(x.begin() + static_cast<long>(done), x.begin() + static_cast<long>(done) + n);
            convolver.process(buffer.data(), buffer.data(), n);
            std::copy(buffer.begin(), buffer.end(), y.begin() + static_cast<long>(done));
        }
        else
            convolver.process(x.data() + done, y.data() + done, n);
        done += static_cast<size_t>(n);
    }
    return y;
}

// The reference for one output sample. Input before sample 0 counts as silence, so the sum ends at
// k = n.
double direct(const std::vector<float>& x, const std::vector<float>& h, size_t n)
{
    double sum = 0.0;
    for (size_t k = 0; k < h.size() && k <= n; ++k)
        sum += static_cast<double>(h[k]) * x[n - k];
    return sum;
}

Vantor::AlignedBuffer<float> responseOf(float rate, float decay, uint32_t seed = 1)
{
    Vantor::AlignedBuffer<float> response;
    Velvet::buildResponse(rate, 16000, 400.0f, decay, seed, response);
    return response;
}
} // namespace

TEST(FFTConvolverDualBlock, EqualsDirectConvolutionAcrossItsStagesWithNoDelay)
{
    // The first 2048 samples form the head, up to 2048 more the first tail, and the rest the tail:
    // 10000 = 2048 + 2048 + 5904.
    const struct
    {
        int length, firstTail, tail;
    } cases[] = { { 2048, 0, 0 }, { 3000, 952, 0 }, { 10000, 2048, 5904 } };
    const std::vector<float> x = noise(9000, 3);
    for (const auto& c : cases)
    {
        const std::vector<float> h = noise(c.length, 7);
        // One pattern matches the small block of 64, the other keeps shifting against it, so
        // results must not depend on how the calls are cut.
        for (const std::vector<int>& calls : { std::vector<int>{ 64 }, std::vector<int>{ 1, 7, 64, 500 } })
            for (bool inPlace : { false, true })
            {
                DualBlock convolver;
                convolver.init(64, 2048, h.data(), c.length);
                ASSERT_EQ(convolver.getFirstTailLength(), c.firstTail);
                ASSERT_EQ(convolver.getTailLength(), c.tail);
                const std::vector<float> y = convolve(convolver, x, calls, inPlace);
                // The direct sum takes up to 10000 products per sample, so every 13th is checked.
                // As 13 shares no factor with the block sizes, the checks still fall on varying
                // places within the blocks.
                for (size_t n = 0; n < x.size(); n += 13)
                    ASSERT_NEAR(y[n], direct(x, h, n), 1e-3) << c.length << " at " << n;
            }
    }
}

TEST(FFTConvolverDualBlock, ANewShorterResponseLeavesNothingOfTheOldTail)
{
    DualBlock convolver;
    const std::vector<float> longResponse = noise(10000, 5);
    convolver.init(64, 2048, longResponse.data(), 10000);
    // The output is dropped; the call is there to leave the convolver with input history and
    // pending tail output.
    convolve(convolver, noise(6000, 9), { 128 }, false);

    const std::vector<float> shortResponse = noise(500, 11);
    convolver.init(64, 2048, shortResponse.data(), 500);
    // Longer than the old 10000-sample response, so any part of it that init left behind would
    // have time to appear after sample 500.
    std::vector<float> impulse(12000, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> y = convolve(convolver, impulse, { 128 }, false);
    for (size_t n = 0; n < y.size(); ++n)
        ASSERT_NEAR(y[n], n < 500 ? shortResponse[n] : 0.0f, 1e-5f) << n;
}

TEST(VelvetNoise, PlacesOnePulseInEachCellWithMagnitudesSummingToAHundred)
{
    // 400 ms are 17640 samples at 44.1 kHz; in cells of 3 samples that makes 5880 pulses.
    const struct
    {
        float rate;
        int length, cell, pulses;
    } cases[] = { { 44100.0f, 17640, 3, 5880 }, { 48000.0f, 19200, 3, 6400 } };
    for (const auto& c : cases)
    {
        const Vantor::AlignedBuffer<float> response = responseOf(c.rate, 0.0f);
        ASSERT_EQ(response.size(), c.length);
        int count = 0;
        double sum = 0.0;
        for (int cell = 0; cell < c.pulses; ++cell)
        {
            int inCell = 0;
            for (int i = cell * c.cell; i < (cell + 1) * c.cell; ++i)
                if (response[i] != 0.0f)
                {
                    ++inCell;
                    // With no decay all pulses are equally strong: 100 / 5880, about 0.017, with
                    // either sign.
                    EXPECT_FLOAT_EQ(std::fabs(response[i]), 100.0f / static_cast<float>(c.pulses));
                    sum += std::fabs(response[i]);
                }
            ASSERT_EQ(inCell, 1) << "cell " << cell;
            count += inCell;
        }
        EXPECT_EQ(count, c.pulses);
        EXPECT_NEAR(sum, 100.0, 1e-3);
    }
}

TEST(VelvetNoise, IsTheSameEveryTimeAndDecaysByItsTimeConstant)
{
    const Vantor::AlignedBuffer<float> first = responseOf(44100.0f, 0.23f);
    const Vantor::AlignedBuffer<float> again = responseOf(44100.0f, 0.23f);
    const Vantor::AlignedBuffer<float> otherSeed = responseOf(44100.0f, 0.23f, 2);
    const Vantor::AlignedBuffer<float> flat = responseOf(44100.0f, 0.0f);
    int differences = 0;
    for (int i = 0; i < first.size(); ++i)
    {
        ASSERT_EQ(first[i], again[i]) << i;
        // Counts the places where one response has a pulse and the other has none; a pulse that
        // moves within its cell adds 2.
        differences += (first[i] != 0.0f) != (otherSeed[i] != 0.0f);
        // The time constant is a share of the length: 0.23 x 17640 is about 4057 samples, or 92
        // ms. Decay may scale the pulses but not move them, or the flat response would not match.
        ASSERT_NEAR(first[i], flat[i] * std::exp(-i / (17640.0 * 0.23)), 1e-7) << i;
    }
    EXPECT_GT(differences, 1000) << "another seed, another pattern";
}

TEST(VelvetNoiseReverbProcessor, MixesTheDrySignalWithItsConvolution)
{
    Vantor::VelvetNoiseReverbProcessor<float> late("Late", 44100.0f);
    // The length has to be set before generate() builds the response from it, and the response is
    // copied out once the block size is in place.
    late.getVelvetNoise().lengthMilliseconds = 400.0f;
    late.getVelvetNoise().generate();
    late.setBlockSize(256);
    Vantor::AlignedBuffer<float> response;
    late.getVelvetNoise().getConvolver().copyResponse(response);

    // Resets first, so runs don't hear each other's tails. Blocks always have 256 samples, so the
    // length of x must be a multiple of that, as 18432 and 2048 are.
    const auto run = [&late](const std::vector<float>& x)
    {
        late.reset();
        std::vector<float> y(x.size());
        for (size_t done = 0; done < x.size(); done += 256)
            late.processMono(x.data() + done, y.data() + done, 256);
        return y;
    };
    // Covers the whole response of 17640 samples, so the comparison below stays within the output.
    std::vector<float> impulse(18432, 0.0f);
    impulse[0] = 1.0f;
    late.setParameterValue(Vantor::VelvetNoiseReverbProcessor<float>::DryLevel, 0.0f);
    late.setParameterValue(Vantor::VelvetNoiseReverbProcessor<float>::WetLevel, 1.0f);
    const std::vector<float> wet = run(impulse);
    for (int i = 0; i < response.size(); ++i)
        ASSERT_NEAR(wet[static_cast<size_t>(i)], response[i], 1e-5f) << i;

    // With the wet level at 0 the output must be the scaled input, without delay or any trace of
    // the convolution.
    late.setParameterValue(Vantor::VelvetNoiseReverbProcessor<float>::DryLevel, 0.7f);
    late.setParameterValue(Vantor::VelvetNoiseReverbProcessor<float>::WetLevel, 0.0f);
    const std::vector<float> x = noise(2048, 1);
    const std::vector<float> dry = run(x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ(dry[i], 0.7f * x[i]);

    // A new block size splits the same response again.
    late.setBlockSize(100);
    Vantor::AlignedBuffer<float> split;
    late.getVelvetNoise().getConvolver().copyResponse(split);
    ASSERT_EQ(split.size(), response.size());
    for (int i = 0; i < split.size(); ++i)
        ASSERT_EQ(split[i], response[i]);

    // The status is a float read as a switch: 0.49 bypasses and exactly 0.5 already counts as on.
    late.setParameterValue(Vantor::VelvetNoiseReverbProcessor<float>::Status, 0.49f);
    EXPECT_EQ(late.getProcessingState(), Vantor::AudioProcessor::Bypassed);
    late.setParameterValue(Vantor::VelvetNoiseReverbProcessor<float>::Status, 0.5f);
    EXPECT_EQ(late.getProcessingState(), Vantor::AudioProcessor::Active);
}
