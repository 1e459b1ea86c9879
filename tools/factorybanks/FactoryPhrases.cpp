#include "tools/factorybanks/FactoryPhrases.h"

#include "bench/StrummedChords.h"

#include <algorithm>
#include <cmath>

namespace
{

using Vantor::Bench::PluckedString;

constexpr float peakLevel = 0.5f; // -6 dBFS

// One event of a phrase: at a time, strings plucked at these frequencies (0 ends the list), each a strum gap
// after the one before.
struct Pluck
{
    double start;
    double frequencies[6];
};

constexpr double strumGapSeconds = 0.012;

std::vector<float> play(double sampleRate, const Pluck* plucks, int numPlucks, float strength, unsigned seed)
{
    const auto length = static_cast<size_t>(FactoryPhrases::seconds * sampleRate);
    const auto gap = static_cast<size_t>(strumGapSeconds * sampleRate);
    std::vector<float> signal(length, 0.0f);
    std::mt19937 random(seed);
    PluckedString strings[6];
    int event = 0;
    int string = 0;
    for (size_t i = 0; i < length; ++i)
    {
        // The event's strings in order, each a strum gap after the one before; events come in time order.
        while (event < numPlucks &&
               i == static_cast<size_t>(plucks[event].start * sampleRate) + static_cast<size_t>(string) * gap)
        {
            strings[string].pluck(sampleRate, plucks[event].frequencies[string], strength, random);
            if (++string == 6 || plucks[event].frequencies[string] <= 0.0)
            {
                ++event;
                string = 0;
            }
        }
        float sum = 0.0f;
        for (PluckedString& s : strings)
            sum += s.next();
        signal[i] = sum;
    }
    return signal;
}

void scaleToPeak(std::vector<float>& signal)
{
    float peak = 0.0f;
    for (float x : signal)
        peak = std::max(peak, std::abs(x));
    if (peak > 0.0f)
        for (float& x : signal)
            x *= peakLevel / peak;
}

// A one-pole low-pass: the bass's pickups and fingers take the edge off the noise burst.
void soften(std::vector<float>& signal, double sampleRate, double cornerHz)
{
    const auto a = static_cast<float>(std::exp(-2.0 * 3.141592653589793 * cornerHz / sampleRate));
    float state = 0.0f;
    for (float& x : signal)
        x = state = (1.0f - a) * x + a * state;
}

} // namespace

namespace FactoryPhrases
{

std::vector<float> guitar(double sampleRate)
{
    static const Pluck plucks[] = {
        { 0.0, { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 } }, // E
        // A single-note line on one string.
        { 1.0, { 329.63 } },
        { 1.25, { 392.00 } },
        { 1.5, { 440.00 } },
        { 1.75, { 587.33 } },
        { 2.0, { 98.00, 146.83, 196.00, 246.94, 293.66, 392.00 } }, // G, left to ring
    };
    std::vector<float> signal = play(sampleRate, plucks, sizeof(plucks) / sizeof(plucks[0]), 0.25f, 11);
    soften(signal, sampleRate, 4000.0);
    scaleToPeak(signal);
    return signal;
}

std::vector<float> bass(double sampleRate)
{
    static const Pluck plucks[] = {
        { 0.0, { 41.20 } }, { 0.375, { 41.20 } }, { 0.75, { 49.00 } }, { 1.125, { 55.00 } },
        { 1.5, { 55.00 } }, { 1.875, { 73.42 } }, { 2.25, { 82.41 } }, { 2.625, { 41.20 } },
    };
    std::vector<float> signal = play(sampleRate, plucks, sizeof(plucks) / sizeof(plucks[0]), 0.5f, 13);
    soften(signal, sampleRate, 1200.0);
    scaleToPeak(signal);
    return signal;
}

} // namespace FactoryPhrases
