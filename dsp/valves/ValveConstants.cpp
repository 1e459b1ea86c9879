/*
 * Defines the parameter records of the triode laws, the law objects built from them, and the
 * triode models, each of which joins one grid law and one plate law by address.
 */
#include "dsp/valves/ValveConstants.h"

namespace Vantor
{

namespace
{
// Law constants as the valve data gives them, none fitted here; ValveLawTests.ReferenceValues checks their currents.
constexpr double korenPlateRecord[] = { 94.08, 1.4, 1770.0, 630.0, 216.0, 0.424 };
constexpr double cohenPlateRecord[] = { 100.0, 1.277, 1335.0, 578.2, 50.0, 0.378, 18.8 };
constexpr double zoelzerGridRecord[] = { 1.156, 0.0003263, 11.99, 0.0 };
constexpr double cohenGridRecord[] = { 17.32, 21238.8, 163757.0, 1.444, -0.2227 };
constexpr double vantorPlateRecord[] = { 89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16 };
constexpr double quadraticGridRecord[] = { 0.0002152147111422227, 0.0, 0.0, 5.0 };
} // namespace

// A const object at namespace scope would be private to this file without the extern declarations
// in the header, so a new law or model needs one there too.
const KorenTriodePlateCurrentModel korenTriodePlate(korenPlateRecord);
const CohenTriodePlateCurrentModel cohenTriodePlate(cohenPlateRecord);
const ZoelzerTriodeGridCurrentModel zoelzerTriodeGrid(zoelzerGridRecord);
const CohenTriodeGridCurrentModel cohenTriodeGrid(cohenGridRecord);
const VantorTriodePlateCurrentModel vantorTriodePlate(vantorPlateRecord);
const QuadraticToLinearTriodeGridCurrentModel quadraticToLinearTriodeGrid(quadraticGridRecord);

const TriodeModel zoelzerKorenTriodeModel{ &zoelzerTriodeGrid, &korenTriodePlate, 62500.0, 2.3e-12, 2.4e-12, 9e-13 };
const TriodeModel quadraticVantorTriodeModel{
    &quadraticToLinearTriodeGrid, &vantorTriodePlate, 62500.0, 2.3e-12, 2.4e-12, 9e-13
};
// Shares its laws with the model above. The last three values drop from the order of 1e-12 to
// 1e-15, very small but not zero.
const TriodeModel quadraticVantorTriodeModelNoCapacitance{
    &quadraticToLinearTriodeGrid, &vantorTriodePlate, 62500.0, 1e-15, 1e-15, 1e-15
};

} // namespace Vantor
