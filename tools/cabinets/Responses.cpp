/*
 * Turns the speaker model's magnitudes into finite sample responses. A model is sampled from 0 Hz
 * to half the rate, given its minimum phase, cut to the wanted length and faded to zero. A grid
 * response does all this in one call. A built-in cabinet keeps its spectrum from construction, so
 * trying another spread costs only the dispersion, one inverse FFT and the fade.
 */
#include "foundation/MathConstants.h"
#include "tools/cabinets/Responses.h"

#include <cmath>

namespace CabinetData
{

namespace
{
template <typename Model>
std::vector<double> designMagnitudes(Model model)
{
    std::vector<double> magnitudes(static_cast<size_t>(designSize / 2 + 1));
    // Both ends are included: bin 4096 of 8192 lies at 22050 Hz.
    for (int k = 0; k <= designSize / 2; ++k)
        magnitudes[static_cast<size_t>(k)] =
            std::abs(model(sampleRate * static_cast<double>(k) / static_cast<double>(designSize)));
    return magnitudes;
}

// A raised-cosine fade over the last fadeLength of the first length samples.
void fadeOut(std::vector<double>& response, int length, int fadeLength)
{
    for (int i = length - fadeLength; i < length; ++i)
    {
        // The + 1 makes t reach exactly 1 on the last sample, whose factor is then 0.
        const double t = static_cast<double>(i - (length - fadeLength) + 1) / static_cast<double>(fadeLength);
        response[static_cast<size_t>(i)] *= 0.5 + 0.5 * std::cos(Vantor::pi<double> * t);
    }
}
} // namespace

std::vector<double> gridResponse(const MicPosition& position, int frames, int usedFrames)
{
    const std::vector<double> magnitudes = designMagnitudes([&](double hz) { return gridResponseAt(position, hz); });
    std::vector<double> response = minimumPhaseResponse(magnitudes, designSize, frames);
    fadeOut(response, usedFrames, usedFrames / 4);
    for (int i = usedFrames; i < frames; ++i)
        response[static_cast<size_t>(i)] = 0.0;
    return response;
}

CabinetResponse::CabinetResponse(const Voicing& voicing, int responseLength)
    : minimumPhase(
          minimumPhaseSpectrum(designMagnitudes([&](double hz) { return responseAt(voicing, hz); }), designSize)),
      length(responseLength)
{
}

std::vector<double> CabinetResponse::withSpread(double spread) const
{
    std::vector<double> response = dispersedResponse(minimumPhase, length, spread);
    // Needs length to be at least 8, or the fade would start before the first sample.
    fadeOut(response, length, std::max(8, length / 10));
    return response;
}

} // namespace CabinetData
