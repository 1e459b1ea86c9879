/*
 * Checks the amp's linear stage filters through their analog coefficients, without running audio.
 * Knobs go into a filter, its numerator and denominator are evaluated at a frequency, and the
 * result is held against fixed reference figures or against a nodal solution of the tone stack's
 * circuit. The figures pin absolute levels at a few settings, while the nodal solution covers
 * phase, lopsided knobs and a second source resistance. Digital coefficients matter only where the
 * sample rate changes.
 */
#include "dsp/amps/Potentiometer.h"
#include "dsp/amps/SuperReverbStageFilters.h"
#include "foundation/MathConstants.h"
#include "tests/AnalogResponse.h"
#include "tests/dsp/amps/NodalNetwork.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantor;

namespace
{
// Equals 100 kOhm in parallel with 62.5 kOhm, 6.25e9 / 162.5e3: a plate resistor beside the plate
// resistance used for the triode in tonestackCircuit.
constexpr double stageOutputResistance = 38461.538;

// Six significant digits, as the reference figures are given.
void expectReference(double actual, double reference, const char* what, double hz)
{
    // The tolerance is relative, so the reference must be positive: 0.0266115 may be missed by
    // about 1.3e-7, roughly one unit of its last digit.
    EXPECT_NEAR(actual, reference, 5e-6 * reference) << what << " at " << hz << " Hz";
}

// Array position is the parameter index, so the order of the values matters. The flag is true only
// for the last knob, which ends the batch once the whole set has been handed over.
template <typename Filter, size_t numKnobs>
void setKnobs(Filter& filter, const std::array<float, numKnobs>& knobs)
{
    for (size_t k = 0; k < numKnobs; ++k)
        filter.setParameter(static_cast<int>(k), knobs[k], k + 1 == numKnobs);
}

struct Knobs
{
    float bass, mids, treble, gain, bright;
    std::array<float, 5> array() const { return { bass, mids, treble, gain, bright }; }
};

// The tone stack, the volume pot with its bright capacitor and the next triode's small-signal
// input, written out from the schematic. Nodes: 0 source, 1 input, 2 treble top, 3 junction,
// 4 treble bottom, 5 mid top, 6 treble wiper, 7 grid (output), 8 plate, 9 cathode.
std::complex<double> tonestackCircuit(double Rs, const Knobs& k, double hz)
{
    // The tapers come from the amp's own Potentiometer class, so this network tests which taper a
    // knob uses and where it sits, not the taper curves themselves.
    const double bass = Potentiometer::logFraction(k.bass), mids = Potentiometer::linearFraction(k.mids),
                 treble = Potentiometer::linearFraction(k.treble), gain = Potentiometer::logFraction(k.gain);
    NodalNetwork net(10, hz);
    net.resistor(0, 1, Rs);
    net.capacitor(1, 2, 250e-12);
    net.resistor(1, 3, 100e3);
    net.capacitor(3, 4, 100e-9);
    net.capacitor(3, 5, 22e-9);
    // The wiper splits the track into two parts that add up to 250 kOhm: a fraction of 0.3 leaves
    // 175 kOhm towards the treble top and 75 kOhm towards the bottom.
    net.resistor(2, 6, 250e3 * (1.0 - treble));
    net.resistor(6, 4, 250e3 * treble);
    net.resistor(4, 5, 250e3 * bass);
    net.resistor(5, -1, 10e3 * mids);
    net.resistor(6, 7, 1e6 * (1.0 - gain));
    // The switch scales the capacitor across the upper part of the volume pot instead of removing
    // it: 119.4 pF when on, 0.6 pF when off.
    net.capacitor(6, 7, 120e-12 * (k.bright >= 0.5f ? 0.995f : 0.005f));
    net.resistor(7, -1, 1e6 * gain);
    // The triode's gain multiplies this small capacitance at the grid. With the cathode bypassed,
    // 1.6 mS into 62.5 kOhm beside 81.5 kOhm gives a gain near 57, so 2.4 pF loads the volume pot
    // like about 138 pF.
    net.capacitor(7, 8, 2.4e-12);
    net.transconductance(8, 9, 7, 9, 1.6e-3);
    net.resistor(8, 9, 62.5e3);
    net.resistor(8, -1, 100e3 * 440e3 / 540e3);
    net.resistor(9, -1, 820.0);
    net.capacitor(9, -1, 25e-6);
    return net.solve(7);
}
} // namespace

