/*
 * Exercises a wrapper that factors a filter's analog transfer function into a cascade of first-
 * and second-order sections and swaps in new sets while samples run. A test changes the wrapper's
 * own filter and queues its analog coefficients; the next processed sample takes them, unless a
 * crossfade is running, in which case the set waits. On taking, the old cascade's state is handed
 * over or dropped, and a crossfade can start if roots moved far enough or their grouping changed.
 * Many expected outputs come from twin wrappers fed the same samples, which allows exact equality.
 */
#include "dsp/filters/FilterFactorizerWrapper.h"
#include "foundation/MathConstants.h"

#include "dsp/filters/IIRFilter.h"
#include "dsp/filters/ParametricIIRFilter.h"
#include "tests/dsp/filters/PolynomialTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vantor;

// Every member of the templates that the amplifier models and the cabinet use compiles.
template class Vantor::FilterFactorizerWrapper<double, ParametricIIRFilter<double, 3, 3, TDFII, 0>, 3>;
template class Vantor::FilterFactorizerWrapper<double, ParametricIIRFilter<double, 4, 2, TDFII, 0>, 4>;
template class Vantor::FilterFactorizerWrapper<double, ParametricIIRFilter<double, 5, 5, TDFII, 0>, 5>;
template class Vantor::FilterFactorizerWrapper<double, ParametricIIRFilter<double, 6, 4, TDFII, 0>, 6>;
template class Vantor::FilterFactorizerWrapper<double, ParametricIIRFilter<double, 7, 2, TDFII, 0>, 7>;
template class Vantor::FilterFactorizerWrapper<float, IIRFilter<float, 4, TDFII, 0>, 4>;
template class Vantor::IIRFilter<double, 2, DFI, 0>;
template class Vantor::IIRFilter<float, 4, TDFII, 0>;

namespace
{

using Complex = std::complex<double>;
using Polynomial = std::vector<double>;
using filtertest::expand;

// A fixed network whose analog set the test chooses.
template <typename T, int N>
class SetFilter : public IIRFilter<T, N, TDFII>
{
public:
    // The flag is only borrowed: it has to outlive the filter, since the destructor writes to it.
    SetFilter(float rate, const Polynomial& num, const Polynomial& den, bool* destroyedFlag = nullptr)
        : IIRFilter<T, N, TDFII>(rate), destroyed(destroyedFlag)
    {
        set(num, den);
    }

    ~SetFilter() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }

    // Coefficients are in ascending powers; missing ones become 0 and those beyond N are ignored,
    // so { 7.5 } with N = 5 is stored as 7.5 and five zeros. The digital set is recomputed last,
    // when both analog arrays are complete.
    void set(const Polynomial& num, const Polynomial& den)
    {
        for (int i = 0; i <= N; ++i)
        {
            this->analogNumerator[static_cast<size_t>(i)] =
                static_cast<T>(i < static_cast<int>(num.size()) ? num[static_cast<size_t>(i)] : 0.0);
            this->analogDenominator[static_cast<size_t>(i)] =
                static_cast<T>(i < static_cast<int>(den.size()) ? den[static_cast<size_t>(i)] : 0.0);
        }
        this->updateDigitalCoefficients();
    }

private:
    bool* destroyed;
};

template <typename T, int N>
using Wrapper = FilterFactorizerWrapper<T, SetFilter<T, N>, N>;

template <typename T, int N>
// stateTransfer and crossfade in the order of FilterFactorizerSettings' enumerations.
std::unique_ptr<Wrapper<T, N>> makeWrapper(float rate, const Polynomial& num, const Polynomial& den,
                                           int stateTransfer = 0, int crossfade = 1, bool* destroyed = nullptr)
{
    // The plain integers are cast by position, so a reordered enumeration would still compile but
    // silently select another mode.
    FilterFactorizerSettings settings;
    settings.stateTransfer = static_cast<FilterFactorizerSettings::StateTransfer>(stateTransfer);
    settings.crossfade = static_cast<FilterFactorizerSettings::Crossfade>(crossfade);
    return std::make_unique<Wrapper<T, N>>(std::make_unique<SetFilter<T, N>>(rate, num, den, destroyed), settings);
}

template <typename T, int N>
void queue(Wrapper<T, N>& wrapper, const Polynomial& num, const Polynomial& den)
{
    // Going through the filter converts the set to T and pads it to N + 1 entries, the form the
    // wrapper is given. The running cascade does not change here; a later processing call takes
    // the set up.
    wrapper.getFilter().set(num, den);
    wrapper.queueCoefficients(wrapper.getFilter().analogNumerator.data(), wrapper.getFilter().analogDenominator.data());
}

double input(int n)
{
    // A pure function of n, so twins can be fed the same signal one by one or in blocks. The
    // quadratic phase makes the second term's phase step grow by 0.2 per sample, so it does not
    // stay at one frequency.
    return std::sin(0.05 * n) + 0.3 * std::cos(0.7 * n + 0.1 * n * n);
}

