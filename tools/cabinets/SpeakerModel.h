#pragma once

#include "tools/cabinets/Spectrum.h"

#include <vector>

// A small model of a guitar or bass speaker cabinet heard through a microphone, as magnitudes
// over frequency: the cone's resonance in its box (a resonant high-pass, with the box's leakage
// as a floor below it), a shelf for the low body, presence and break-up peaks, the cone's
// roll-off, a high shelf for a horn, and a noise floor so that no frequency is silent.
namespace CabinetData
{
struct Peak
{
    double hz;
    double db;
    double q;
};

struct Voicing
{
    double resonanceHz = 95.0;
    double resonanceQ = 1.1;
    double leakDb = -30.0;
    double bodyHz = 160.0;
    double bodyDb = 0.0;
    std::vector<Peak> peaks;
    double rollOffHz = 5500.0;
    int rollOffOrder = 4;
    double airHz = 3000.0;
    double airDb = 0.0;
    double floorDb = -62.0;
    double levelDb = 0.0;
};

// The voicing's response at a frequency; its magnitude is the model, its phase that of the
// analog sections (the generator replaces it with the minimum phase).
Complex responseAt(const Voicing& voicing, double hz);

// A microphone on the measured cabinet: radius from the cone's centre (0 to 1), side (0 right,
// 1 left), distance axis Z and tilt axis W (0 to 1 each).
struct MicPosition
{
    double radius;
    int side;
    double z;
    double w;
};

// The measured cabinet's voicing at that position, with its floor reflection, at a frequency.
Complex gridResponseAt(const MicPosition& position, double hz);
} // namespace CabinetData
