/*
 * Interleaves the two channels, hands them to libebur128 in a single call and reads back the gated
 * loudness and the higher of the two true peaks.
 */
#include "tools/factorybanks/LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

Loudness measureLoudness(const std::vector<float>& left, const std::vector<float>& right, double sampleRate)
{
    // The deleter frees the state on the throwing paths too.
    const std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
        ebur128_init(2, static_cast<unsigned long>(sampleRate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* state) { ebur128_destroy(&state); });
    if (meter == nullptr)
        throw std::runtime_error("the loudness meter cannot be made");

    // The left channel sets the length, so the right must hold at least as many samples.
    std::vector<float> frames(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
    double loudness = 0.0;
    double peaks[2] = { 0.0, 0.0 };
    if (ebur128_add_frames_float(meter.get(), frames.data(), left.size()) != EBUR128_SUCCESS ||
        ebur128_loudness_global(meter.get(), &loudness) != EBUR128_SUCCESS ||
        ebur128_true_peak(meter.get(), 0, &peaks[0]) != EBUR128_SUCCESS ||
        ebur128_true_peak(meter.get(), 1, &peaks[1]) != EBUR128_SUCCESS)
        throw std::runtime_error("the loudness meter fails");
    // A linear peak of 0.5 gives about -6.02 dBTP; all-zero input gives minus infinity.
    return { loudness, 20.0 * std::log10(std::max(peaks[0], peaks[1])) };
}
