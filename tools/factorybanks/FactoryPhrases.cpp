#include "foundation/MathConstants.h"
#include "tools/factorybanks/FactoryPhrases.h"

#include "bench/StrummedChords.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace
{

using Vantor::Bench::PluckedString;

constexpr double strumGapSeconds = 0.012;

// Strings 0 (the lowest) to 5 of a guitar chord, in hertz.
using Voicing = std::initializer_list<std::pair<int, double>>;
const Voicing chordE = { { 0, 82.41 }, { 1, 123.47 }, { 2, 164.81 }, { 3, 207.65 }, { 4, 246.94 }, { 5, 329.63 } };
const Voicing chordA = { { 1, 110.00 }, { 2, 164.81 }, { 3, 220.00 }, { 4, 277.18 }, { 5, 329.63 } };
const Voicing chordG = { { 0, 98.00 }, { 1, 146.83 }, { 2, 196.00 }, { 3, 246.94 }, { 4, 293.66 }, { 5, 392.00 } };
const Voicing chordD = { { 2, 146.83 }, { 3, 220.00 }, { 4, 293.66 }, { 5, 369.99 } };

// What is played, as plucks of six strings at whole samples; a pluck of strength 0 damps its string.
class Score
{
public:
    explicit Score(double rate) : sampleRate(rate), gap(static_cast<size_t>(strumGapSeconds * rate)) {}

    // The strings struck in the order given, a strum gap apart.
    void strum(double start, Voicing strings, float strength)
    {
        strike(start, strings.begin(), strings.end(), strength);
    }

    // The same strings from the highest: an up stroke.
    void strumUp(double start, Voicing strings, float strength)
    {
        strike(start, std::rbegin(strings), std::rend(strings), strength);
    }

    void note(double start, int string, double frequency, float strength)
    {
        strum(start, { { string, frequency } }, strength);
    }
    void damp(double start, int string) { note(start, string, 100.0, 0.0f); }

    std::vector<float> play(unsigned seed) const
    {
        std::vector<Pluck> ordered = plucks;
        std::stable_sort(ordered.begin(), ordered.end(), [](const Pluck& a, const Pluck& b) { return a.at < b.at; });
        std::vector<float> signal(static_cast<size_t>(FactoryPhrases::seconds * sampleRate), 0.0f);
        std::mt19937 random(seed);
        PluckedString strings[6];
        size_t next = 0;
        for (size_t i = 0; i < signal.size(); ++i)
        {
            for (; next < ordered.size() && ordered[next].at == i; ++next)
                strings[ordered[next].string].pluck(sampleRate, ordered[next].frequency, ordered[next].strength,
                                                    random);
            float sum = 0.0f;
            for (PluckedString& s : strings)
                sum += s.next();
            signal[i] = sum;
        }
        return signal;
    }

private:
    template <typename Strings>
    void strike(double start, Strings first, Strings last, float strength)
    {
        for (size_t order = 0; first != last; ++first, ++order)
            plucks.push_back(
                { static_cast<size_t>(start * sampleRate) + order * gap, first->first, first->second, strength });
    }

    struct Pluck
    {
        size_t at;
        int string;
        double frequency;
        float strength;
    };

    double sampleRate;
    size_t gap;
    std::vector<Pluck> plucks;
};

void scaleToPeak(std::vector<float>& signal)
{
    float peak = 0.0f;
    for (float x : signal)
        peak = std::max(peak, std::abs(x));
    if (peak > 0.0f)
        for (float& x : signal)
            x *= FactoryPhrases::peakLevel / peak;
}

// A one-pole low-pass.
void lowPass(std::vector<float>& signal, double sampleRate, double cornerHz)
{
    const auto a = static_cast<float>(std::exp(-2.0 * Vantor::pi<double> * cornerHz / sampleRate));
    float state = 0.0f;
    for (float& x : signal)
        x = state = (1.0f - a) * x + a * state;
}

// Fingers and picks take the edge off the noise burst.
std::vector<float> softened(std::vector<float> signal, double sampleRate, double cornerHz)
{
    lowPass(signal, sampleRate, cornerHz);
    scaleToPeak(signal);
    return signal;
}

// What a magnetic pickup and its cable give the interface: the harmonics falling by about 6 dB an octave from the
// low strings up, a resonance near 4 kHz and a steep fall above it. The strings' noise bursts alone are far brighter
// than a guitar, which flatters a clean amp against a distorted one.
std::vector<float> throughPickup(std::vector<float> signal, double sampleRate)
{
    lowPass(signal, sampleRate, 300.0);
    constexpr double resonanceHz = 4000.0, q = 1.5;
    const double w = 2.0 * Vantor::pi<double> * resonanceHz / sampleRate, alpha = std::sin(w) / (2.0 * q),
                 c = std::cos(w);
    const double a0 = 1.0 + alpha, b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, a1 = -2.0 * c / a0,
                 a2 = (1.0 - alpha) / a0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (float& x : signal)
    {
        const double y = b0 * (x + x2) + b1 * x1 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        x = static_cast<float>(y);
    }
    scaleToPeak(signal);
    return signal;
}

std::vector<float> plucked(double sampleRate)
{
    Score score(sampleRate);
    score.strum(0.0, chordE, 0.25f);
    // A single-note line on one string.
    for (const auto& [start, frequency] :
         { std::pair(1.0, 329.63), { 1.25, 392.00 }, { 1.5, 440.00 }, { 1.75, 587.33 } })
        score.note(start, 0, frequency, 0.25f);
    score.strum(2.0, chordG, 0.25f); // left to ring
    return softened(score.play(11), sampleRate, 4000.0);
}

// Eighths at 100 bpm, down, down-up, up, down-up, two beats on each chord, the first of them accented.
std::vector<float> strummed(double sampleRate)
{
    constexpr double eighth = 0.3;
    const Voicing* chords[] = { &chordE, &chordA, &chordD };
    const char pattern[] = "D-DU-UDU";
    Score score(sampleRate);
    for (int slot = 0; slot < 10; ++slot)
    {
        const Voicing& chord = *chords[std::min(slot / 4, 2)];
        const char stroke = pattern[slot % 8];
        const double start = eighth * slot;
        if (stroke == 'D')
            score.strum(start, chord, slot % 4 == 0 ? 0.34f : 0.2f);
        else if (stroke == 'U')
            score.strumUp(start, chord, 0.12f);
    }
    return throughPickup(score.play(17), sampleRate);
}

// Sixteenths at 100 bpm on the top two strings, the last note held.
std::vector<float> lead(double sampleRate)
{
    constexpr double sixteenth = 0.15;
    const std::pair<int, double> line[] = {
        { 5, 659.26 }, { 5, 587.33 }, { 4, 493.88 }, { 4, 440.00 }, { 4, 392.00 }, { 4, 440.00 },
        { 4, 493.88 }, { 5, 587.33 }, { 5, 659.26 }, { 5, 783.99 }, { 5, 659.26 }, { 5, 587.33 },
        { 4, 493.88 }, { 5, 587.33 }, { 5, 659.26 }, { 5, 880.00 },
    };
    Score score(sampleRate);
    for (size_t i = 0; i < std::size(line); ++i)
    {
        const auto& [string, frequency] = line[i];
        const double start = sixteenth * static_cast<double>(i);
        // The other string is quiet under the fretting hand.
        score.damp(start, 9 - string);
        score.note(start, string, frequency, i % 4 == 0 ? 0.32f : 0.26f);
    }
    return throughPickup(score.play(19), sampleRate);
}

std::vector<float> bassLine(double sampleRate)
{
    Score score(sampleRate);
    for (const auto& [start, frequency] : { std::pair(0.0, 41.20),
                                            { 0.375, 41.20 },
                                            { 0.75, 49.00 },
                                            { 1.125, 55.00 },
                                            { 1.5, 55.00 },
                                            { 1.875, 73.42 },
                                            { 2.25, 82.41 },
                                            { 2.625, 41.20 } })
        score.note(start, 0, frequency, 0.5f);
    return softened(score.play(13), sampleRate, 1200.0);
}

// Sixteenths at 100 bpm: the thumb on the low string, the popped octave on a high one, each note stopped before
// the next; the last slap rings.
std::vector<float> slap(double sampleRate)
{
    constexpr double sixteenth = 0.15;
    const char pattern[] = "T-P-TTP-T-P-TPTP";
    const double roots[] = { 41.20, 41.20, 55.00, 49.00 };
    Score score(sampleRate);
    for (int i = 0; i < 16; ++i)
    {
        const double start = sixteenth * i;
        const double root = roots[i / 4];
        if (pattern[i] == 'T')
            score.note(start, 0, root, 0.7f);
        else if (pattern[i] == 'P')
            score.note(start, 3, 2.0 * root, 0.8f);
        else
            continue;
        score.damp(start + 0.1, pattern[i] == 'T' ? 0 : 3);
    }
    score.note(2.4, 0, 41.20, 0.7f);
    return softened(score.play(23), sampleRate, 3500.0);
}

} // namespace

namespace FactoryPhrases
{

std::vector<Phrase> guitar(double sampleRate)
{
    return { { "plucked", plucked(sampleRate) }, { "strummed", strummed(sampleRate) }, { "lead", lead(sampleRate) } };
}

std::vector<Phrase> bass(double sampleRate)
{
    return { { "bass line", bassLine(sampleRate) }, { "slap", slap(sampleRate) } };
}

double crestFactorDb(const std::vector<float>& samples)
{
    double peak = 0.0, energy = 0.0;
    for (float x : samples)
    {
        peak = std::max(peak, static_cast<double>(std::abs(x)));
        energy += static_cast<double>(x) * x;
    }
    return 20.0 * std::log10(peak / std::sqrt(energy / static_cast<double>(samples.size())));
}

} // namespace FactoryPhrases
