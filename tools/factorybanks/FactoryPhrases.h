#pragma once

// The phrases the factory programs are heard with, of different character, so that a program is balanced for more
// than one way of playing. Each is played on plucked strings (bench/StrummedChords.h) from a fixed seed, so that
// every run at a rate gives the same samples, and scaled to peaks of -6 dBFS, about what a guitar's or a bass's
// pickups give an interface at a sensible gain.

#include <vector>

namespace FactoryPhrases
{

struct Phrase
{
    const char* name;
    std::vector<float> samples;
};

// Guitar: a strummed chord, a few single notes and a chord left to ring; chords strummed in eighths; a single-note
// lead line in sixteenths.
std::vector<Phrase> guitar(double sampleRate);

// Bass: single notes on the low strings; thumb slaps and popped octaves, each cut short.
std::vector<Phrase> bass(double sampleRate);

// Seconds each phrase lasts, and its sample peak (-6 dBFS).
constexpr double seconds = 3.0;
constexpr float peakLevel = 0.5f;

// Peak over RMS of a phrase, in dB.
double crestFactorDb(const std::vector<float>& samples);

} // namespace FactoryPhrases
