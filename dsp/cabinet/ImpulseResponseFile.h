#pragma once

#include "foundation/Result.h"
#include "foundation/String.h"

#include <vector>

namespace Vantor
{

// A user's impulse-response file (WAV or AIFF) named by a path that may hold path variables:
// the check that tells whether it can be used, and the load that turns it into a response at
// a sample rate. Both read the file and must not run on the audio thread. The last file read and
// its last conversion are kept (for any thread): the checks and loads of one choice, one for each
// unit that plays it, read and convert it once, and a file whose size, times or identity on disk
// changed since is read again.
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

// OK for an empty path or a usable file; otherwise "File: <path> does not exist", " is not a
// valid audio format" or " is empty", with the path's variables expanded.
Result check(const String& path);

// The file's first channel at sampleRate, normalised; false (and no response) for an empty path or
// a file that cannot be used, so that the caller plays the default response.
bool load(const String& path, float sampleRate, std::vector<float>& response);
} // namespace ImpulseResponseFile

// Converts the whole source into exactly destinationLength samples at the destination rate.
void resampleImpulseResponse(const float* source, int sourceLength, float* destination, int destinationLength,
                             float sourceRate, float destinationRate);

} // namespace Vantor
