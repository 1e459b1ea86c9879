#pragma once

#include "foundation/TwoLanes.h"

#include <cstddef>
#include <vector>

namespace Vantor
{

// Common part of the 2x half-band resamplers: the group delay of the stage in samples at
// its higher rate, found once from the all-pass coefficients.
template <typename SampleType>
class BasePolyphaseIIR2XResampler
{
public:
    float getGroupDelay() const noexcept { return groupDelay; }

    // Group delay at a very low frequency (1e-4 cycles per sample) of the half-band filter.
    static void computeGroupDelay(float& groupDelay, const double* path0, const double* path1, int n);

    // Numerator and denominator of the half-band filter at the higher rate, 4n + 2
    // coefficients each in ascending powers of z^-1, normalised to denominator[0] = 1.
    static void buildTransferFunction(int n, const double* path0, const double* path1, double* denominator,
                                      double* numerator);

protected:
    float groupDelay = 0.0f;
};

// Two chains ("paths") of first-order all-passes in z^-2, run as one two-lane pair per
// section (lane 0 = path 0, lane 1 = path 1), with the filter state of two channels.
// The only implementation is 1; Upsampler and Downsampler fix the direction.
template <typename SampleType, int Implementation>
class PolyphaseIIR2XResampler : public BasePolyphaseIIR2XResampler<SampleType>
{
    static_assert(Implementation == 1, "only the two-lane implementation exists");

public:
    // The coefficient arrays stay the caller's; n must be at least 1 to process.
    PolyphaseIIR2XResampler(const double* path0, const double* path1, int n)
        : numCoefficients(n > 0 ? n : 0), coefficients(static_cast<std::size_t>(numCoefficients))
    {
        BasePolyphaseIIR2XResampler<SampleType>::computeGroupDelay(this->groupDelay, path0, path1, n);
        for (int i = 0; i < numCoefficients; ++i)
            coefficients[static_cast<std::size_t>(i)] =
                LanePair{ static_cast<SampleType>(path0[i]), static_cast<SampleType>(path1[i]) };
        for (auto& channel : channels)
            channel.assign(static_cast<std::size_t>(numCoefficients), SectionState{});
    }

    void clearState() noexcept
    {
        for (auto& channel : channels)
            for (auto& section : channel)
                section = SectionState{};
    }

protected:
    using LanePair = typename TwoLanes<SampleType>::Type;

    struct SectionState
    {
        LanePair input{}, output{};
    };

    // Runs count pairs through the whole chain, each pair through every section before the next: a section's
    // recursion waits on its own last output, so the sections of successive pairs overlap instead of each section's
    // loop waiting out its chain pair by pair. pairIn(t) gives pair t's input, pairOut(t, y) takes its output.
    template <typename PairIn, typename PairOut>
    void runSections(int count, int channel, PairIn pairIn, PairOut pairOut) noexcept
    {
        switch (numCoefficients)
        {
            case 1:
                return runHeldSections<1>(count, channel, pairIn, pairOut);
            case 2:
                return runHeldSections<2>(count, channel, pairIn, pairOut);
            case 3:
                return runHeldSections<3>(count, channel, pairIn, pairOut);
            case 4:
                return runHeldSections<4>(count, channel, pairIn, pairOut);
            default:
                break;
        }
        SectionState* const state = channels[static_cast<std::size_t>(channel)].data();
        const LanePair* const c = coefficients.data();
        for (int t = 0; t < count; ++t)
        {
            LanePair x = pairIn(t);
            for (int i = 0; i < numCoefficients; ++i)
                x = runSection(c[i], x, state[i].input, state[i].output);
            pairOut(t, x);
        }
    }

