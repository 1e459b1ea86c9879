#pragma once

// Integrated loudness (ITU-R BS.1770: K-weighted, gated) and true peak of a stereo signal, by libebur128.

#include <vector>

struct Loudness
{
    double integratedLufs; // -HUGE_VAL for a signal below the absolute gate
    double truePeakDbtp;   // the louder channel's
};

Loudness measureLoudness(const std::vector<float>& left, const std::vector<float>& right, double sampleRate);
