#pragma once

#include "foundation/Result.h"
#include "foundation/String.h"

#include <vector>

namespace Vantor
{

// A user's impulse-response file (WAV or AIFF) named by a path that may hold path variables:
// the check that tells whether it can be used, and the load that turns it into a response at
// a sample rate. Both read the file and must not run on the audio thread; read and convert split
// the load, so that one reading of a file serves its check and every unit that plays it.
namespace ImpulseResponseFile
{
// Frames read from a file.
constexpr int maximumFrames = 20000;
// The longest response, the same at every rate (20000 frames at 44.1 kHz): a file at a lower rate
// keeps this much of its start, and a response converted to a higher rate keeps all of it.
constexpr double longestSeconds = maximumFrames / 44100.0;
// Anything larger is not taken for an impulse-response file.
constexpr long long maximumFileBytes = 64LL * 1024 * 1024;
// Files declaring a rate outside this range are refused, so that a rate of 1 Hz never asks the
// converter for hundreds of millions of samples.
constexpr int lowestSampleRate = 8000;
constexpr int highestSampleRate = 768000;
// The magnitudes of a loaded response sum to this.
constexpr float normalisedMagnitudeSum = 4.0f;

// What one reading of a path found: the check's verdict and, for a usable file, its first
// channel within the longest duration at the file's own rate.
struct Contents
{
    Result verdict = Result::ok();
    std::vector<float> samples;
    int sampleRate = 0;

    bool isUsable() const { return verdict.wasOk() && !samples.empty(); }
};

Contents read(const String& path);

// OK for an empty path or a usable file; otherwise "File: <path> does not exist", " is not a
// valid audio format" or " is empty", with the path's variables expanded.
Result check(const String& path);

// The contents at sampleRate, normalised; false (and no response) when they are not usable, so
// that the caller plays the default response.
bool convert(const Contents& contents, float sampleRate, std::vector<float>& response);

// read, then convert; false for an empty path too.
bool load(const String& path, float sampleRate, std::vector<float>& response);
} // namespace ImpulseResponseFile

// Converts the whole source into exactly destinationLength samples at the destination rate.
void resampleImpulseResponse(const float* source, int sourceLength, float* destination, int destinationLength,
                             float sourceRate, float destinationRate);

} // namespace Vantor
