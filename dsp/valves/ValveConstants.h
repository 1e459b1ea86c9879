#pragma once

#include "dsp/valves/TriodeCurrentModels.h"

namespace Vantor
{

// The shipped triode laws and the triode types built from them. Process-lifetime
// constants: stages point to them and never own them.

extern const KorenTriodePlateCurrentModel korenTriodePlate;
extern const CohenTriodePlateCurrentModel cohenTriodePlate;
extern const ZoelzerTriodeGridCurrentModel zoelzerTriodeGrid;
extern const CohenTriodeGridCurrentModel cohenTriodeGrid;
extern const VantorTriodePlateCurrentModel vantorTriodePlate;
extern const QuadraticToLinearTriodeGridCurrentModel quadraticToLinearTriodeGrid;

// Every tabulated triode stage.
extern const TriodeModel zoelzerKorenTriodeModel;
// The per-sample stage solvers.
extern const TriodeModel quadraticVantorTriodeModel;
// A per-sample solver whose capacitances are modelled outside the valve.
extern const TriodeModel quadraticVantorTriodeModelNoCapacitance;

} // namespace Vantor
