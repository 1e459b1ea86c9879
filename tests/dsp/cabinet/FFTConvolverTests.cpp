/*
 * Checks a partitioned FFT convolver against direct convolution in double precision, over many
 * response, block and call lengths. The result must not depend on how the input is divided into
 * calls, and it must come without delay. Other tests pin how the block size is rounded, how quiet
 * ends are trimmed, what a copy takes over, and that processing neither allocates nor needs
 * separate buffers. The helpers make repeatable noise, split the input into calls and measure the
 * error.
 */
#include "dsp/cabinet/FFTConvolver.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using Convolver = Vantor::FFTConvolver<float, 1>;

std::vector<float> noise(int length, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(static_cast<size_t>(length));
    for (float& x : samples)
        x = uniform(random);
    return samples;
}

// A decaying noise response, as a cabinet's is.
std::vector<float> decayingResponse(int length)
{
    std::vector<float> response = noise(length, 11);
    for (int i = 0; i < length; ++i)
        response[static_cast<size_t>(i)] *= std::exp(-4.0f * static_cast<float>(i) / static_cast<float>(length));
    return response;
}

std::vector<double> directConvolution(const std::vector<float>& input, const std::vector<float>& response)
{
    std::vector<double> output(input.size(), 0.0);
    for (size_t n = 0; n < input.size(); ++n)
    {
        double sum = 0.0;
        // Input before sample 0 counts as silence. The bound k <= n also keeps the unsigned n - k
        // from wrapping round.
        for (size_t k = 0; k <= n && k < response.size(); ++k)
            sum += static_cast<double>(response[k]) * input[n - k];
        output[n] = sum;
    }
    return output;
}

// Processes input in calls of the given lengths, repeated until the input is used up.
std::vector<float> convolveInCalls(Convolver& convolver, const std::vector<float>& input,
                                   const std::vector<int>& callLengths)
{
    std::vector<float> output(input.size());
    size_t next = 0;
    // next moves on even after a call of length 0, so a list may hold zeros as long as it holds
    // some other length too; a list of zeros alone would never finish.
    for (size_t done = 0; done < input.size(); ++next)
    {
        const size_t length =
            std::min<size_t>(static_cast<size_t>(callLengths[next % callLengths.size()]), input.size() - done);
        // The last call is shortened to what is left: 600 samples in calls of 500 become 500 and
        // 100.
        convolver.process(input.data() + done, output.data() + done, static_cast<int>(length));
        done += length;
    }
    return output;
}

double largestRelativeError(const std::vector<float>& output, const std::vector<double>& reference)
{
    double error = 0.0, peak = 0.0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        error = std::max(error, std::fabs(output[i] - reference[i]));
        peak = std::max(peak, std::fabs(reference[i]));
    }
    // The error is measured against the peak of the whole reference rather than sample by sample,
    // so samples near zero do not inflate it. The reference must not be silent, or this divides by
    // zero.
    return error / peak;
}
} // namespace

TEST(FFTConvolver, EqualsDirectConvolutionForEveryResponseAndCallLength)
{
    // Several lengths sit next to a partition boundary: 63 and 65 around 64, and 4097 = 64 * 64 +
    // 1, whose last partition holds a single sample. Prepared blocks of 7 and 500 are no powers of
    // two, so their calls never fill a partition exactly. The mixed lists add empty calls and
    // calls that straddle boundaries.
    const struct
    {
        int responseLength;
        int preparedBlock;
        std::vector<int> callLengths;
    } cases[] = {
        { 1, 1, { 1 } },           { 1, 4096, { 4096 } },
        { 63, 64, { 64 } },        { 65, 64, { 64 } },
        { 200, 1, { 1 } },         { 200, 7, { 7 } },
        { 2000, 1, { 1 } },        { 1000, 500, { 500 } },
        { 4097, 64, { 64 } },      { 4097, 512, { 0, 1, 512, 37, 300, 511, 2, 128 } },
        { 20000, 64, { 64 } },     { 20000, 128, { 128 } },
        { 20000, 4096, { 4096 } }, { 20000, 1024, { 1000, 1, 1024, 17, 0, 513, 700 } },
        { 20000, 1, { 1 } },
    };
    for (const auto& c : cases)
    {
        const std::vector<float> response = decayingResponse(c.responseLength);
        // Long enough to reach the whole response, except for one-sample calls through the
        // longest response, which run through 2000 of its partitions.
        const int inputLength =
            c.preparedBlock == 1 && c.responseLength > 2000 ? 2000 : c.responseLength + 3 * c.preparedBlock + 100;
        // The response of 4097 samples with block 512 gets 4097 + 1536 + 100 = 5733 samples of
        // input, enough to run past its end.
        const std::vector<float> input = noise(inputLength, static_cast<unsigned>(c.responseLength));
        Convolver convolver(response.data(), c.responseLength, c.preparedBlock, 0.0f);
        const std::vector<float> output = convolveInCalls(convolver, input, c.callLengths);
        EXPECT_LT(largestRelativeError(output, directConvolution(input, response)), 1e-6)
            << c.responseLength << " samples, block " << c.preparedBlock;
    }
}

