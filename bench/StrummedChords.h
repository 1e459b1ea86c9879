#pragma once

// The guitar the whole-chain benchmark plays, and the amp slot's reference renders are taken on: four six-string
// chords of Karplus-Strong strings, one strummed every two seconds, strings 12 ms apart, at any sample rate.

#include <random>
#include <vector>

namespace Vantor::Bench
{

// A delay line of one period, filled with a noise burst at the pluck and fed back through a two-point average that
// slowly damps it.
class PluckedString
{
public:
    void pluck(double sampleRate, double frequency, float strength, std::mt19937& random)
    {
        line.assign(static_cast<size_t>(sampleRate / frequency), 0.0f);
        std::uniform_real_distribution<float> noise(-strength, strength);
        for (float& x : line)
            x = noise(random);
        position = 0;
    }

    float next()
    {
        if (line.empty())
            return 0.0f;
        const size_t following = position + 1 == line.size() ? 0 : position + 1;
        const float out = line[position];
        line[position] = 0.996f * 0.5f * (out + line[following]);
        position = following;
        return out;
    }

private:
    std::vector<float> line;
    size_t position = 0;
};

// The first numSamples samples of the strummed chords (E, A, G, D) at sampleRate.
inline std::vector<float> strumChords(double sampleRate, int numSamples)
{
    const double chords[4][6] = {
        { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 },  // E
        { 110.00, 164.81, 220.00, 277.18, 329.63, 440.00 }, // A
        { 98.00, 146.83, 196.00, 246.94, 293.66, 392.00 },  // G
        { 146.83, 220.00, 293.66, 369.99, 440.00, 587.33 }, // D
    };
    const int chordLength = 2 * static_cast<int>(sampleRate);
    const int strumGap = static_cast<int>(0.012 * sampleRate);

    std::mt19937 random(7);
    PluckedString strings[6];
    std::vector<float> signal(static_cast<size_t>(numSamples));
    for (int i = 0; i < numSamples; ++i)
    {
        const int chord = (i / chordLength) % 4;
        const int offset = i % chordLength;
        if (offset % strumGap == 0 && offset / strumGap < 6)
            strings[offset / strumGap].pluck(sampleRate, chords[chord][offset / strumGap], 0.25f, random);
        float sum = 0.0f;
        for (PluckedString& string : strings)
            sum += string.next();
        signal[static_cast<size_t>(i)] = sum;
    }
    return signal;
}

} // namespace Vantor::Bench
