/*
 * Keeps a process-wide list of solved push-pull curves, keyed by circuit values and valve type. A
 * request looks for an equal key under a lock, and on a miss builds a temporary valve and stage
 * for each side and stores the curves they yield. The install function walks the types in turn and
 * hands each stored pair to the sides of a power stage.
 */
#include "dsp/valves/PushPullCurveCache.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace Vantor
{

namespace
{
using Stages = ParametricPushPullPentodeCoupledStages;
using Circuit = std::array<double, Stages::circuitSize>;

struct Entry
{
    Circuit circuit;
    int type;
    PushPullTypeCurves curves;
};

PentodeStageCurves tabulateSide(const PushPullValveConstants& nominal, double scale, const double* sideCircuit)
{
    const ScaledPushPullPentode pentode(nominal, scale);
    // The key holds no sample rate, so every entry is solved at this one rate.
    PushPullPentodeStage side(pentode.getModel(), sideCircuit, 44100.0, true);
    return side.getCurves();
}

PushPullTypeCurves tabulateType(const Circuit& circuit, int type)
{
    const PushPullValveConstants& nominal = Stages::valveConstants[type];
    return { tabulateSide(nominal, Stages::secondSideScale, circuit.data()),
             tabulateSide(nominal, Stages::firstSideScale, circuit.data() + PentodeStageCircuit::size) };
}
} // namespace

const PushPullTypeCurves& getTabulatedPushPullCurves(const double* circuitValues, int type)
{
    static std::mutex lock;
    // Entries are held by pointer and never removed, so a returned reference stays valid when the
    // vector grows.
    static std::vector<std::unique_ptr<const Entry>> entries;

    Circuit circuit;
    std::copy(circuitValues, circuitValues + circuit.size(), circuit.begin());
    // Clamped before the search, so types 9 and 6 share one entry.
    type = std::clamp(type, 0, Stages::numValveTypes - 1);

    // Building under the lock keeps a circuit from being tabulated twice by two amp
    // simulators constructed at the same time.
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto& entry : entries)
        if (entry->type == type && entry->circuit == circuit)
            return entry->curves;

    entries.push_back(std::make_unique<const Entry>(Entry{ circuit, type, tabulateType(circuit, type) }));
    return entries.back()->curves;
}

void installTabulatedPushPullCurves(ParametricPushPullPentodeCoupledStages& stages, int numTypes)
{
    // The upper bound is the count, 7, not the last index; 0 or less installs nothing.
    numTypes = std::clamp(numTypes, 0, Stages::numValveTypes);
    for (int type = 0; type < numTypes; ++type)
    {
        const PushPullTypeCurves& curves = getTabulatedPushPullCurves(stages.getCircuit(), type);
        PushPullPentodeCoupledStages& pair = *stages.getStages(type);
        pair.getFirstSide().setCurves(curves.first);
        pair.getSecondSide().setCurves(curves.second);
    }
}

} // namespace Vantor
