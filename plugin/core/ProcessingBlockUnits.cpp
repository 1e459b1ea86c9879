#include "plugin/core/ProcessingBlockUnits.h"

#include "plugin/core/ProcessorUnits.h"

ProcessingBlockUnits ProcessingBlockUnits::of(ProcessorUnits& units)
{
    ProcessingBlockUnits chain;
    chain.tuner = &units.tuner;
    chain.noiseGates[0] = &units.noiseGateLeft;
    chain.noiseGates[1] = &units.noiseGateRight;
    for (int i = 0; i < 3; ++i)
    {
        chain.delays[i] = &units.delays[i];
        chain.reverbs[i] = &units.reverbs[i];
    }
    chain.oversampler = &units.oversampler;
    chain.cabinets[0] = &units.cabinetLeft;
    chain.cabinets[1] = &units.cabinetRight;
    chain.inputMeters[0] = &units.inputMeterLeft;
    chain.inputMeters[1] = &units.inputMeterRight;
    chain.outputMeters[0] = &units.outputMeterLeft;
    chain.outputMeters[1] = &units.outputMeterRight;
    return chain;
}
