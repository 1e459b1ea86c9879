#pragma once

#include "dsp/filters/IIRFilter.h"

#include <array>

namespace Vantor
{

// An IIRFilter whose analog coefficients follow from P knob positions (0 to 1). A stage filter supplies
// computeCoefficients and calls announceParameters as the last step of its constructor.
template <typename T, int N, int P, template <typename> class R, int Flags = 0>
class ParametricIIRFilter : public IIRFilter<T, N, R, Flags>
{
public:
    static constexpr int numParameters = P;
    // The knob network's own type, which wrappers and smoothers of a subclass hold it as.
    using ParametricBase = ParametricIIRFilter;

    explicit ParametricIIRFilter(float rate) : IIRFilter<T, N, R, Flags>(rate) { parameters.fill(0.5f); }

    // With recompute set the hook sees the value before it is stored, then the coefficients are
    // recomputed once. The index is not checked.
    virtual void setParameter(int index, float value, bool recompute)
    {
        if (recompute)
            parameterChanging(index, value);
        parameters[static_cast<size_t>(index)] = value;
        if (recompute)
            computeCoefficients();
    }

    virtual void parameterChanging(int /*index*/, float /*value*/) {}

    // Writes all N + 1 entries of both analog arrays from the parameters, then calls
    // updateDigitalCoefficients. Runs on the audio thread under a smoother: must not allocate or lock.
    virtual void computeCoefficients() = 0;

    float getParameter(int index) const { return parameters[static_cast<size_t>(index)]; }

    void announceParameters()
    {
        for (int i = 0; i < P; ++i)
            parameterChanging(i, parameters[static_cast<size_t>(i)]);
        computeCoefficients();
    }

protected:
    std::array<float, P> parameters;
};

} // namespace Vantor
