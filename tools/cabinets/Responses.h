#pragma once

#include "tools/cabinets/SpeakerModel.h"

#include <vector>

namespace CabinetData
{
constexpr double sampleRate = 44100.0;
// Spectra are designed on this many bins, far more than any response is long, so that the
// minimum-phase response has died away long before it wraps around.
constexpr int designSize = 8192;

// The measured cabinet at a grid position: frames samples, the first usedFrames of which
// carry the response (faded out towards their end), the rest silent.
std::vector<double> gridResponse(const MicPosition& position, int frames, int usedFrames);

// A built-in cabinet's stored response of length samples, its phase dispersed by spread
// (see dispersedResponse).
class CabinetResponse
{
public:
    CabinetResponse(const Voicing& voicing, int length);
    std::vector<double> withSpread(double spread) const;

private:
    std::vector<Complex> minimumPhase;
    int length;
};
} // namespace CabinetData