TEST(FFTConvolver, GivesEachCallItsOwnResultWithNoDelay)
{
    // An impulse through a 200-sample response returns the response from its first sample on.
    const std::vector<float> response = decayingResponse(200);
    // The convolver is prepared for blocks of 64, so these lengths cover calls shorter than a
    // block, equal to it and far longer, which have to be divided up inside process.
    for (int callLength : { 1, 7, 64, 500 })
    {
        Convolver convolver(response.data(), 200, 64, 0.0f);
        std::vector<float> input(600, 0.0f);
        input[0] = 1.0f;
        const std::vector<float> output = convolveInCalls(convolver, input, { callLength });
        for (int i = 0; i < 600; ++i)
            ASSERT_NEAR(output[static_cast<size_t>(i)], i < 200 ? response[static_cast<size_t>(i)] : 0.0f, 1e-6f)
                << "calls of " << callLength << ", sample " << i;
    }

    // The default convolver passes its input through within the block.
    Convolver passThrough;
    const std::vector<float> input = noise(1000, 3);
    for (int callLength : { 1, 1000 })
    {
        // Both runs start from an empty history, so the second does not depend on what the first
        // left behind.
        passThrough.clearHistory();
        const std::vector<float> output = convolveInCalls(passThrough, input, { callLength });
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(output[i], input[i], 1e-6f) << i;
    }
}

TEST(FFTConvolver, PartitionsTheResponseByThePowerOfTwoAtOrAboveTheBlock)
{
    const std::vector<float> response = decayingResponse(65);
    // One sample over the block size costs a whole further partition: 65 samples need two of 64,
    // while 64 fit into one.
    EXPECT_EQ(Convolver(response.data(), 65, 64, 0.0f).getNumPartitions(), 2);
    EXPECT_EQ(Convolver(response.data(), 64, 64, 0.0f).getNumPartitions(), 1);
    Convolver convolver(response.data(), 65, 1, 0.0f);
    EXPECT_EQ(convolver.getBlockSize(), 1);
    // 100 is rounded up to 128. The FFT is twice that, 256, and the 65 samples that were split
    // into blocks of one now fit into a single partition.
    convolver.setBlockSize(100, true);
    EXPECT_EQ(convolver.getBlockSize(), 128);
    EXPECT_EQ(convolver.getFFTSize(), 256);
    EXPECT_EQ(convolver.getNumPartitions(), 1);
    convolver.setBlockSize(65, true);
    EXPECT_EQ(convolver.getBlockSize(), 128);
    EXPECT_EQ(Convolver().getBlockSize(), 64);
}

