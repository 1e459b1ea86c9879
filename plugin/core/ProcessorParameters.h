#pragma once

#include "foundation/String.h"
#include "framework/Program.h"

// The processor's 79 parameters: fixed indices and names shared by the host, the
// programs and bank files, the bindings and the editor.
namespace ProcessorParameters
{

constexpr int count = 79;

// The indices the processor itself reads or applies.
enum Index
{
    inputLevel = 0,
    tunerStatus = 1,
    stompsStatus = 4,
    delayStatus = 5,
    delayBpmSync = 8,
    delayPosition = 11,
    reverbStatus = 12,
    reverbPosition = 16,
    firstAmpParameter = 17,
    ampModel = 20,
    lastAmpParameter = 67,
    cabStatus = 68,
    cabModel = 69,
    routing = 70,
    outputLevel = 71,
    cabMicX = 72,
    cabResonance = 78
};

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
