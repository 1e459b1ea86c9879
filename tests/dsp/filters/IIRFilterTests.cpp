/*
 * Checks the filter base classes through small filters with known analog coefficients, which
 * updateDigitalCoefficients turns into digital ones for the current sample rate. The signal state
 * lives apart in the realization, TDFII or DFI, so the tests can change rate or parameters and see
 * that the coefficients move while the state stays. Most comparisons run two equally built filters
 * side by side and demand bit-identical output.
 */
#include "dsp/filters/ParametricIIRFilter.h"
#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vantor;

namespace
{

// A knob-tuned second-order low-pass: corner 100 Hz + 1000 Hz x knob, Q 0.7.
template <template <typename> class R>
class TunedLowPass : public ParametricIIRFilter<double, 2, 1, R>
{
public:
    // Runs the hook and the first coefficient computation from here, where virtual calls reach the
    // overrides of this class and its members already exist.
    explicit TunedLowPass(float rate) : ParametricIIRFilter<double, 2, 1, R>(rate) { this->announceParameters(); }

    void computeCoefficients() override
    {
        ++computations;
        const double w = Vantor::twoPi<double> * (100.0 + 1000.0 * this->getParameter(0));
        // Ascending powers of s. The knob takes effect in the digital filter once
        // updateDigitalCoefficients has converted these values.
        this->analogDenominator = { 1.0, 1.0 / (0.7 * w), 1.0 / (w * w) };
        this->analogNumerator = { 1.0, 0.0, 0.0 };
        this->updateDigitalCoefficients();
    }

    void parameterChanging(int index, float value) override
    {
        // Reading the stored value inside the hook records whether the hook runs before or after
        // the new value is written.
        hookCalls.push_back({ index, value, this->getParameter(index) });
    }

    struct HookCall
    {
        int index;
        float value, storedBefore;
    };
    std::vector<HookCall> hookCalls;
    int computations = 0;
};

// A fixed third-order network with a numerator of full degree.
template <template <typename> class R>
class FixedNetwork : public IIRFilter<double, 3, R>
{
public:
    explicit FixedNetwork(float rate) : IIRFilter<double, 3, R>(rate)
    {
        // Four coefficients for order 3, in ascending powers of s: the gain is 0.1 at DC and tends
        // to 2e-10 / 4e-10 = 0.5 at high frequencies.
        this->analogDenominator = { 1.0, 2.0e-3, 1.5e-6, 4.0e-10 };
        this->analogNumerator = { 0.1, 1.0e-3, 1.0e-7, 2.0e-10 };
        // Needed in the constructor, since setting the analog arrays does not change the digital
        // ones.
        this->updateDigitalCoefficients();
    }
};

struct CountingListener : BaseIIRFilter<double>::CoefficentsChangeListener
{
    void coefficientsChanged(BaseIIRFilter<double>* f, const double*, const double*, const double* dd, const double*,
                             int order) override
    {
        ++calls;
        filter = f;
        lastOrder = order;
        // Copies one digital denominator value during the call, so the test can tell that
        // listeners are told after the new coefficients are in place.
        lastDenominator1 = dd[1];
    }
    int calls = 0, lastOrder = 0;
    double lastDenominator1 = 0;
    BaseIIRFilter<double>* filter = nullptr;
};

std::vector<double> testSignal(int count)
{
    std::vector<double> x(static_cast<size_t>(count));
    // A sine whose phase step grows with i sweeps upward through the spectrum, and the extra 1.0
    // at sample 3 adds a click.
    for (int i = 0; i < count; ++i)
        x[static_cast<size_t>(i)] = std::sin(0.01 * i * i) + (i == 3 ? 1.0 : 0.0);
    return x;
}

} // namespace