// Three real poles with exactly representable roots: one at 0 and the quadratic's pair from its closed form.
Polynomial poles0And(double p1, double p2)
{
    // This is s (s + p1)(s + p2). For 1000 and 2000 it is { 0, 2e6, 3000, 1 }; the quadratic's
    // discriminant is 3000^2 - 4 * 2e6 = 1000^2, so its square root and both roots are whole
    // numbers.
    return { 0.0, p1 * p2, p1 + p2, 1.0 };
}

const Polynomial unity{ 1.0 };
// These poles need three first-order sections, while complexPair needs a second-order and a
// first-order one. Going from one to the other therefore changes the grouping, which many tests
// use to provoke a crossfade.
const Polynomial threeRealPoles = expand({ -300.0, -4000.0, -20000.0 }, 1e-11);
// An angle of 2.6 rad puts the pair at a real part of about -2571, in the left half-plane, so the
// filter is stable.
const Polynomial complexPair = expand({ std::polar(3000.0, 2.6), std::polar(3000.0, -2.6), -20000.0 }, 1e-11);

} // namespace

TEST(FilterFactorizerWrapper, CrossfadeLengthKeepsTenMillisecondsAcrossRateChanges)
{
    struct Case
    {
        float constructed;
        std::vector<float> rates;
        std::vector<int> lengths;
    };
    // Ten milliseconds at 22050 Hz are 220.5 samples, rounded up to 221. Doubling that on the way
    // back to 44100 Hz would give 442, so the length has to follow from the rate and not from the
    // previous length.
    const Case cases[] = {
        { 44100.0f, { 48000.0f, 44100.0f }, { 441, 480, 441 } },
        { 44100.0f, { 22050.0f, 44100.0f }, { 441, 221, 441 } }, // no creep over a round trip
        { 48000.0f, {}, { 480 } },
        { 22050.0f, {}, { 221 } },
    };
    for (const auto& c : cases)
    {
        auto wrapper = makeWrapper<double, 3>(c.constructed, unity, threeRealPoles);
        // The first entry is the length before any rate change, hence one more length than rates.
        std::vector<int> lengths{ wrapper->getCrossfadeLength() };
        for (float rate : c.rates)
        {
            wrapper->setSampleRate(rate);
            lengths.push_back(wrapper->getCrossfadeLength());
        }
        EXPECT_EQ(c.lengths, lengths);
    }
}

TEST(FilterFactorizerWrapper, StateAfterConstruction)
{
    bool destroyed = false;
    auto wrapper = makeWrapper<double, 4>(44100.0f, { 0.0, 2e-4, 1e-8 },
                                          expand({ -100.0, -900.0, -5000.0, -30000.0 }, 1e-14), 0, 1, &destroyed);
    // No cascade precedes the first set, so every entry holds -1.
    EXPECT_EQ(std::vector<int>(4, -1), std::vector<int>(wrapper->getFactorisation().previousSectionMap.begin(),
                                                        wrapper->getFactorisation().previousSectionMap.end()));
    EXPECT_FALSE(wrapper->isCrossfading());
    EXPECT_EQ(0, wrapper->getFadingSectionCount());
    EXPECT_EQ(4, wrapper->getSectionCount());
    for (int s = 0; s < wrapper->getSectionCount(); ++s)
        for (int k = 0; k <= 2; ++k)
        {
            EXPECT_EQ(0.0, wrapper->getSection(s).inputHistory[k]);
            EXPECT_EQ(0.0, wrapper->getSection(s).outputHistory[k]);
        }
    for (int i = 0; i <= 4; ++i)
    {
        // The current set is one array: N + 1 numerator coefficients, then the denominator, which
        // begins at index 5 for N = 4.
        EXPECT_EQ(wrapper->getFilter().analogNumerator[(size_t)i], wrapper->getCurrentSet()[(size_t)i]);
        EXPECT_EQ(wrapper->getFilter().analogDenominator[(size_t)i], wrapper->getCurrentSet()[(size_t)(5 + i)]);
    }

    // b0 = 0: the zero at the origin is found and ordered first.
    EXPECT_EQ(0.0, wrapper->getFactorisation().zeros[0]);
    // The numerator is s (2e-4 + 1e-8 s) with zeros at 0 and -20000, hence the count of 2. Entries
    // 0 and 1 both belong to the zero at the origin.
    EXPECT_EQ(0.0, wrapper->getFactorisation().zeros[1]);
    EXPECT_EQ(2, wrapper->getFactorisation().zeroCount);

    // This is the unique_ptr's reset, not the wrapper's: it destroys the wrapper and with it the
    // filter, so nothing may use the wrapper afterwards.
    wrapper.reset();
    EXPECT_TRUE(destroyed);
}

