#pragma once

#include "dsp/amps/AmpSimulator.h"
#include "dsp/cabinet/CabSimulator.h"
#include "framework/AudioProcessor.h"
#include "framework/ProgrammableComponent.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"

// A unit seen from both sides: its processing states and its parameters.
struct UnitHandle
{
    Vantor::AudioProcessor* processing = nullptr;
    Vantor::ProgrammableComponent* parameters = nullptr;

    template <typename T>
    static UnitHandle of(Vantor::ProgrammableSpecializedAudioProcessor<T>& unit)
    {
        return { &unit, &unit };
    }
};

// The processor's units by role. Delays and reverbs 0 and 1 sit before the amp
// (left and right chain), 2 after the cabinet.
struct ProcessorUnitHandles
{
    static constexpr int numEffectInstances = 3;
    static constexpr int numAmpSimulators = 2;

    UnitHandle tuner;
    UnitHandle noiseGates[2];
    UnitHandle delays[numEffectInstances];
    UnitHandle reverbs[numEffectInstances];
    AmpSimulator* ampSimulators[numAmpSimulators] = {};
    UnitHandle cabinets[2];
    // The same cabinets, for the renders they leave to the message thread.
    CabSimulator* cabinetSimulators[2] = {};
};
