#pragma once

namespace Vantor
{

// Field indices of a triode circuit record. Records are plain arrays of doubles that
// the amp models pass and the stages copy; each stage kind reads the fields it needs
// (9 for the base stage, 10 with a bypass capacitor, 12 half bypassed, 14 for the
// loaded solver, two records of 10 back to back for the coupled stages).
struct TriodeStageCircuit
{
    static constexpr int supplyVoltage = 0;
    static constexpr int gridResistance = 1;
    static constexpr int plateResistance = 2;
    static constexpr int cathodeResistance = 3;
    static constexpr int plateLoadResistance = 4;
    static constexpr int cathodeLoadResistance = 5;
    static constexpr int extraGridPlateCapacitance = 6;
    static constexpr int couplingCapacitance = 7;
    static constexpr int cathodeCapacitance = 9;

    // Half-bypassed cathode: the parts of cathodeResistance with and without Ck across them.
    static constexpr int bypassedCathodeResistance = 10;
    static constexpr int unbypassedCathodeResistance = 11;

    // The idle second triode of the loaded per-sample solver.
    static constexpr int idleSupplyVoltage = 10;
    static constexpr int idlePlateResistance = 11;
    static constexpr int idleLoadResistance = 12;
    static constexpr int idleCouplingCapacitance = 13;

    // Offset of the cathode follower's record in a coupled-stage record.
    static constexpr int followerOffset = 10;
};

// Field indices of a cathodyne's 13-value circuit record.
struct CathodyneStageCircuit
{
    static constexpr int supplyVoltage = 0;
    static constexpr int gridResistance = 1;
    static constexpr int gridLeakResistance = 2;
    static constexpr int plateResistance = 3;
    static constexpr int biasResistance = 4;
    static constexpr int cathodeResistance = 5;
    static constexpr int cathodeLoadResistance = 6;
    static constexpr int junctionLoadResistance = 7;
    static constexpr int plateLoadResistance = 8;
    static constexpr int extraGridPlateCapacitance = 9;
};

// One solution of a single-triode stage.
struct TriodeStageState
{
    double gridVoltage = 0.0;
    double cathodeVoltage = 0.0;
    double plateVoltage = 0.0;
    double plateCurrent = 0.0;
    double gridCurrent = 0.0;
};

} // namespace Vantor
