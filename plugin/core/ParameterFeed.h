#pragma once

#include "framework/Program.h"
#include "plugin/core/ParameterApplier.h"
#include "plugin/core/ProcessorParameters.h"

#include <atomic>

// Lets one thread at a time feed the units, whichever threads the values arrive on: the unit
// hand-overs take a single producer, while host changes come from the host's audio thread and the
// editor's, programs and undo from the message thread.
//
// The switches go straight to the applier, which only holds them for the next block start. Every
// other value is first parked in its parameter's slot. The thread that then wins the gate applies
// every parked value, releases the gate and looks again, so that a value parked while it held the
// gate is not left behind; a thread that loses the gate returns at once, its value in the
// winner's hands. Nobody waits, nothing allocates. Of several values parked for one parameter
// before a drain, the latest is applied.
class ParameterFeed
{
public:
    explicit ParameterFeed(ParameterApplier& applier) : applier(applier) {}

    // Any thread. program is the current program, as ParameterApplier::applyParameter takes it.
    void apply(int index, float value, const Vantor::Program& program);

    // Audio thread, before a block: the pending switches, unless another thread feeds the units at
    // this moment (they stay pending for the next block), then whatever is parked.
    void runPendingSwitches(const Vantor::Program& program);

private:
    struct ParkedValue
    {
        std::atomic<float> value{ 0.0f };
        std::atomic<bool> pending{ false };
    };

    bool anyParked() const;
    void applyParked(const Vantor::Program& program);
    void drainWhileFree(const Vantor::Program& program);

    ParameterApplier& applier;
    // Sequentially consistent throughout: a value parked while the gate is held is seen by the
    // holder's look after it releases the gate.
    std::atomic_flag feeding = ATOMIC_FLAG_INIT;
    ParkedValue parked[ProcessorParameters::count];
};
