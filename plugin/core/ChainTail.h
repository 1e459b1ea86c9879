#pragma once

#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"

#include <array>

// How long the chain's output goes on after its input stops, which hosts are told: they stop calling
// a plug-in, and some exports end, once its input has been silent that long. The amp's and cabinet's
// own ring, then, in series as they are in the chain, what the delay and the plate reverb add while
// they are switched on: the delay's echoes until they fall under echoFloor of what entered them
// (never, while it feeds back all it hears: infinity), and the reverb's pre-delay and decay at its
// "Time". Each figure keeps the output of full-scale noise under -90 dBFS afterwards at the highest
// input, output and wet levels (ChainTailTests measures them).
namespace ChainTail
{
// A file's response at its longest, through an amp: 0.55 s measured.
constexpr double ampAndCabinetSeconds = 1.0;
// The plate at the longest "Time" (17.7 s measured); every line of its network, and so its decay,
// scales with the time (1.75 s measured at the shortest, a tenth).
constexpr double plateSecondsAtLongestTime = 20.0;
// A millionth (-120 dB).
constexpr double echoFloor = 1e-6;

// values: the processor's parameters; delayTempo the tempo the delays run at, for "Delay BPM Sync".
// The units give the ranges the parameters reach (fixed after construction, so any thread may ask).
double seconds(const std::array<float, ProcessorParameters::count>& values, double delayTempo,
               const ProcessorUnits& units);
} // namespace ChainTail
