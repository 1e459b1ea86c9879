#pragma once

#include "dsp/valves/PushPullPentodeStages.h"

namespace Vantor
{

// The curves of both sides of one valve type of a power stage.
struct PushPullTypeCurves
{
    PentodeStageCurves first, second;
};

// The tabulated curves of a power-stage circuit (two PentodeStageCircuit records) for
// one valve type (clamped to 0..6). Each side's curves are solved with the other
// side's scaled constants: the first side's with secondSideScale, the second side's
// with firstSideScale.
//
// Tabulated once per process for each circuit and type, on first request, and shared
// by every power stage built for that circuit afterwards. Safe to call from several
// threads at once; the first call for a circuit takes a fraction of a second, so it
// belongs where amp models are built, never on the audio thread.
const PushPullTypeCurves& getTabulatedPushPullCurves(const double* circuit, int type);

// Installs the shared curves of valve types 0 .. numTypes - 1 into a power stage built
// without tabulation, for the circuit it was built with. The pairs are not primed:
// callers follow with setStagesState where they need it.
void installTabulatedPushPullCurves(ParametricPushPullPentodeCoupledStages& stages, int numTypes = 3);

} // namespace Vantor
