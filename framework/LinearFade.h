#pragma once

#include <algorithm>

namespace Vantor
{

// A weight that moves by one step per sample towards its target, for the switch fades between a
// dry and a processed signal: out = dry + w (wet - dry). A weight below 0 is not set yet; the
// next target is then taken at once, so that a first block plays as it is set, without a fade.
template <typename W>
class LinearFade
{
public:
    // A fade from 0 to 1 takes samples steps (at least one); a fraction of a sample counts whole
    // only when the caller rounds it up.
    void setLength(double samples) { step = static_cast<W>(1) / static_cast<W>(std::max(1.0, samples)); }

    void setTarget(W value)
    {
        target = value;
        if (weight < static_cast<W>(0))
            weight = value;
    }

    void jumpTo(W value) { weight = value; }
    // Not set: the next target is taken at once.
    void forget() { weight = static_cast<W>(-1); }

    // The weight of the next sample.
    W next()
    {
        weight = target > weight ? std::min(target, weight + step) : std::max(target, weight - step);
        return weight;
    }

    bool isSet() const { return weight >= static_cast<W>(0); }
    bool isDone() const { return weight == target; }
    W getWeight() const { return weight; }
    W getTarget() const { return target; }

private:
    W weight = static_cast<W>(-1);
    W target = static_cast<W>(1);
    W step = static_cast<W>(1);
};

// One sample of such a fade.
template <typename T>
T linearMix(T dry, T wet, T weight)
{
    return dry + weight * (wet - dry);
}

} // namespace Vantor