TEST(SuperReverbStageFilters, TonestackGivesTheReferenceMagnitudes)
{
    struct Case
    {
        const char* what;
        Knobs knobs;
        double at100, at1k, at10k;
    };
    // The first two cases differ only in the bright switch: 100 Hz hardly moves, while 10 kHz
    // rises from 0.0323 to 0.120, about 11.4 dB.
    const Case cases[] = {
        { "all 0.5, bright off", { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f }, 0.0266115, 0.0166829, 0.0323177 },
        { "all 0.5, bright on", { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f }, 0.0266442, 0.0191345, 0.120435 },
        { "tone and gain at 1, bright off", { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f }, 0.294693, 0.187557, 0.435904 },
    };
    SuperReverbTonestackNormal stack(stageOutputResistance, 176400.0f);
    for (const auto& c : cases)
    {
        setKnobs(stack, c.knobs.array());
        for (auto [hz, reference] : { std::pair{ 100.0, c.at100 }, { 1000.0, c.at1k }, { 10000.0, c.at10k } })
            expectReference(std::abs(analogResponse(stack.analogNumerator, stack.analogDenominator, hz)), reference,
                            c.what, hz);
    }
}

// The coefficients hold the network's response over the whole band, for every knob on its own
// part of the circuit: lopsided settings tell a swapped knob or a reversed pot from the right one.
TEST(SuperReverbStageFilters, TonestackIsItsCircuitAtEveryKnob)
{
    const Knobs settings[] = {
        { 0.0f, 1.0f, 0.2f, 0.7f, 0.0f }, { 1.0f, 0.0f, 0.9f, 0.1f, 1.0f },  { 0.3f, 0.6f, 0.0f, 1.0f, 0.7f },
        { 0.8f, 0.1f, 1.0f, 0.0f, 0.2f }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.49f },
    };
    // The second source resistance shows whether the coefficients really depend on Rs rather than
    // on the one value the amp uses.
    for (double Rs : { stageOutputResistance, 1000.0 })
    {
        SuperReverbTonestackNormal stack(Rs, 176400.0f);
        for (const auto& k : settings)
        {
            setKnobs(stack, k.array());
            for (double hz : { 3.0, 40.0, 300.0, 2000.0, 9000.0, 40000.0 })
            {
                const auto circuit = tonestackCircuit(Rs, k, hz);
                const auto formula = analogResponse(stack.analogNumerator, stack.analogDenominator, hz);
                // The complex difference is compared, so a phase error fails as well as a wrong
                // magnitude.
                EXPECT_NEAR(std::abs(formula - circuit), 0.0, 1e-9 * std::abs(circuit))
                    << k.bass << " " << k.mids << " " << k.treble << " " << k.gain << " " << k.bright << " at " << hz;
            }
        }
    }
}

