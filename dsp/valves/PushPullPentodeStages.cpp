/*
 * Builds and controls a power stage that holds one pair of pentode sides for each selectable valve
 * type. The constructor scales each type's constants twice, once per side, builds the pair on them
 * and primes its output filter where curves exist. Parameter calls then store atomics, which the
 * processing methods read to pick a pair and form the two grid drives. Sample rate changes and
 * resets go to every pair, so a type selected later is ready.
 */
#include "dsp/valves/PushPullPentodeStages.h"

#include <algorithm>

namespace Vantor
{

BasePentodeCoupledStages::BasePentodeCoupledStages(double newSampleRate) : outputFilter(1.0, 44100.0)
{
    // Qualified because a virtual call made here could not reach a derived class, whose sides do
    // not exist yet; the derived constructor passes the rate to them itself.
    BasePentodeCoupledStages::setSampleRate(newSampleRate);
    outputFilter.setCutoffFrequency(10.0);
}

void BasePentodeCoupledStages::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    outputFilter.setSampleRate(newSampleRate);
}

void BasePentodeCoupledStages::reset()
{
    outputFilter.restoreState();
    onReset();
}

void BasePentodeCoupledStages::saveState()
{
    outputFilter.saveState();
}

PushPullPentodeCoupledStages::PushPullPentodeCoupledStages(const PentodeModel* firstPentode,
                                                           const PentodeModel* secondPentode, const double* circuit,
                                                           double newSampleRate, bool tabulate)
    : BasePentodeCoupledStages(newSampleRate),
      first(std::make_unique<PushPullPentodeStage>(firstPentode, circuit, newSampleRate, tabulate)),
      second(std::make_unique<PushPullPentodeStage>(secondPentode, circuit + PentodeStageCircuit::size, newSampleRate,
                                                    tabulate))
{
}

void PushPullPentodeCoupledStages::setSampleRate(double newSampleRate)
{
    BasePentodeCoupledStages::setSampleRate(newSampleRate);
    first->setSampleRate(newSampleRate);
    second->setSampleRate(newSampleRate);
}

void PushPullPentodeCoupledStages::setState(double g1, double g2) noexcept
{
    // The plate difference at these drives becomes the filter's resting input, with 0 as its
    // output, so both sides must be able to give a voltage before this is called.
    outputFilter.setState(first->outputVoltage(g1) - second->outputVoltage(g2), 0.0, true);
}

void PushPullPentodeCoupledStages::onReset()
{
    first->reset();
    second->reset();
}

namespace
{
// The triodes' grid law (zoelzerGridRecord in ValveConstants.cpp), for the power valves' grids too.
constexpr double gridGg = 3.263e-4, gridCg = 11.99, gridXi = 1.156;

struct ScaledRecords
{
    double plate[7], screen[3], grid[4];
};

// The factor multiplies the exponents as well as the other constants: at 1.025, a mu of 11 becomes
// 11.275 and an ex of 1.35 becomes 1.38375. The trailing zeros stay 0 at any factor.
ScaledRecords scaledRecords(const PushPullValveConstants& v, double f) noexcept
{
    return { { v.mu * f, v.ex * f, v.kg1 * f, v.kg2 * f, v.kp * f, v.kvb * f, 0.0 },
             { v.mu * f, v.ex * f, v.kg2 * f },
             { gridGg * f, gridCg * f, gridXi * f, 0.0 } };
}
} // namespace

// The record takes the addresses of the three laws, so they are declared before it and must stay
// in place as long as the record is used.
ScaledPushPullPentode::ScaledPushPullPentode(const PushPullValveConstants& nominal, double factor) noexcept
    : plate(scaledRecords(nominal, factor).plate), screen(scaledRecords(nominal, factor).screen),
      grid(scaledRecords(nominal, factor).grid), model{ &grid,
                                                        &screen,
                                                        &plate,
                                                        nominal.plateResistance * factor,
                                                        nominal.gridCathodeCapacitance * factor,
                                                        nominal.gridPlateCapacitance * factor,
                                                        nominal.plateCathodeCapacitance * factor }
{
}

// The power-valve types' law constants as the valve data gives them, none fitted here.
const PushPullValveConstants ParametricPushPullPentodeCoupledStages::valveConstants[numValveTypes] = {
    { 11.0, 1.35, 650.0, 4200.0, 60.0, 24.0, 4700.0, 2.3e-12, 2.4e-12, 9e-13 },
    { 8.7, 1.35, 1460.0, 4500.0, 48.0, 12.0, 4700.0, 2.3e-12, 2.4e-12, 9e-13 },
    { 8.8, 1.35, 730.0, 4200.0, 32.0, 16.0, 4700.0, 2.3e-12, 2.4e-12, 9e-13 },
    { 12.49, 1.487, 1058.5, 4500.0, 56.64, 19.4, 4700.0, 1.65e-11, 1e-12, 9e-12 },
    { 21.29, 1.24, 401.7, 4500.0, 111.04, 17.9, 4700.0, 1e-11, 6e-13, 5.1e-12 },
    { 12.67, 1.198, 915.0, 4500.0, 38.07, 30.2, 1000.0, 1.4e-11, 8.5e-13, 1.2e-11 },
    { 8.45, 1.247, 642.5, 4500.0, 48.92, 20.9, 16000.0, 1.5e-11, 1e-11, 1.3e-12 },
};