TEST(FilterFactorizerWrapper, CascadeGainEqualsTheFiltersForLowerNumeratorDegree)
{
    // 1 / den, with den of degree 5: five sections' gains must multiply back to the filter's.
    const auto den = expand({ -60.0, std::polar(700.0, 2.2), std::polar(700.0, -2.2), -9000.0, -40000.0 }, 1e-15);
    // The response is compared as a whole, which leaves open how the constant 7.5 is shared out
    // among the sections.
    auto wrapper = makeWrapper<double, 5>(192000.0f, { 7.5 }, den);
    for (double hz : { 0.0, 100.0, 5000.0 })
    {
        const double omega = 2 * Vantor::pi<double> * hz / 192000.0;
        const Complex z1 = std::polar(1.0, -omega);
        Complex h = 1.0;
        for (int s = 0; s < wrapper->getSectionCount(); ++s)
        {
            const auto* section = &wrapper->getSection(s);
            // Horner evaluation from the highest power of z^-1 down. The section's own order sets
            // the starting index, since first- and second-order sections are mixed.
            Complex b = 0.0, a = 0.0;
            for (int i = section->order; i >= 0; --i)
            {
                b = b * z1 + section->digitalNumerator[i];
                a = a * z1 + section->digitalDenominator[i];
            }
            h *= b / a;
        }
        // The cascade at hz has to equal the analog response at the warped frequency. At 0 Hz, s
        // is 0 and the expected value is simply 7.5 / den[0].
        const Complex s(0.0, 2 * 192000.0 * std::tan(omega / 2));
        Complex d = 0.0;
        for (int i = 5; i >= 0; --i)
            d = d * s + den[static_cast<size_t>(i)];
        EXPECT_NEAR(0.0, std::abs(h - 7.5 / d) / std::abs(7.5 / d), 1e-9) << hz;
    }
}