TEST(FFTConvolver, TrimsQuietEndsButKeepsSixtyFourSamples)
{
    std::vector<float> quietEnd(1000, 1e-7f);
    std::fill(quietEnd.begin(), quietEnd.begin() + 100, 0.5f);
    std::vector<float> allQuiet(1000, -5e-7f);
    std::vector<float> notANumber(1000, 1e-7f);
    // A NaN is no quiet sample: the response must be kept up to and including it, which gives 501
    // samples.
    notANumber[500] = std::nanf("");
    std::vector<float> atThreshold(1000, 1e-7f);
    // A sample exactly at the threshold is kept, so the length is 299 + 1 = 300. Its case passes
    // the threshold as a negative number, whose sign must make no difference.
    atThreshold[299] = 1e-6f;
    // Quietness goes by magnitude, so the samples of -5e-7 are trimmed too, but down to 64 at the
    // least. A response of 50 is below that already and stays as it is. A threshold of 0 trims
    // nothing, and an empty response stays empty.
    const struct
    {
        const std::vector<float>* samples;
        int length;
        float threshold;
        int kept;
    } cases[] = {
        { &quietEnd, 1000, 1e-6f, 100 },   { &allQuiet, 1000, 1e-6f, 64 },      { &allQuiet, 50, 1e-6f, 50 },
        { &notANumber, 1000, 1e-6f, 501 }, { &atThreshold, 1000, -1e-6f, 300 }, { &quietEnd, 1000, 0.0f, 1000 },
        { &quietEnd, 0, 1e-6f, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convolver(c.samples->data(), c.length, 64, c.threshold).getResponseLength(), c.kept)
            << c.length << " at " << c.threshold;
}

TEST(FFTConvolver, RunsInPlaceAndFromACopyWithAnEmptyHistory)
{
    const std::vector<float> response = decayingResponse(300);
    const std::vector<float> input = noise(1500, 5);
    Convolver separate(response.data(), 300, 128, 0.0f);
    Convolver inPlace(response.data(), 300, 128, 0.0f);
    std::vector<float> output = convolveInCalls(separate, input, { 100, 28, 128, 1 });
    std::vector<float> samples = input;
    // The same call lengths as above: 100 and 28 fill one block of 128 between them, the next call
    // fills one alone, and the single sample shifts everything after it off the boundaries.
    const size_t calls[] = { 100, 28, 128, 1 };
    for (size_t done = 0, call = 0; done < samples.size(); ++call)
    {
        const size_t length = std::min(calls[call % 4], samples.size() - done);
        inPlace.process(samples.data() + done, samples.data() + done, static_cast<int>(length));
        done += length;
    }
    // Compared exactly: reading and writing the same buffer must not change a single bit of the
    // result.
    EXPECT_EQ(samples, output);

    // The copy has the response and block size, none of the source's past input.
    Convolver copy(separate);
    EXPECT_EQ(copy.getBlockSize(), 128);
    Convolver assigned;
    assigned = separate;
    for (Convolver* convolver : { &copy, &assigned })
    {
        std::vector<float> impulse(400, 0.0f);
        impulse[0] = 1.0f;
        convolver->process(impulse.data(), impulse.data(), 400);
        for (int i = 0; i < 400; ++i)
            ASSERT_NEAR(impulse[static_cast<size_t>(i)], i < 300 ? response[static_cast<size_t>(i)] : 0.0f, 1e-6f);
    }

    // Clearing the history leaves the response.
    separate.clearHistory();
    std::vector<float> silence(600, 0.0f);
    separate.process(silence.data(), silence.data(), 600);
    EXPECT_EQ(*std::max_element(silence.begin(), silence.end()), 0.0f);
}

TEST(FFTConvolver, AnEmptyResponseGivesSilenceAndProcessingNeverAllocates)
{
    std::vector<float> block = noise(256, 9);
    Convolver empty(block.data(), 0, 64, 0.0f);
    const std::vector<float> response = decayingResponse(20000);
    Convolver full(response.data(), 20000, 64, 0.0f);
    // Counting starts after the vectors and both convolvers are built, since building them may
    // allocate.
    AllocationCounter allocations;
    full.process(block.data(), block.data(), 256);
    full.process(block.data(), block.data(), 3);
    // The block still holds output of the other convolver, so the empty response has to overwrite
    // it with zeros; leaving the buffer alone would not do.
    empty.process(block.data(), block.data(), 256);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(*std::max_element(block.begin(), block.end()), 0.0f);
}