    // The same for a chain short enough that its coefficients and states stay in registers across the block, instead
    // of each pair storing every section's state and the next loading it back on the recursion's path.
    template <int sections, typename PairIn, typename PairOut>
    void runHeldSections(int count, int channel, PairIn pairIn, PairOut pairOut) noexcept
    {
        SectionState* const state = channels[static_cast<std::size_t>(channel)].data();
        LanePair c[sections], input[sections], output[sections];
        for (int i = 0; i < sections; ++i)
        {
            c[i] = coefficients[static_cast<std::size_t>(i)];
            input[i] = state[i].input;
            output[i] = state[i].output;
        }
        for (int t = 0; t < count; ++t)
        {
            LanePair x = pairIn(t);
#pragma GCC unroll 4
            for (int i = 0; i < sections; ++i)
                x = runSection(c[i], x, input[i], output[i]);
            pairOut(t, x);
        }
        for (int i = 0; i < sections; ++i)
            state[i] = { input[i], output[i] };
    }

    // One all-pass section on one pair: its output, with the pair and the output kept as its state.
    static LanePair runSection(LanePair c, LanePair x, LanePair& input, LanePair& output) noexcept
    {
        const LanePair y = c * (x - output) + input;
        input = x;
        output = y;
        return y;
    }

    // Half of the last section's lane-1 output left by the previous block: the odd path's
    // contribution to the first output of the next block.
    SampleType carriedOddHalf(int channel) const noexcept
    {
        return channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(numCoefficients) - 1].output[1] *
               static_cast<SampleType>(0.5);
    }

private:
    int numCoefficients;
    std::vector<LanePair> coefficients;
    std::vector<SectionState> channels[2];
};

// Doubles the rate: every input sample feeds both paths, whose outputs are interleaved.
template <typename SampleType, int Implementation>
class PolyphaseIIR2XUpsampler : public PolyphaseIIR2XResampler<SampleType, Implementation>
{
public:
    using PolyphaseIIR2XResampler<SampleType, Implementation>::PolyphaseIIR2XResampler;

    // n input samples, 2n output samples; out must not overlap in.
    void processBlock(const SampleType* in, SampleType* out, int n) noexcept { upsample(in, out, n, 0); }

    void processBlock(const SampleType* inL, const SampleType* inR, SampleType* outL, SampleType* outR, int n) noexcept
    {
        upsample(inL, outL, n, 0);
        upsample(inR, outR, n, 1);
    }

private:
    using LanePair = typename PolyphaseIIR2XResampler<SampleType, Implementation>::LanePair;

    void upsample(const SampleType* in, SampleType* out, int n, int channel) noexcept
    {
        this->runSections(
            n, channel,
            [in](int t) {
                return LanePair{ in[t], in[t] };
            },
            [out](int t, LanePair y)
            {
                out[2 * t] = y[0];
                out[2 * t + 1] = y[1];
            });
    }
};

// Halves the rate: even and odd input samples go through the two paths, which are averaged
// with the odd path one output sample later.
template <typename SampleType, int Implementation>
class PolyphaseIIR2XDownsampler : public PolyphaseIIR2XResampler<SampleType, Implementation>
{
public:
    using PolyphaseIIR2XResampler<SampleType, Implementation>::PolyphaseIIR2XResampler;

    // count (even) input samples give count / 2 output samples.
    void processBlock(const SampleType* in, SampleType* out, int count) noexcept { downsample(in, out, count, 0); }

    void processBlock(const SampleType* inL, const SampleType* inR, SampleType* outL, SampleType* outR,
                      int count) noexcept
    {
        downsample(inL, outL, count, 0);
        downsample(inR, outR, count, 1);
    }

private:
    using LanePair = typename PolyphaseIIR2XResampler<SampleType, Implementation>::LanePair;

    void downsample(const SampleType* in, SampleType* out, int count, int channel) noexcept
    {
        SampleType oddHalf = this->carriedOddHalf(channel);
        this->runSections(
            count / 2, channel,
            [in](int t) {
                return LanePair{ in[2 * t], in[2 * t + 1] };
            },
            [out, &oddHalf](int t, LanePair y)
            {
                out[t] = y[0] * static_cast<SampleType>(0.5) + oddHalf;
                oddHalf = y[1] * static_cast<SampleType>(0.5);
            });
    }
};

} // namespace Vantor