TEST(FilterFactorizerWrapper, CrossfadeStartsAtAMovementOfExactlyTheThreshold)
{
    struct Case
    {
        const char* name;
        Polynomial num, den, nextNum, nextDen;
        int crossfadeMode;
        bool crossfades;
    };
    // Used before and after in the cases that move a zero, so the poles cannot be what starts the
    // crossfade.
    const Polynomial fixedPoles = expand({ -10.0, -100.0, -5000.0 }, 1e-7);
    const Polynomial realAndPair = expand({ -100.0, std::polar(3000.0, 2.5), std::polar(3000.0, -2.5) }, 1e-9);
    // The threshold itself counts as movement enough: a root going from 2000 to 3000 fades, one
    // going to 2999 does not. In the last case no magnitude moves by more than 100, from 600 to
    // 500, so only the new grouping can start the crossfade.
    const Case cases[] = {
        { "pole moves by exactly 1000", unity, poles0And(1000, 2000), unity, poles0And(1000, 3000), 1, true },
        { "pole moves by 999", unity, poles0And(1000, 2000), unity, poles0And(1000, 2999), 1, false },
        { "zero moves by exactly 1000", poles0And(1000, 2000), fixedPoles, poles0And(1000, 3000), fixedPoles, 1, true },
        { "zero moves by 999", poles0And(1000, 2000), fixedPoles, poles0And(1000, 2999), fixedPoles, 1, false },
        { "crossfade mode 0 never fades", unity, poles0And(1000, 2000), unity, poles0And(50000, 90000), 0, false },
        // Real zeros at 500 and 600 become a pair of magnitude 500: small movement, new grouping.
        { "grouping changes", expand({ -500.0, -600.0 }, 1e-5), realAndPair,
          expand({ std::polar(500.0, 2.0), std::polar(500.0, -2.0) }, 1e-5), realAndPair, 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto wrapper = makeWrapper<double, 3>(44100.0f, c.num, c.den, 0, c.crossfadeMode);
        // Taken by value, because the next set replaces the contents of the factorisation that the
        // getter refers to.
        const auto mapBefore = wrapper->getFactorisation().sectionMap;
        wrapper->processSample(0.0);
        queue(*wrapper, c.nextNum, c.nextDen);
        // Queueing alone starts no crossfade; the set is taken inside this call, so the state can
        // be checked only after it.
        wrapper->processSample(0.0);
        EXPECT_EQ(c.crossfades, wrapper->isCrossfading());
        if (std::string(c.name) == "grouping changes")
        {
            EXPECT_NE(mapBefore, wrapper->getFactorisation().sectionMap);
        }
    }
}

TEST(FilterFactorizerWrapper, OnlyTheNewestWaitingSetIsTaken)
{
    auto wrapper = makeWrapper<double, 3>(44100.0f, unity, poles0And(1000, 2000));
    queue(*wrapper, unity, poles0And(1000, 2500));
    queue(*wrapper, unity, poles0And(1000, 2700));
    wrapper->processSample(0.0);
    // The magnitudes are in ascending order, 0, 1000 and 2700, so the moved pole is at index 2.
    // The set with 2500 was replaced before any sample could take it.
    EXPECT_EQ(2700.0, wrapper->getFactorisation().poleMagnitudes[2]);
    const auto& taken = wrapper->getCurrentSet();
    // The denominator begins at index 4 for N = 3, so 4 + 2 is the coefficient of s^2, which is p1
    // + p2 = 3700.
    EXPECT_EQ(2700.0, taken[4 + 2] - 1000.0);
}

TEST(FilterFactorizerWrapper, CrossfadeTimingAndWeights)
{
    // Sets taken during a crossfade wait; the crossfade ends at the sample whose increment reaches 1:
    // 441 steps of 1/441 do, 480 steps of 1/480 stay just below and need one more.
    struct Case
    {
        float rate;
        int samples;
    };
    for (const auto& c : { Case{ 44100.0f, 441 }, Case{ 48000.0f, 481 } })
    {
        auto wrapper = makeWrapper<double, 3>(c.rate, unity, threeRealPoles);
        // Never gets a new set, so it shows what the old cascade alone puts out.
        auto oldReference = makeWrapper<double, 3>(c.rate, unity, threeRealPoles);
        int n = 0;
        for (; n < 50; ++n)
            EXPECT_EQ(oldReference->processSample(input(n)), wrapper->processSample(input(n)));

        queue(*wrapper, unity, complexPair);
        // The sample that takes the set still equals the old output exactly, so the new cascade
        // has no weight in it yet. It counts as the first sample of the crossfade, which is why
        // length starts at 1 below.
        EXPECT_EQ(oldReference->processSample(input(n)), wrapper->processSample(input(n)));
        ++n;
        ASSERT_TRUE(wrapper->isCrossfading());

        // Queued while the crossfade runs, so it must not cut the crossfade short or replace its
        // target. The loop checks this through the coefficient of s, at index 4 + 1, which stays
        // that of complexPair.
        queue(*wrapper, unity, threeRealPoles);
        int length = 1;
        for (; wrapper->isCrossfading(); ++n, ++length)
        {
            EXPECT_EQ(complexPair[1], wrapper->getCurrentSet()[4 + 1]);
            wrapper->processSample(input(n));
        }
        EXPECT_EQ(c.samples, length);

        // The waiting set is taken at the first sample after the end: back to the three real poles,
        // a grouping change, so another crossfade starts.
        wrapper->processSample(input(n));
        EXPECT_EQ(threeRealPoles[1], wrapper->getCurrentSet()[4 + 1]);
        EXPECT_TRUE(wrapper->isCrossfading());
    }
}

TEST(FilterFactorizerWrapper, FloatBlocksFinishACrossfadeAtTheBlockBoundary)
{
    // All three wrappers use state transfer 1. newReference gets no samples until the new set is
    // taken, so its cascade and the wrapper's new one both start at rest on the same sample.
    auto wrapper = makeWrapper<float, 4>(44100.0f, unity, threeRealPoles, 1);
    auto oldReference = makeWrapper<float, 4>(44100.0f, unity, threeRealPoles, 1);
    auto newReference = makeWrapper<float, 4>(44100.0f, unity, complexPair, 1);

    std::vector<float> x(512), y(512), yOld(512), yNew(512);
    for (int i = 0; i < 512; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(input(i));
    wrapper->processBlock(x.data(), y.data(), 512);
    oldReference->processBlock(x.data(), yOld.data(), 512);
    EXPECT_EQ(yOld, y);

    // State transfer 1: the new cascade starts from rest, like a fresh wrapper on the new set.
    queue(*wrapper, unity, complexPair);
    wrapper->processBlock(x.data(), y.data(), 512);
    oldReference->processBlock(x.data(), yOld.data(), 512);
    newReference->processBlock(x.data(), yNew.data(), 512);
    // On the first sample of the block the old cascade still has all the weight.
    EXPECT_EQ(yOld[0], y[0]);
    EXPECT_FALSE(wrapper->isCrossfading());
    // The crossfade covers 441 samples, indices 0 to 440. From 441 on the new cascade runs alone
    // and has to match the reference bit for bit.
    for (int i = 441; i < 512; ++i)
        EXPECT_EQ(yNew[(size_t)i], y[(size_t)i]) << i;

    // In place, without a crossfade, the cascade runs block-wise.
    std::vector<float> inPlace = x;
    // The input is the same x as before, but both cascades continue from the histories the last
    // block left, so the outputs agree only if block processing carries them on correctly.
    wrapper->processBlock(inPlace.data(), inPlace.data(), 512);
    newReference->processBlock(x.data(), yNew.data(), 512);
    EXPECT_EQ(yNew, inPlace);
}

// Sets queued between blocks, one of them while a crossfade runs, so that it waits and is taken at the
// sample after the crossfade's end, inside a block.
TEST(FilterFactorizerWrapper, BlocksAsSamplesGiveTheSampleBySampleOutput)
{
    // One twin gets single samples, the other blocks. Both must have each set queued at the same
    // n, or their crossfades would start apart.
    auto samples = makeWrapper<double, 3>(44100.0f, unity, threeRealPoles);
    auto blocks = makeWrapper<double, 3>(44100.0f, unity, threeRealPoles);
    // The pair taken at sample 64 fades until sample 504. The three real poles are queued at 171,
    // wait, and are taken at 505, inside the block of 1000 that covers 372 to 1371. The pair
    // queued at 1372 fades across the block of 300, the empty block and part of the last one.
    struct Step
    {
        int length;
        const Polynomial* queuedBefore;
    };
    const Step steps[] = { { 64, nullptr },          { 100, &complexPair }, { 7, nullptr },
                           { 200, &threeRealPoles }, { 1, nullptr },        { 1000, nullptr },
                           { 300, &complexPair },    { 0, nullptr },        { 700, nullptr } };
    int n = 0;
    for (const auto& step : steps)
    {
        if (step.queuedBefore != nullptr)
        {
            queue(*samples, unity, *step.queuedBefore);
            queue(*blocks, unity, *step.queuedBefore);
        }
        // block first holds the input and is then overwritten in place, while expected is filled
        // by the twin at the same values of n.
        std::vector<double> expected, block;
        for (int i = 0; i < step.length; ++i, ++n)
        {
            expected.push_back(samples->processSample(input(n)));
            block.push_back(input(n));
        }
        blocks->processBlockAsSamples(block.data(), block.data(), step.length);
        ASSERT_EQ(expected, block) << n;
        // Comparing the state after each step also catches a set that is taken at a different
        // sample, even where the outputs happen to agree.
        ASSERT_EQ(samples->isCrossfading(), blocks->isCrossfading()) << n;
        ASSERT_EQ(samples->getCurrentSet(), blocks->getCurrentSet()) << n;
    }
}

// Cascades of every length a block holds in registers (first- and second-order sections mixed) and a longer one, over
// blocks of several lengths: each gives what its samples give, with the sections' histories carried on.
template <int N>
void expectBlocksOfTheCascadeGiveItsSamples(const Polynomial& den, int sections)
{
    auto samples = makeWrapper<double, N>(176400.0f, unity, den);
    auto blocks = makeWrapper<double, N>(176400.0f, unity, den);
    // Guards the case itself: if the factorisation grouped the poles differently, the comparison
    // below would pass for a cascade length that was not meant.
    ASSERT_EQ(sections, blocks->getSectionCount());
    int n = 0;
    // n runs on across the blocks, so a history lost at a boundary shows up in the next block. The
    // empty block must leave the histories as they are.
    for (const int length : { 1, 300, 0, 7, 1000 })
    {
        std::vector<double> expected, block;
        for (int i = 0; i < length; ++i, ++n)
        {
            expected.push_back(samples->processSample(input(n)));
            block.push_back(input(n));
        }
        blocks->processBlockAsSamples(block.data(), block.data(), length);
        ASSERT_EQ(expected, block) << sections << " sections, sample " << n;
    }
}

TEST(FilterFactorizerWrapper, CascadesOfEveryLengthGiveTheSampleBySampleOutputInBlocks)
{
    const Complex pair = std::polar(3000.0, 2.6), otherPair = std::polar(9000.0, 2.2);
    // The expected count is one section per complex pair plus one per real pole. A degree below N
    // adds none: here N = 2 holds a single real pole and runs one section.
    expectBlocksOfTheCascadeGiveItsSamples<2>(expand({ -500.0 }, 1e-3), 1);
    expectBlocksOfTheCascadeGiveItsSamples<3>(complexPair, 2);
    expectBlocksOfTheCascadeGiveItsSamples<3>(threeRealPoles, 3);
    const Complex thirdPair = std::polar(15000.0, 2.4);
    // Three pairs and one real pole: seven poles in four sections.
    expectBlocksOfTheCascadeGiveItsSamples<7>(
        expand({ pair, std::conj(pair), otherPair, std::conj(otherPair), thirdPair, std::conj(thirdPair), -300.0 },
               1e-25),
        4);
    expectBlocksOfTheCascadeGiveItsSamples<7>(
        expand({ pair, std::conj(pair), otherPair, std::conj(otherPair), -300.0, -4000.0, -20000.0 }, 1e-20), 5);
    expectBlocksOfTheCascadeGiveItsSamples<6>(expand({ -100.0, -300.0, -1000.0, -4000.0, -9000.0, -20000.0 }, 1e-20),
                                              6);
    // Seven real poles cannot be paired into second-order sections here, which gives the longest
    // cascade that order 7 allows.
    expectBlocksOfTheCascadeGiveItsSamples<7>(
        expand({ -100.0, -300.0, -1000.0, -4000.0, -9000.0, -20000.0, -50000.0 }, 1e-25), 7);
}

// Two cascades in one pass give what each gives sample by sample in turn: held together, with a set taken and a
// crossfade running in the first (the pass then runs them one after the other), and with more sections than a pass
// holds.
TEST(FilterFactorizerWrapper, TwoCascadesInOnePassGiveTheirSamples)
{
    const Complex pair = std::polar(3000.0, 2.6), otherPair = std::polar(9000.0, 2.2);
    const Polynomial sevenPoles =
        expand({ pair, std::conj(pair), otherPair, std::conj(otherPair), -300.0, -4000.0, -20000.0 }, 1e-20);
    // Each chain is an order-7 wrapper feeding an order-3 one. The first chain runs sample by
    // sample as the reference, the second in joint block passes.
    auto firstSamples = makeWrapper<double, 7>(176400.0f, unity, sevenPoles);
    auto firstBlocks = makeWrapper<double, 7>(176400.0f, unity, sevenPoles);
    auto secondSamples = makeWrapper<double, 3>(176400.0f, unity, complexPair);
    auto secondBlocks = makeWrapper<double, 3>(176400.0f, unity, complexPair);
    const Polynomial threePoles = expand({ -700.0, -5000.0, -30000.0 }, 1e-11);
    const Polynomial otherPairs = expand({ std::polar(3100.0, 2.6), std::polar(3100.0, -2.6), -21000.0 }, 1e-11);
    // A null pointer queues nothing. The set queued at sample 300 fades over ten milliseconds,
    // about 1764 samples at this rate, so the crossfade spans the blocks of 7 and 1000 and ends
    // inside the block of 2000.
    struct Step
    {
        int length;
        const Polynomial* firstQueuedBefore;
        const Polynomial* secondQueuedBefore;
    };
    // Five and two sections run one after the other; three and two, once the crossfade is over, together, also after
    // the second takes a set of the same structure.
    const Step steps[] = { { 300, nullptr, nullptr },    { 7, &threePoles, nullptr }, { 1000, nullptr, nullptr },
                           { 2000, nullptr, nullptr },   { 0, nullptr, nullptr },     { 3000, nullptr, nullptr },
                           { 64, nullptr, &otherPairs }, { 3000, nullptr, nullptr },  { 5, &sevenPoles, nullptr },
                           { 3000, nullptr, nullptr } };
    int n = 0;
    for (const auto& step : steps)
    {
        if (step.firstQueuedBefore != nullptr)
        {
            queue(*firstSamples, unity, *step.firstQueuedBefore);
            queue(*firstBlocks, unity, *step.firstQueuedBefore);
        }
        if (step.secondQueuedBefore != nullptr)
        {
            queue(*secondSamples, unity, *step.secondQueuedBefore);
            queue(*secondBlocks, unity, *step.secondQueuedBefore);
        }
        std::vector<double> expected, block;
        for (int i = 0; i < step.length; ++i, ++n)
        {
            // The second cascade takes the first one's output of the same sample, so the joint
            // pass may not put a delay between the two.
            expected.push_back(secondSamples->processSample(firstSamples->processSample(input(n))));
            block.push_back(input(n));
        }
        firstBlocks->processBlockAsSamplesThen(*secondBlocks, block.data(), block.data(), step.length);
        ASSERT_EQ(expected, block) << n;
        // Only the first cascade's crossfade is compared directly; the second one's behaviour
        // shows through the output.
        ASSERT_EQ(firstSamples->isCrossfading(), firstBlocks->isCrossfading()) << n;
    }
}

TEST(FilterFactorizerWrapper, ConstantSetRunsTheGainSectionAlone)
{
    // Without poles or zeros the gain 3 / 4 is all that is left. The comparison of addresses shows
    // that getSection(0) refers to the factorisation's own gain section and not to a copy.
    auto wrapper = makeWrapper<double, 3>(44100.0f, { 3.0 }, { 4.0 });
    ASSERT_EQ(1, wrapper->getSectionCount());
    EXPECT_EQ(&wrapper->getFactorisation().gainSection, &wrapper->getSection(0));
    EXPECT_EQ(0.75 * 2.0, wrapper->processSample(2.0));

    auto floats = makeWrapper<float, 4>(44100.0f, { 3.0 }, { 4.0 });
    // The products with 0.75 are exact in float, so exact equality is right here too.
    float block[] = { 1.0f, -2.0f, 4.0f };
    floats->processBlock(block, block, 3);
    EXPECT_EQ(0.75f, block[0]);
    EXPECT_EQ(-1.5f, block[1]);
    EXPECT_EQ(3.0f, block[2]);

    // From a real cascade to a constant set and back.
    queue(*wrapper, unity, threeRealPoles);
    // The sample that takes the set also makes the cascade grow from one section to three.
    wrapper->processSample(0.0);
    EXPECT_EQ(3, wrapper->getSectionCount());
}

TEST(FilterFactorizerWrapper, StateHandOverModes)
{
    struct Case
    {
        int stateTransfer;
        const Polynomial* next;
        bool crossfades;
        bool fromRest;
    };
    // Moves the poles by 10, 10 and 100, well below the threshold of 1000, and keeps the grouping,
    // so no crossfade starts.
    const Polynomial nearby = expand({ -310.0, -4010.0, -20100.0 }, 1e-11);
    const Case cases[] = {
        { 0, &threeRealPoles, false, false }, // the same set again continues without a step
        { 0, &nearby, false, false },         { 1, &nearby, false, true },
        { 2, &nearby, false, false },         { 2, &complexPair, true, true },
    };
    // In these cases mode 0 carries the state over, mode 1 starts from rest even without a
    // crossfade, and mode 2 carries it over for a small change but starts from rest when a
    // crossfade covers the step.
    for (const auto& c : cases)
    {
        auto wrapper = makeWrapper<double, 3>(44100.0f, unity, threeRealPoles, c.stateTransfer);
        auto reference = makeWrapper<double, 3>(44100.0f, unity, threeRealPoles);
        int n = 0;
        // Fills the histories first, so that a zero found after the change means a start from rest
        // and not an unused section.
        for (; n < 64; ++n)
        {
            wrapper->processSample(input(n));
            reference->processSample(input(n));
        }
        queue(*wrapper, unity, *c.next);
        const double y = wrapper->processSample(input(n));
        EXPECT_EQ(c.crossfades, wrapper->isCrossfading());

        // Histories after one sample from rest hold that sample alone.
        const auto* first = &wrapper->getSection(0);
        // Entry 1 holds the sample just processed and entry 2 the one before it, which belongs to
        // the old cascade's time; it is zero only if that state was dropped.
        EXPECT_EQ(c.fromRest, first->inputHistory[2] == 0.0) << c.stateTransfer;
        if (c.next == &threeRealPoles)
        {
            // The reference was never given a set, so equality shows that taking an identical set
            // leaves no trace in the output.
            EXPECT_EQ(reference->processSample(input(n)), y);
        }
    }
}

TEST(FilterFactorizerWrapper, TwoFirstOrderSectionsSplitASecondOrderState)
{
    TBiquadraticFilter<double> source;
    TBilinearFilterExtended<double> first, second;
    // A second-order section does not store the signal u between two first-order ones, so its last
    // two values have to be solved from two linear equations, one per section. Here u1 = 0.27 +
    // 0.95 u2 and 1.7 = 1.2 u1 + 0.4 u2 + 0.63, which gives u2 of about 0.4844 and u1 of about
    // 0.7302.
    const double bP[] = { 0.3, -0.1 }, aP1 = -0.95, bQ[] = { 1.2, 0.4 }, aQ1 = -0.7;
    first.digitalNumerator[0] = bP[0];
    first.digitalNumerator[1] = bP[1];
    first.digitalDenominator[0] = 1;
    first.digitalDenominator[1] = aP1;
    second.digitalNumerator[0] = bQ[0];
    second.digitalNumerator[1] = bQ[1];
    second.digitalDenominator[0] = 1;
    second.digitalDenominator[1] = aQ1;
    // Index 1 is the latest value and index 2 the one before it.
    source.inputHistory[1] = 0.8;
    source.inputHistory[2] = -0.3;
    source.outputHistory[1] = 1.7;
    source.outputHistory[2] = 0.9;

    Wrapper<double, 3>::transferSectionState(&source, &first, &second);
    const double u1 = first.outputHistory[1], u2 = first.outputHistory[2];
    // The first section's output is the second one's input, so the two histories must hold
    // identical values and not just close ones.
    EXPECT_EQ(u1, second.inputHistory[1]);
    EXPECT_EQ(u2, second.inputHistory[2]);
    EXPECT_NEAR(u1, bP[0] * 0.8 + bP[1] * -0.3 - aP1 * u2, 1e-12);
    EXPECT_NEAR(1.7, bQ[0] * u1 + bQ[1] * u2 - aQ1 * 0.9, 1e-12);
    // The outer signals need no solving: the old input history goes to the first section, the old
    // output history to the second.
    EXPECT_EQ(0.8, first.inputHistory[1]);
    EXPECT_EQ(0.9, second.outputHistory[2]);

    // No split exists when the second section's zero sits on the first one's pole: both stay at rest.
    TBilinearFilterExtended<double> restA, restB;
    // After eliminating u1, u2 is multiplied by bQ[1] - bQ[0] * aP1, here 0.5 - 1.0 * 0.5 = 0, so
    // the equations cannot determine it.
    restA.digitalDenominator[1] = 0.5;
    restB.digitalNumerator[0] = 1.0;
    restB.digitalNumerator[1] = 0.5;
    Wrapper<double, 3>::transferSectionState(&source, &restA, &restB);
    EXPECT_EQ(0.0, restA.inputHistory[1]);
    EXPECT_EQ(0.0, restB.outputHistory[1]);
}

TEST(FilterFactorizerWrapper, SecondOrderSectionTakesOverTwoFirstOrderOnes)
{
    // Poles -300 and -4000 become a complex pair of magnitude near 1100: the pair's section takes the
    // input history of the first old section and the output history of the second.
    auto wrapper = makeWrapper<double, 3>(44100.0f, unity, threeRealPoles, 0, 0);
    for (int n = 0; n < 30; ++n)
        wrapper->processSample(input(n));
    const auto* oldFirst = &wrapper->getSection(0);
    const auto* oldSecond = &wrapper->getSection(1);
    const auto* oldThird = &wrapper->getSection(2);
    // Copied out as numbers before the change, because taking the new set and processing its first
    // sample changes what the sections hold.
    const double x1 = oldFirst->inputHistory[1];
    const double y1 = oldSecond->outputHistory[1];
    const double thirdY1 = oldThird->outputHistory[1];

    queue(*wrapper, unity, expand({ std::polar(1100.0, 2.6), std::polar(1100.0, -2.6), -20000.0 }, 1e-11));
    wrapper->processSample(0.0);
    ASSERT_EQ(2, wrapper->getSectionCount());
    const auto* pair = &wrapper->getSection(0);
    ASSERT_EQ(2, pair->order);
    // One sample later: entries 2 hold what entry 1 held before.
    EXPECT_EQ(x1, pair->inputHistory[2]);
    EXPECT_EQ(y1, pair->outputHistory[2]);
    // The pole at -20000 is in both sets, so its section keeps its own state although its index
    // falls from 2 to 1.
    EXPECT_EQ(thirdY1, wrapper->getSection(1).outputHistory[2]);
}

TEST(FilterFactorizerWrapper, SampleRateChangeRetransformsWithoutCrossfade)
{
    auto wrapper = makeWrapper<double, 3>(44100.0f, unity, complexPair);
    for (int n = 0; n < 40; ++n)
        wrapper->processSample(input(n));
    // Saved before the rate change. Finding it one place further back after the next sample shows
    // that the state survived the new coefficients.
    const double lastOutput = wrapper->getSection(wrapper->getSectionCount() - 1).outputHistory[1];

    wrapper->setSampleRate(96000.0f);
    wrapper->processSample(0.0);
    EXPECT_FALSE(wrapper->isCrossfading());
    EXPECT_EQ(lastOutput, wrapper->getSection(wrapper->getSectionCount() - 1).outputHistory[2]);

    // A wrapper built at 96000 Hz is the yardstick: exact equality shows that the new digital
    // sections are derived for the new rate as at construction, and not adjusted from the old
    // digital ones.
    auto fresh = makeWrapper<double, 3>(96000.0f, unity, complexPair);
    for (int s = 0; s < fresh->getSectionCount(); ++s)
        for (int i = 0; i <= fresh->getSection(s).order; ++i)
            EXPECT_EQ(fresh->getSection(s).digitalDenominator[i], wrapper->getSection(s).digitalDenominator[i]);
}

TEST(FilterFactorizerWrapper, ResetDuringACrossfadeClearsTheNewCascadeOnly)
{
    auto wrapper = makeWrapper<double, 3>(44100.0f, unity, threeRealPoles);
    for (int n = 0; n < 40; ++n)
        wrapper->processSample(input(n));
    queue(*wrapper, unity, complexPair);
    // One sample is enough to take the set and start the crossfade, and it leaves nonzero
    // histories behind for the reset to clear.
    wrapper->processSample(input(40));
    ASSERT_TRUE(wrapper->isCrossfading());

    wrapper->reset();
    // The reset does not end the crossfade. The old cascade keeps its history and goes on sounding
    // under its falling weight, while the new one restarts from silence.
    EXPECT_TRUE(wrapper->isCrossfading());
    for (int s = 0; s < wrapper->getSectionCount(); ++s)
        EXPECT_EQ(0.0, wrapper->getSection(s).outputHistory[1]);
    EXPECT_NE(0.0, wrapper->getFadingSection(0).outputHistory[1]);
}

TEST(FilterFactorizerWrapper, ProducerThreadQueuesWhileTheAudioThreadProcesses)
{
    auto wrapper = makeWrapper<double, 4>(176400.0f, unity, expand({ -60.0, -700.0, -9000.0, -40000.0 }, 1e-15));
    std::atomic<bool> done{ false };

    // Once this thread runs, the wrapper's filter and the queueing belong to it, since set()
    // writes the filter's arrays with no lock of its own; the main thread only processes samples.
    std::thread producer(
        [&]
        {
            for (int k = 0; !done.load(); ++k)
            {
                // move swings between 0.5 and 1.5, and each third set has a complex pair in place
                // of two real poles, so large root movements and changes of grouping both get
                // queued.
                const double move = 1.0 + 0.5 * std::sin(0.01 * k);
                const auto den =
                    k % 3 == 0
                        ? expand({ std::polar(900.0 * move, 2.5), std::polar(900.0 * move, -2.5), -9000.0, -40000.0 },
                                 1e-15)
                        : expand({ -60.0 * move, -700.0, -9000.0 * move, -40000.0 }, 1e-15);
                queue(*wrapper, { 1.0, 1e-4 * move }, den);
                std::this_thread::yield();
            }
        });

    double sum = 0.0;
    // Which sample takes which set depends on scheduling, so no exact output can be expected. A
    // NaN or infinity in a single sample would keep the sum non-finite to the end, which makes one
    // check enough.
    for (int n = 0; n < 200000; ++n)
        sum += wrapper->processSample(input(n));
    done = true;
    // The flag has to be set before the join, or the producer's loop would not end, and the join
    // has to come before the wrapper is destroyed, since the producer still uses it.
    producer.join();
    EXPECT_TRUE(std::isfinite(sum));
}
