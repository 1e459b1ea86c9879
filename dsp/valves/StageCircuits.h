#pragma once

#include "dsp/valves/PentodeStage.h"
#include "dsp/valves/TriodeStageCircuit.h"

#include <algorithm>
#include <array>

namespace Vantor
{

// Circuit records of the valve stages with named fields, one kind per stage family (volts, ohms,
// farads). values() lays a record out in the flat field order its stages read (TriodeStageCircuit,
// CathodyneStageCircuit, PentodeStageCircuit); the stages copy it.

// A common-cathode triode stage: the base, unbypassed and fully bypassed stages and the per-sample
// solver. The unbypassed stage reads no cathode capacitor.
struct TriodeCircuit
{
    double supplyVoltage = 0.0;
    double gridResistance = 0.0;
    double plateResistance = 0.0;
    double cathodeResistance = 0.0;
    double plateLoadResistance = 1e12;
    double cathodeLoadResistance = 1e12;
    double extraGridPlateCapacitance = 0.0;
    double couplingCapacitance = 0.0;
    double cathodeCapacitance = 0.0;

    std::array<double, 10> values() const
    {
        std::array<double, 10> v{};
        v[TriodeStageCircuit::supplyVoltage] = supplyVoltage;
        v[TriodeStageCircuit::gridResistance] = gridResistance;
        v[TriodeStageCircuit::plateResistance] = plateResistance;
        v[TriodeStageCircuit::cathodeResistance] = cathodeResistance;
        v[TriodeStageCircuit::plateLoadResistance] = plateLoadResistance;
        v[TriodeStageCircuit::cathodeLoadResistance] = cathodeLoadResistance;
        v[TriodeStageCircuit::extraGridPlateCapacitance] = extraGridPlateCapacitance;
        v[TriodeStageCircuit::couplingCapacitance] = couplingCapacitance;
        v[TriodeStageCircuit::cathodeCapacitance] = cathodeCapacitance;
        return v;
    }
};

// The cathode resistor split into a part bridged by the bypass capacitor and a part in series.
struct HalfBypassedTriodeCircuit : TriodeCircuit
{
    double bypassedCathodeResistance = 0.0;
    double unbypassedCathodeResistance = 0.0;

    std::array<double, 12> values() const
    {
        std::array<double, 12> v{};
        const auto base = TriodeCircuit::values();
        std::copy(base.begin(), base.end(), v.begin());
        v[TriodeStageCircuit::bypassedCathodeResistance] = bypassedCathodeResistance;
        v[TriodeStageCircuit::unbypassedCathodeResistance] = unbypassedCathodeResistance;
        return v;
    }
};

// The loaded per-sample solver: the stage and the idle second triode on its plate.
struct LoadedTriodeCircuit : TriodeCircuit
{
    double idleSupplyVoltage = 0.0;
    double idlePlateResistance = 0.0;
    double idleLoadResistance = 0.0;
    double idleCouplingCapacitance = 0.0;

    std::array<double, 14> values() const
    {
        std::array<double, 14> v{};
        const auto base = TriodeCircuit::values();
        std::copy(base.begin(), base.end(), v.begin());
        v[TriodeStageCircuit::idleSupplyVoltage] = idleSupplyVoltage;
        v[TriodeStageCircuit::idlePlateResistance] = idlePlateResistance;
        v[TriodeStageCircuit::idleLoadResistance] = idleLoadResistance;
        v[TriodeStageCircuit::idleCouplingCapacitance] = idleCouplingCapacitance;
        return v;
    }
};

// A gain stage directly coupled to a cathode follower.
struct CoupledTriodeCircuit
{
    TriodeCircuit gainStage, follower;

    std::array<double, 20> values() const
    {
        std::array<double, 20> v{};
        const auto first = gainStage.values(), second = follower.values();
        std::copy(first.begin(), first.end(), v.begin());
        std::copy(second.begin(), second.end(), v.begin() + TriodeStageCircuit::followerOffset);
        return v;
    }
};

// The split-load phase inverter.
struct CathodyneCircuit
{
    double supplyVoltage = 0.0;
    double gridResistance = 0.0;
    double gridLeakResistance = 0.0;
    double plateResistance = 0.0;
    double biasResistance = 0.0;
    double cathodeResistance = 0.0;
    double cathodeLoadResistance = 1e12;
    double junctionLoadResistance = 1e12;
    double plateLoadResistance = 1e12;
    double extraGridPlateCapacitance = 0.0;

    std::array<double, 13> values() const
    {
        std::array<double, 13> v{};
        v[CathodyneStageCircuit::supplyVoltage] = supplyVoltage;
        v[CathodyneStageCircuit::gridResistance] = gridResistance;
        v[CathodyneStageCircuit::gridLeakResistance] = gridLeakResistance;
        v[CathodyneStageCircuit::plateResistance] = plateResistance;
        v[CathodyneStageCircuit::biasResistance] = biasResistance;
        v[CathodyneStageCircuit::cathodeResistance] = cathodeResistance;
        v[CathodyneStageCircuit::cathodeLoadResistance] = cathodeLoadResistance;
        v[CathodyneStageCircuit::junctionLoadResistance] = junctionLoadResistance;
        v[CathodyneStageCircuit::plateLoadResistance] = plateLoadResistance;
        v[CathodyneStageCircuit::extraGridPlateCapacitance] = extraGridPlateCapacitance;
        return v;
    }
};

// One pentode of the push-pull pair; the loads default to open.
struct PentodeCircuit
{
    double plateSupplyVoltage = 0.0;
    double screenSupplyVoltage = 0.0;
    double gridResistance = 0.0;
    double screenResistance = 0.0;
    double plateResistance = 0.0;
    double cathodeResistance = 0.0;
    double plateLoadResistance = 1e50;
    double cathodeLoadResistance = 1e50;
    double extraGridPlateCapacitance = 0.0;

    std::array<double, PentodeStageCircuit::size> values() const
    {
        std::array<double, PentodeStageCircuit::size> v{};
        v[PentodeStageCircuit::plateSupplyVoltage] = plateSupplyVoltage;
        v[PentodeStageCircuit::screenSupplyVoltage] = screenSupplyVoltage;
        v[PentodeStageCircuit::gridResistance] = gridResistance;
        v[PentodeStageCircuit::screenResistance] = screenResistance;
        v[PentodeStageCircuit::plateResistance] = plateResistance;
        v[PentodeStageCircuit::cathodeResistance] = cathodeResistance;
        v[PentodeStageCircuit::plateLoadResistance] = plateLoadResistance;
        v[PentodeStageCircuit::cathodeLoadResistance] = cathodeLoadResistance;
        v[PentodeStageCircuit::extraGridPlateCapacitance] = extraGridPlateCapacitance;
        return v;
    }
};

// Both sides of the push-pull pair: the first driven by the input, the second through the drive
// factor.
struct PushPullCircuit
{
    PentodeCircuit first, second;

    std::array<double, 2 * PentodeStageCircuit::size> values() const
    {
        std::array<double, 2 * PentodeStageCircuit::size> v{};
        const auto a = first.values(), b = second.values();
        std::copy(a.begin(), a.end(), v.begin());
        std::copy(b.begin(), b.end(), v.begin() + PentodeStageCircuit::size);
        return v;
    }
};

} // namespace Vantor