// Volts added to both sides' drives: at a bias of -45, type 2 rests at -57 and type 3 at -37.
const double ParametricPushPullPentodeCoupledStages::biasCorrections[numValveTypes] = { 0.0, 0.0, -12.0, 8.0,
                                                                                        0.0, 0.0, 0.0 };

// The pair receives pointers to both valves' records. Members are built in declaration order and
// destroyed in reverse, so the valves must stay declared ahead of the pair.
ParametricPushPullPentodeCoupledStages::ValveType::ValveType(const PushPullValveConstants& nominal,
                                                             const double* circuit, double sampleRate, bool tabulate)
    : first(nominal, firstSideScale), second(nominal, secondSideScale),
      stages(std::make_unique<PushPullPentodeCoupledStages>(first.getModel(), second.getModel(), circuit, sampleRate,
                                                            tabulate))
{
}

ParametricPushPullPentodeCoupledStages::ParametricPushPullPentodeCoupledStages(const double* circuitValues,
                                                                               int initialType, double initialBias,
                                                                               double secondDriveFactor,
                                                                               double newSampleRate, bool tabulate)
    : sampleRate(newSampleRate), gridBias(initialBias), secondDrive(secondDriveFactor),
      tubeType(static_cast<int>(clampType(initialType)))
{
    std::copy(circuitValues, circuitValues + circuitSize, circuit.begin());

    // Every type is built here, so changing type later only changes an index and allocates
    // nothing.
    for (int t = 0; t < numValveTypes; ++t)
        types[static_cast<size_t>(t)] =
            std::make_unique<ValveType>(valveConstants[t], circuit.data(), sampleRate, tabulate);

    for (int t = 0; t < numValveTypes; ++t)
    {
        const PushPullPentodeCoupledStages& pair = *getStages(t);
        const PentodeStageCurves& a = pair.getFirstSide().getCurves();
        const PentodeStageCurves& b = pair.getSecondSide().getCurves();
        // A pair without curves is left unprimed. Both offsets start at 0, so with no input each
        // side's drive is just bias plus correction, the value primed here; later bias changes do
        // not prime again.
        if (a.outputVoltage && a.screenCurrent && b.outputVoltage && b.screenCurrent)
            setStagesState(t, initialBias + biasCorrections[t], initialBias + biasCorrections[t]);
    }
}

void ParametricPushPullPentodeCoupledStages::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& type : types)
        type->stages->setSampleRate(newSampleRate);
}

void ParametricPushPullPentodeCoupledStages::reset()
{
    for (auto& type : types)
        type->stages->reset();
}

void ParametricPushPullPentodeCoupledStages::setTubeType(int index) noexcept
{
    // Single precision as the models' type selectors compute it; 0..6 map to themselves.
    const float clamped = static_cast<float>(std::clamp(index, 0, numValveTypes));
    // The added fourteenth puts the product half a step above the index, so truncation cannot fall
    // to the type below: 3 gives 3.5 and then 3. Index 7 gives 7, which clampType brings down to
    // 6.
    const int type = static_cast<int>(7.0f * (clamped * (1.0f / 7.0f) + (1.0f / 14.0f)));
    tubeType.store(static_cast<int>(clampType(type)), std::memory_order_relaxed);
}

void ParametricPushPullPentodeCoupledStages::setParameter(int index, float value) noexcept
{
    const float v = value >= 0.0f ? std::min(value, 1.0f) : 0.0f; // NaN reads as 0

    // Each value is stored on its own with no ordering between them, so a reader may see one
    // change before another.
    switch (index)
    {
        case 0:
            gridBias.store(static_cast<double>(v) * 30.0 - 60.0, std::memory_order_relaxed);
            break;
        case 1:
            // Centred on 0: 0.5 gives no offset and 0.75 gives +5.
            firstOffset.store(static_cast<double>(v) * 20.0 - 10.0, std::memory_order_relaxed);
            break;
        case 2:
            secondOffset.store(static_cast<double>(v) * 20.0 - 10.0, std::memory_order_relaxed);
            break;
        case 3:
            // Seven equal steps, truncated: 0.5 gives 3.5 and selects 3. Only 1.0 reaches 7, and
            // the clamp turns it into 6.
            tubeType.store(static_cast<int>(clampType(static_cast<int>(v * 7.0f))), std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

} // namespace Vantor