TEST(IIRFilter, SettingTheSameRateChangesNothingAndANewRateKeepsTheState)
{
    FixedNetwork<TDFII> filter(44100.0f);
    CountingListener listener;
    filter.addListener(&listener);

    for (double x : testSignal(20))
        filter.processSample(x);
    const auto coefficients = filter.digitalDenominator;
    // A copy of the three state values, taken while they are nonzero, so that a cleared or
    // rescaled state would show up below.
    const std::vector<double> state(filter.realization.state.get(), filter.realization.state.get() + 3);

    // An unchanged rate must not notify, as listeners would otherwise redo work for identical
    // coefficients.
    filter.setSampleRate(44100.0f);
    EXPECT_EQ(0, listener.calls);
    EXPECT_EQ(coefficients, filter.digitalDenominator);

    filter.setSampleRate(48000.0f);
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(&filter, listener.filter);
    EXPECT_EQ(3, listener.lastOrder);
    EXPECT_EQ(filter.digitalDenominator[1], listener.lastDenominator1);
    EXPECT_NE(coefficients, filter.digitalDenominator);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(state[(size_t)k], filter.realization.state[k]);

    filter.removeListener(&listener);
    // The rate does change here, so a count still at 1 shows that the removal took effect.
    filter.setSampleRate(96000.0f);
    EXPECT_EQ(1, listener.calls);
}

TEST(IIRFilter, BothRealisationsGiveTheSameOutputAndResetToRest)
{
    FixedNetwork<TDFII> tdf(96000.0f);
    FixedNetwork<DFI> dfi(96000.0f);
    const auto x = testSignal(400);

    // The second pass starts from the reset filters; state left behind by either reset would also
    // show up as a difference between the outputs.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (double v : x)
            EXPECT_NEAR(tdf.processSample(v), dfi.processSample(v), 1e-9);
        tdf.reset();
        dfi.reset();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(0.0, tdf.realization.state[k]);
        // DFI keeps order + 1 values for both input and output, here indices 0 to 3, while TDFII
        // needs just three states.
        for (int k = 0; k <= 3; ++k)
        {
            EXPECT_EQ(0.0, dfi.realization.inputHistory[k]);
            EXPECT_EQ(0.0, dfi.realization.outputHistory[k]);
        }
    }
}

TEST(IIRFilter, ProcessBlockInPlaceMatchesSeparateArrays)
{
    FixedNetwork<TDFII> a(44100.0f), b(44100.0f);
    auto inPlace = testSignal(64);
    std::vector<double> separate(64);
    const auto input = inPlace;
    a.processBlock(input.data(), separate.data(), 64);
    // With input and output in the same array, each sample has to be read before its result is
    // written over it.
    b.processBlock(inPlace.data(), inPlace.data(), 64);
    EXPECT_EQ(separate, inPlace);

    // A length of zero must leave the output array as it was.
    a.processBlock(input.data(), separate.data(), 0);
    EXPECT_EQ(inPlace, separate);
}

template <template <typename> class R>
void expectBlocksGiveTheSampleBySampleOutput()
{
    FixedNetwork<R> samples(44100.0f), blocks(44100.0f);
    const auto x = testSignal(100);
    size_t n = 0;
    // The lengths add up to the 100 samples of the signal and include an empty block, a single
    // sample and a block as short as the filter order.
    for (int length : { 1, 0, 3, 60, 36 })
    {
        std::vector<double> expected,
            block(x.begin() + static_cast<long>(n), x.begin() + static_cast<long>(n) + length);
        for (int i = 0; i < length; ++i, ++n)
            expected.push_back(samples.processSample(x[n]));
        blocks.processBlock(block.data(), block.data(), length);
        ASSERT_EQ(expected, block) << n;
    }
    // One more sample after the last block compares the state both filters ended with, which the
    // block outputs alone do not show.
    const double next = x[0];
    EXPECT_EQ(samples.processSample(next), blocks.processSample(next));
}

TEST(IIRFilter, BlocksGiveTheSampleBySampleOutputInBothRealisations)
{
    expectBlocksGiveTheSampleBySampleOutput<TDFII>();
    expectBlocksGiveTheSampleBySampleOutput<DFI>();
}

