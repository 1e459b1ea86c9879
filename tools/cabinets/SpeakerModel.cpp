#include "foundation/MathConstants.h"
#include "tools/cabinets/SpeakerModel.h"

#include <cmath>

namespace CabinetData
{

namespace
{
double gainOf(double db)
{
    return std::pow(10.0, db / 20.0);
}

Complex peaking(const Peak& peak, Complex s)
{
    const double w0 = 2.0 * Vantor::pi<double> * peak.hz;
    const double a = std::pow(10.0, peak.db / 40.0);
    return (s * s + s * (a / peak.q) * w0 + w0 * w0) / (s * s + s / (a * peak.q) * w0 + w0 * w0);
}

// First-order shelves: gain g below (low) or above (high) the corner.
Complex lowShelf(double hz, double g, Complex s)
{
    const double w0 = 2.0 * Vantor::pi<double> * hz;
    return (s + g * w0) / (s + w0);
}

Complex highShelf(double hz, double g, Complex s)
{
    const double w0 = 2.0 * Vantor::pi<double> * hz;
    return (g * s + w0) / (s + w0);
}

// The speaker's own acoustic: the resonant high-pass with the box's leakage below it.
Complex coneResonance(double hz, double q, double leak, Complex s)
{
    const double w0 = 2.0 * Vantor::pi<double> * hz;
    return (s * s + leak * w0 * w0) / (s * s + s * w0 / q + w0 * w0);
}

// Butterworth roll-off of the given order.
Complex rollOff(double hz, int order, Complex s)
{
    const double w0 = 2.0 * Vantor::pi<double> * hz;
    Complex h = 1.0;
    for (int k = 0; k < order / 2; ++k)
    {
        const double theta = Vantor::pi<double> * (2.0 * k + 1.0) / (2.0 * order);
        h *= w0 * w0 / (s * s + 2.0 * std::sin(theta) * w0 * s + w0 * w0);
    }
    if (order % 2 == 1)
        h *= w0 / (s + w0);
    return h;
}
} // namespace

Complex responseAt(const Voicing& voicing, double hz)
{
    const Complex s(0.0, 2.0 * Vantor::pi<double> * hz);
    Complex h = coneResonance(voicing.resonanceHz, voicing.resonanceQ, gainOf(voicing.leakDb), s);
    h *= lowShelf(voicing.bodyHz, gainOf(voicing.bodyDb), s);
    for (const Peak& peak : voicing.peaks)
        h *= peaking(peak, s);
    h *= rollOff(voicing.rollOffHz, voicing.rollOffOrder, s);
    h *= highShelf(voicing.airHz, gainOf(voicing.airDb), s);
    // The floor adds in power, so the magnitude never falls below it.
    const double magnitude = std::abs(h);
    const double floor = gainOf(voicing.floorDb);
    const double floored = std::sqrt(magnitude * magnitude + floor * floor);
    return std::polar(floored * gainOf(voicing.levelDb), std::arg(h));
}

namespace
{
constexpr double speedOfSound = 343.1;
// The cone's centre above the floor, and the distance at Z = 0 and Z = 1 (the engine adds the
// time of flight over the latter range itself).
constexpr double heightAboveFloor = 0.35;
constexpr double nearestDistance = 0.025;
constexpr double distanceRange = 0.04;

// The measured cabinet: a closed-back box with one 12-inch guitar speaker.
Voicing measuredCabinet()
{
    Voicing v;
    v.resonanceHz = 92.0;
    v.resonanceQ = 1.2;
    v.leakDb = -28.0;
    v.peaks = { { 420.0, -1.5, 1.0 }, { 1500.0, 2.5, 2.0 },  { 2500.0, 4.0, 3.0 },
                { 3600.0, 5.0, 4.0 }, { 4700.0, -3.0, 5.0 }, { 5400.0, 3.0, 5.0 } };
    v.rollOffHz = 5800.0;
    v.rollOffOrder = 4;
    v.floorDb = -62.0;
    return v;
}
} // namespace

Complex gridResponseAt(const MicPosition& position, double hz)
{
    const double r = position.radius;
    const double w = position.w;
    const double z = position.z;
    Voicing v = measuredCabinet();
    // Off the dust cap the break-up peaks fade, the top rolls off earlier and the cone's outer
    // part adds low mids; the cone is not quite round, so the two sides differ a little.
    const double sideShift = position.side == 0 ? 1.0 - 0.03 * r : 1.0 + 0.05 * r;
    for (Peak& peak : v.peaks)
        if (peak.hz >= 1200.0)
        {
            peak.db *= (1.0 - 0.6 * r) * (1.0 - 0.4 * w);
            peak.hz *= sideShift;
        }
    v.peaks.push_back({ 280.0, 3.0 * r, 0.8 });
    if (position.side == 1)
        v.peaks.push_back({ 2000.0, -2.5 * r, 3.0 });
    v.rollOffHz *= (1.0 - 0.42 * r) * (1.0 - 0.3 * w);
    // A tilted capsule hears the top off its axis.
    v.airHz = 2500.0;
    v.airDb = -4.0 * w;
    // Close up the capsule's proximity effect lifts the lows; further away the level drops.
    v.bodyDb = 3.5 - 3.0 * z;
    v.levelDb = -4.0 * z;
    Complex h = responseAt(v, hz);

    // The floor reflection: a longer path, leaving the cone off its axis (only the lows).
    const double distance = nearestDistance + distanceRange * z;
    const double path = std::sqrt(distance * distance + 4.0 * heightAboveFloor * heightAboveFloor);
    const double delay = (path - distance) / speedOfSound;
    const double strength = 0.7 * distance / path;
    const Complex s(0.0, 2.0 * Vantor::pi<double> * hz);
    const double lowsOnly = 2.0 * Vantor::pi<double> * 800.0;
    h *= 1.0 + strength * lowsOnly / (s + lowsOnly) * std::polar(1.0, -2.0 * Vantor::pi<double> * hz * delay);
    return h;
}

} // namespace CabinetData
