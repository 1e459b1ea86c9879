#pragma once

#include "dsp/amps/AmpSimulator.h"
#include "foundation/String.h"
#include "framework/Program.h"

// The processor's 79 parameters: fixed indices and names shared by the host, the
// programs and bank files, the bindings and the editor.
namespace ProcessorParameters
{

constexpr int count = 79;

// Every parameter's index, named after its name; "AmpN <control>" of amps 1 to 5 is ampControl(N, control).
// The amp block is the amp simulator's list, in its order.
enum Index
{
    inputLevel = 0,
    tunerStatus = 1,
    noiseGateStatus = 2,
    noiseGateThreshold = 3,
    stompsStatus = 4,
    delayStatus = 5,
    delayTime = 6,
    delayTempo = 7,
    delayBpmSync = 8,
    delayFeedback = 9,
    delayMix = 10,
    delayPosition = 11,
    reverbStatus = 12,
    reverbWetLevel = 13,
    reverbPreDelay = 14,
    reverbTime = 15,
    reverbPosition = 16,
    firstAmpParameter = 17, // the amp slot's 51, "OD Status" to "Amp6 Volume"
    odStatus = firstAmpParameter + AmpSimulator::odStatus,
    odModel = firstAmpParameter + AmpSimulator::odModel,
    ampStatus = firstAmpParameter + AmpSimulator::ampStatus,
    ampModel = firstAmpParameter + AmpSimulator::ampModel,
    od1Drive = firstAmpParameter + AmpSimulator::firstOverdriveParameter,
    od1Tone,
    od1Level,
    firstAmpControl = firstAmpParameter + AmpSimulator::firstAmpParameter,
    amp6Mode = firstAmpParameter + AmpSimulator::amp6Mode,
    amp6Gain,
    amp6UltraLow,
    amp6UltraHigh,
    amp6Bass,
    amp6Mids,
    amp6Midrange,
    amp6Treble,
    amp6Volume,
    lastAmpParameter = firstAmpParameter + AmpSimulator::numParameters - 1,
    cabStatus = 68,
    cabModel = 69,
    routing = 70,
    outputLevel = 71,
    cabMicX = 72,
    cabMicY = 73,
    cabMicZ = 74,
    cabMicW = 75,
    cabHpf = 76,
    cabLpf = 77,
    cabResonance = 78
};
static_assert(lastAmpParameter + 1 == cabStatus && amp6Volume == lastAmpParameter, "the host's list is fixed");

// The seven controls of each of amps 1 to 5, in index order.
using namespace AmpSlotControls::GuitarControls;

// The index of "AmpN <control>" for amp 1 to 5.
constexpr int ampControl(int amp, AmpControl control)
{
    return firstAmpParameter + AmpSimulator::ampControl(amp, control);
}

const char* getName(int index);
float getDefaultValue(int index);

// The program every bank is built from: "Default" with the 79 parameters at their
// defaults (range 0 to 1, linear) and the three metadata entries.
Vantor::Program createPrototypeProgram();

} // namespace ProcessorParameters

// The program metadata keys shared by the processor, the cabinet units and the editor.
namespace ProcessorMetadataKeys
{
const Vantor::String& internalCabinet();
const Vantor::String& irPath();
const Vantor::String& ampCabinetLocked();
} // namespace ProcessorMetadataKeys
