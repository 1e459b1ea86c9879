/*
 * Estimates in seconds how long the chain sounds after its input stops, from the parameter values
 * and the ranges of the units. The chain is in series, so seconds adds the delay's and the
 * reverb's shares to a fixed figure for amp and cabinet, and an endless delay makes the whole sum
 * infinite.
 */
#include "plugin/core/ChainTail.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using namespace ProcessorParameters;
using Delay = Vantor::PingPongDelayEffect<double>;
using Reverb = Vantor::LongPlateReverb;

bool isOn(float value)
{
    return value >= 0.5f;
}

// As the units read them: a value that is not a number counts as 0.
float numberOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

double delaySeconds(const std::array<float, count>& values, double tempo, const Delay& delay)
{
    const double wet = delay.getParameterRange(Delay::wetLevel).toPlain(numberOrZero(values[delayMix]));
    const double feedback = numberOrZero(values[delayFeedback]);
    // Below the floor even the first echo does not count; this also keeps a zero wet level out of
    // the division and logarithm below.
    if (!(wet > ChainTail::echoFloor))
        return 0.0;
    // Such echoes never fade, and a feedback of exactly 1 would divide by log(1) = 0 below.
    if (feedback >= 1.0)
        return std::numeric_limits<double>::infinity();
    double milliseconds = delay.getParameterRange(Delay::delayTime).toPlain(numberOrZero(values[delayTime]));
    // At tempo 120 this is 60000 / 120 * 4 = 2000 ms times the division. Without a positive tempo
    // the free delay time stands.
    if (isOn(values[delayBpmSync]) && tempo > 0.0)
        milliseconds = 60000.0 / tempo * 4.0 * Delay::getTempoDivision(Delay::divisionIndex(values[delayTempo]));
    milliseconds = std::clamp(milliseconds, 0.0, static_cast<double>(Delay::longestDelayMs));
    // Echo k leaves at wet x feedback^(k - 1) of what entered.
    const double echoes =
        feedback > 0.0 ? 1.0 + std::ceil(std::log(ChainTail::echoFloor / wet) / std::log(feedback)) : 1.0;
    return std::max(echoes, 1.0) * milliseconds / 1000.0;
}

double reverbSeconds(const std::array<float, count>& values, const Reverb& reverb)
{
    if (!(reverb.getParameterRange(Reverb::wetLevel).toPlain(numberOrZero(values[reverbWetLevel])) > 0.0f))
        return 0.0;
    const double preDelay = reverb.getParameterRange(Reverb::preDelay).toPlain(numberOrZero(values[reverbPreDelay]));
    const Vantor::ParameterRange time = reverb.getParameterRange(Reverb::time);
    // A share of the longest time, not of the range between shortest and longest: a tenth of the
    // maximum gives 0.1 * 20 = 2 s.
    const double share = std::clamp(time.toPlain(numberOrZero(values[reverbTime])) / time.max, 0.0f, 1.0f);
    return std::max(preDelay, 0.0) / 1000.0 + share * ChainTail::plateSecondsAtLongestTime;
}
} // namespace

double ChainTail::seconds(const std::array<float, count>& values, double delayTempo, const ProcessorUnits& units)
{
    double tail = ampAndCabinetSeconds;
    // With the stomps off, neither delay nor reverb counts, whatever their own switches say.
    if (!isOn(values[stompsStatus]))
        return tail;
    if (isOn(values[delayStatus]))
        tail += delaySeconds(values, delayTempo, units.delays[0]);
    if (isOn(values[reverbStatus]))
        tail += reverbSeconds(values, units.reverbs[0]);
    return tail;
}
