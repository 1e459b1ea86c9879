#pragma once

// The phrases the factory programs are heard with: plucked strings (bench/StrummedChords.h) from a fixed seed, so
// that every run at a rate gives the same samples.

#include <vector>

namespace FactoryPhrases
{

// A strummed chord, a single-note line and a last chord left to ring: about as loud as a guitar's
// pickups give it to an interface at a sensible gain (peaks near -6 dBFS).
std::vector<float> guitar(double sampleRate);

// Single notes on the low strings of a bass guitar, as its pickups give them (darker, peaks near -6 dBFS).
std::vector<float> bass(double sampleRate);

// Seconds each phrase lasts.
constexpr double seconds = 3.0;

} // namespace FactoryPhrases
