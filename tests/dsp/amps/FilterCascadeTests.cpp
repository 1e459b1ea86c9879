/*
 * Checks that processFilterCascade filters a block of doubles through a list of bands whose
 * histories live in the bands themselves. Because a call changes those histories, each run that is
 * compared with another starts from freshly made bands. Apart from the flat band, results are
 * compared bit for bit, so buffer layout and block length may not alter even the rounding.
 */
#include "dsp/amps/FilterCascade.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Vantor;

TEST(FilterCascade, FlatBandPassesAtAnyRate)
{
    for (float rate : { 44100.0f, 96000.0f, 176400.0f })
    {
        EqualiserBands bands{ makeFlatBand() };
        // The rate is changed after the band was made, so update() has to follow before the band
        // is used.
        bands[0].sampleRate = rate;
        bands[0].update();
        const auto input = sineWave(0.5, 3000.0, rate, 4096);
        std::vector<double> output(input.size());
        processFilterCascade(bands, input.data(), output.data(), static_cast<int>(input.size()));
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(output[i], input[i], 1e-12) << rate;
    }
}

TEST(FilterCascade, InPlaceMatchesSeparateBuffersAndMixZeroIsDry)
{
    auto bands = []
    {
        return EqualiserBands{ makePeakBand(44100.0f, 270.0f, 2.3f, 2.660725f, 1.4125376f),
                               makePeakBand(44100.0f, 4000.0f, 0.55f, 0.5011872f, 1.0f) };
    };
    const auto input = sineWave(0.3, 250.0, 44100.0, 1000);
    EqualiserBands a = bands(), b = bands();
    std::vector<double> separate(input.size()), inPlace = input;
    processFilterCascade(a, input.data(), separate.data(), static_cast<int>(input.size()));
    processFilterCascade(b, inPlace.data(), inPlace.data(), static_cast<int>(input.size()));
    EXPECT_EQ(separate, inPlace);
    // Guards the comparison above, which two cascades that left the signal alone would also pass.
    EXPECT_NE(separate, input);

    EqualiserBands dry = bands();
    for (auto& band : dry)
        band.mix = 0.0f;
    std::vector<double> output(input.size());
    processFilterCascade(dry, input.data(), output.data(), static_cast<int>(input.size()));
    EXPECT_EQ(output, input);

    // Cleared histories: silence in, silence out.
    for (auto& band : a)
        band.reset();
    // The bands of a have just filtered 1000 samples, so a history that reset() missed would ring
    // on into this silence.
    std::vector<double> silence(64, 0.0);
    processFilterCascade(a, silence.data(), silence.data(), 64);
    EXPECT_EQ(silence, std::vector<double>(64, 0.0));
}

// A block leaves each band's histories where the next block takes them up: one long block and many short ones agree.
TEST(FilterCascade, TheHistoriesCarryFromBlockToBlock)
{
    auto bands = [] { return EqualiserBands{ makePeakBand(44100.0f, 270.0f, 2.3f, 2.660725f, 1.4125376f) }; };
    const auto input = sineWave(0.3, 250.0, 44100.0, 1000);
    EqualiserBands whole = bands(), pieces = bands();
    std::vector<double> expected(input.size()), actual(input.size());
    processFilterCascade(whole, input.data(), expected.data(), static_cast<int>(input.size()));
    // 1000 is no multiple of 7: 142 full blocks cover 994 samples and the last call gets 6, so an
    // uneven final block is covered too.
    for (size_t start = 0; start < input.size(); start += 7)
    {
        const int n = static_cast<int>(std::min<size_t>(7, input.size() - start));
        processFilterCascade(pieces, input.data() + start, actual.data() + start, n);
    }
    EXPECT_EQ(expected, actual);
}