TEST(IIRFilter, ImpulseResponseLeavesTheFilterAlone)
{
    FixedNetwork<TDFII> filter(44100.0f);
    FixedNetwork<TDFII> reference(44100.0f);
    // Gives both filters the same nonzero state, so a response that started from it or altered it
    // would be noticed.
    for (double v : testSignal(10))
    {
        filter.processSample(v);
        reference.processSample(v);
    }
    const auto coefficients = filter.digitalNumerator;

    std::vector<double> first(32), second(32);
    filter.computeImpulseResponse(first.data(), 32, 44100.0f);
    filter.computeImpulseResponse(second.data(), 32, 44100.0f);
    EXPECT_EQ(first, second);
    // From rest, the first output for a unit impulse is the leading numerator coefficient.
    EXPECT_EQ(coefficients[0], first[0]);

    FixedNetwork<TDFII> fresh(44100.0f);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(first[(size_t)i], fresh.processSample(i == 0 ? 1.0 : 0.0)) << i;

    // The second element is a guard: a count of 1 must write one value and leave the -7.0 alone.
    double single[2] = { 0.0, -7.0 };
    filter.computeImpulseResponse(single, 1, 44100.0f);
    EXPECT_EQ(coefficients[0], single[0]);
    EXPECT_EQ(-7.0, single[1]);

    std::vector<double> other(32);
    // A response at another rate has to use coefficients for that rate, equal to those of a filter
    // built at 96 kHz, without replacing the filter's own.
    filter.computeImpulseResponse(other.data(), 32, 96000.0f);
    EXPECT_EQ(coefficients, filter.digitalNumerator);
    FixedNetwork<TDFII> at96(96000.0f);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(other[(size_t)i], at96.processSample(i == 0 ? 1.0 : 0.0)) << i;

    // The running state was untouched throughout.
    for (double v : testSignal(5))
        EXPECT_EQ(reference.processSample(v), filter.processSample(v));
}

TEST(ParametricIIRFilter, ConstructionAndParameterChanges)
{
    TunedLowPass<TDFII> filter(44100.0f);
    EXPECT_EQ(0.5f, filter.getParameter(0));
    EXPECT_EQ(1, filter.computations);
    ASSERT_EQ(1u, filter.hookCalls.size());
    EXPECT_EQ(0.5f, filter.hookCalls[0].value);

    // Coefficients of the construction are those of the knob at 0.5: corner 600 Hz.
    const double w = Vantor::twoPi<double> * 600.0;
    // K is twice the sample rate, from the bilinear transform s = K (1 - z^-1) / (1 + z^-1). The
    // leading digital denominator term is the analog denominator at s = K, here about 1 + 33.42 +
    // 547.36 = 581.79, and dividing by it gives a leading numerator of about 0.00172.
    const double K = 88200.0;
    const double d0 = 1.0 + K / (0.7 * w) + K * K / (w * w);
    EXPECT_NEAR(1.0 / d0, filter.digitalNumerator[0], 1e-15);

    const auto before = filter.digitalDenominator;
    // With false the value is merely stored: no hook call and no recomputation, so the
    // coefficients still belong to 0.5 while the parameter reads 0.9.
    filter.setParameter(0, 0.9f, false);
    EXPECT_EQ(0.9f, filter.getParameter(0));
    EXPECT_EQ(before, filter.digitalDenominator);
    EXPECT_EQ(1, filter.computations);
    EXPECT_EQ(1u, filter.hookCalls.size());

    filter.setParameter(0, 0.2f, true);
    EXPECT_EQ(2, filter.computations);
    ASSERT_EQ(2u, filter.hookCalls.size());
    EXPECT_EQ(0.2f, filter.hookCalls[1].value);
    // The hook sees the old 0.9 in storage while it is handed 0.2, so it runs before the value is
    // written.
    EXPECT_EQ(0.9f, filter.hookCalls[1].storedBefore);
    EXPECT_NE(before, filter.digitalDenominator);
}

TEST(ParametricIIRFilter, CoefficientChangesKeepTheRunningState)
{
    TunedLowPass<DFI> filter(44100.0f);
    for (double v : testSignal(16))
        filter.processSample(v);
    // Order 2 keeps three output values; copying them gives a snapshot that later changes to the
    // filter cannot touch.
    const std::vector<double> history(filter.realization.outputHistory.get(),
                                      filter.realization.outputHistory.get() + 3);
    filter.setParameter(0, 1.0f, true);
    // Both ways of changing coefficients are applied in turn, and neither may clear the history,
    // which would be heard as a jump in a running signal.
    filter.setSampleRate(88200.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(history[(size_t)k], filter.realization.outputHistory[k]);
}