TEST(SuperReverbStageFilters, BrightSwitchTurnsOnAtHalfWay)
{
    struct Case
    {
        float value;
        double capacitance;
    };
    // Values outside 0 to 1 take the nearer position. NAN must give the off position, as a
    // comparison with the threshold is false for it.
    const Case cases[] = { { -1.0f, 0.6e-12 },  { 0.0f, 0.6e-12 },   { 0.49f, 0.6e-12 }, { 0.5f, 119.4e-12 },
                           { 1.0f, 119.4e-12 }, { 3.0f, 119.4e-12 }, { NAN, 0.6e-12 } };
    for (const auto& c : cases)
        EXPECT_NEAR(SuperReverbTonestackNormal::brightCapacitance(c.value), c.capacitance, 1e-18) << c.value;

    // Only the switch's two positions reach the coefficients.
    SuperReverbTonestackNormal a(stageOutputResistance, 176400.0f), b(stageOutputResistance, 176400.0f);
    // Both filters keep their other knobs as constructed, so two values on the same side of the
    // threshold must give identical coefficients and no tolerance is needed.
    for (auto [x, y] : { std::pair{ 0.0f, 0.49f }, { 0.5f, 1.0f } })
    {
        a.setParameter(4, x, true);
        b.setParameter(4, y, true);
        EXPECT_EQ(a.analogNumerator, b.analogNumerator) << x << " " << y;
        EXPECT_EQ(a.analogDenominator, b.analogDenominator) << x << " " << y;
    }
}

TEST(SuperReverbStageFilters, PowerAmpGivesTheReferenceMagnitudesAndInverts)
{
    struct Case
    {
        const char* what;
        float volume, presence;
        double at100, at1k, at10k;
        double phaseSpread; // largest distance from 180 degrees between 100 Hz and 20 kHz
    };
    const Case cases[] = {
        { "volume and presence 0.5", 0.5f, 0.5f, 0.914365, 1.06377, 1.19795, 20.0 },
        { "volume 1, presence 0", 1.0f, 0.0f, 5.92776, 6.10847, 6.10479, 20.0 },
        // Full presence lifts the upper mids through the feedback, which turns the phase further.
        { "volume 1, presence 1", 1.0f, 1.0f, 5.85567, 9.4934, 18.6016, 35.0 },
    };
    SuperReverbLinearizedPowerAmpWithPresence amp(stageOutputResistance, 176400.0f);
    for (const auto& c : cases)
    {
        setKnobs(amp, std::array<float, 2>{ c.volume, c.presence });
        EXPECT_EQ(amp.analogNumerator[0], 0.0) << c.what;
        for (auto [hz, reference] : { std::pair{ 100.0, c.at100 }, { 1000.0, c.at1k }, { 10000.0, c.at10k } })
            expectReference(std::abs(analogResponse(amp.analogNumerator, amp.analogDenominator, hz)), reference, c.what,
                            hz);
        for (double hz : { 100.0, 300.0, 1000.0, 3000.0, 10000.0, 20000.0 })
        {
            const double phase = std::arg(analogResponse(amp.analogNumerator, amp.analogDenominator, hz));
            // std::arg wraps at 180 degrees, so an inverted response may read 175 or -175; the
            // absolute value accepts both. A spread of 20 degrees demands more than 160.
            EXPECT_GT(std::abs(phase), Vantor::pi<double> - c.phaseSpread * Vantor::pi<double> / 180.0)
                << c.what << " at " << hz;
        }
    }
}

TEST(SuperReverbStageFilters, InputNetworkLoadsTheSourceAndFollowsTheRate)
{
    SuperReverbInputFilter input(5000.0, 176400.0f);
    // The 5 kOhm source passed in plus a 68 kOhm grid resistor.
    EXPECT_EQ(input.getSeriesResistance(), 73000.0);
    // Three digits, as the figures are given.
    for (auto [hz, gain] : { std::pair{ 1.0, 0.936 }, { 100.0, 0.936 }, { 10000.0, 0.844 }, { 20000.0, 0.675 } })
        EXPECT_NEAR(std::abs(analogResponse(input.analogNumerator, input.analogDenominator, hz)), gain, 5e-4) << hz;

    // These are copies, taken before the rate changes. The analog polynomials depend on the
    // circuit alone and must stay equal, while the digital ones must be worked out again for 192
    // kHz.
    const auto analog = input.analogDenominator;
    const auto digital = input.digitalDenominator;
    input.setSampleRate(192000.0f);
    EXPECT_EQ(input.analogDenominator, analog);
    EXPECT_NE(input.digitalDenominator, digital);
}
