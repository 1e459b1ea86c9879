#pragma once

#include "dsp/filters/BaseIIRFilter.h"
#include "dsp/filters/BilinearTransform.h"

#include <array>
#include <memory>

namespace Vantor
{

// Transposed direct form II state.
template <typename T>
struct TDFII
{
    explicit TDFII(int filterOrder)
        : order(filterOrder), state(new T[filterOrder]()), initialState(new T[filterOrder]())
    {
    }

    void reset()
    {
        for (int k = 0; k < order; ++k)
            state[k] = initialState[k];
    }

    // b: numerator, a: denominator with a[0] taken as 1 (never read).
    template <int N>
    T processSample(const T* b, const T* a, T x)
    {
        return step<N>(b, a, state.get(), x);
    }

    // The coefficients and the state sit in locals across the block, so that the stores to output do
    // not make every sample reload them.
    template <int N>
    void processBlock(const T* b, const T* a, const T* input, T* output, int count)
    {
        T bLocal[N + 1], aLocal[N + 1], s[N];
        for (int k = 0; k <= N; ++k)
        {
            bLocal[k] = b[k];
            aLocal[k] = a[k];
        }
        for (int k = 0; k < N; ++k)
            s[k] = state[k];
        for (int i = 0; i < count; ++i)
            output[i] = step<N>(bLocal, aLocal, s, input[i]);
        for (int k = 0; k < N; ++k)
            state[k] = s[k];
    }

    int order;
    std::unique_ptr<T[]> state;
    std::unique_ptr<T[]> initialState;

private:
    template <int N>
    static T step(const T* b, const T* a, T* s, T x)
    {
        const T y = b[0] * x + s[0];
        for (int k = 0; k < N - 1; ++k)
            s[k] = b[k + 1] * x + s[k + 1] - a[k + 1] * y;
        s[N - 1] = b[N] * x - a[N] * y;
        return y;
    }
};

// Direct form I state: entry 0 holds the current sample, entry k the sample k steps back.
template <typename T>
struct DFI
{
    explicit DFI(int filterOrder)
        : order(filterOrder), inputHistory(new T[filterOrder + 1]()), outputHistory(new T[filterOrder + 1]())
    {
    }

    void reset()
    {
        for (int k = 0; k <= order; ++k)
            inputHistory[k] = outputHistory[k] = static_cast<T>(0);
    }

    template <int N>
    T processSample(const T* b, const T* a, T x)
    {
        return step<N>(b, a, inputHistory.get(), outputHistory.get(), x);
    }

    // As TDFII's: coefficients and histories in locals across the block.
    template <int N>
    void processBlock(const T* b, const T* a, const T* input, T* output, int count)
    {
        T bLocal[N + 1], aLocal[N + 1], xh[N + 1], yh[N + 1];
        for (int k = 0; k <= N; ++k)
        {
            bLocal[k] = b[k];
            aLocal[k] = a[k];
            xh[k] = inputHistory[k];
            yh[k] = outputHistory[k];
        }
        for (int i = 0; i < count; ++i)
            output[i] = step<N>(bLocal, aLocal, xh, yh, input[i]);
        for (int k = 0; k <= N; ++k)
        {
            inputHistory[k] = xh[k];
            outputHistory[k] = yh[k];
        }
    }

    int order;
    std::unique_ptr<T[]> inputHistory;
    std::unique_ptr<T[]> outputHistory;

private:
    template <int N>
    static T step(const T* b, const T* a, T* xh, T* yh, T x)
    {
        xh[0] = x;
        yh[0] = b[0] * xh[0];
        for (int k = 1; k <= N; ++k)
            yh[0] = b[k] * xh[k] - a[k] * yh[k] + yh[0];
        for (int k = N; k >= 1; --k)
        {
            yh[k] = yh[k - 1];
            xh[k] = xh[k - 1];
        }
        return yh[0];
    }
};

// An IIR filter of fixed order N designed in the analog domain and run in the realisation R (TDFII or
// DFI). A fixed network writes its analog coefficients and calls updateDigitalCoefficients; no
// coefficient change touches the signal state. The last template argument is always 0.
template <typename T, int N, template <typename> class R, int Flags = 0>
class IIRFilter : public BaseIIRFilter<T>
{
    static_assert(N >= 1, "an IIR filter has order 1 or more");

public:
    static constexpr int order = N;

    explicit IIRFilter(float rate) : BaseIIRFilter<T>(rate), realization(N) {}

    void setSampleRate(float rate) override
    {
        // Compared as floats: a NaN on either side counts as a change.
        if (this->getSampleRate() == rate)
            return;
        BaseIIRFilter<T>::setSampleRate(rate);
        updateDigitalCoefficients();
    }

    void reset() override { realization.reset(); }

    T processSample(T x) override
    {
        return realization.template processSample<N>(digitalNumerator.data(), digitalDenominator.data(), x);
    }

    void processBlock(const T* input, T* output, int count) override
    {
        realization.template processBlock<N>(digitalNumerator.data(), digitalDenominator.data(), input, output, count);
    }

    void computeImpulseResponse(T* output, int count, float rate) override
    {
        std::array<T, N + 1> denominator = digitalDenominator;
        std::array<T, N + 1> numerator = digitalNumerator;
        if (!(rate == this->getSampleRate()))
            bilinearTransformOfOrder<T, N>(rate, analogDenominator.data(), analogNumerator.data(), denominator.data(),
                                           numerator.data());

        R<T> scratch(N);
        output[0] = scratch.template processSample<N>(numerator.data(), denominator.data(), static_cast<T>(1));
        for (int i = 1; i < count; ++i)
            output[i] = scratch.template processSample<N>(numerator.data(), denominator.data(), static_cast<T>(0));
    }

    // Transforms the analog coefficients at the current rate and tells the listeners. Allocates nothing.
    void updateDigitalCoefficients()
    {
        bilinearTransformOfOrder<T, N>(this->getSampleRate(), analogDenominator.data(), analogNumerator.data(),
                                       digitalDenominator.data(), digitalNumerator.data());
        this->notifyListeners(analogDenominator.data(), analogNumerator.data(), digitalDenominator.data(),
                              digitalNumerator.data(), N);
    }

    // Ascending powers of s (analog) and of z^-1 (digital); digitalDenominator[0] is 1.
    std::array<T, N + 1> analogDenominator{};
    std::array<T, N + 1> analogNumerator{};
    std::array<T, N + 1> digitalDenominator{};
    std::array<T, N + 1> digitalNumerator{};

    R<T> realization;
};

} // namespace Vantor
