#include "plugin/core/ParameterFeed.h"

void ParameterFeed::apply(int index, float value, const Vantor::Program& program)
{
    if (index < 0 || index >= ProcessorParameters::count)
        return;
    // A switch touches no unit before the block start, and what it does there depends on the
    // program as it is now, before the caller stores the value in it.
    if (ParameterApplier::isSwitch(index))
        return applier.applyParameter(index, value, program);
    parked[index].value.store(value);
    parked[index].pending.store(true);
    drainWhileFree(program);
}

void ParameterFeed::runPendingSwitches(const Vantor::Program& program)
{
    if (feeding.test_and_set())
        return;
    applier.runPendingSwitches();
    applyParked(program);
    feeding.clear();
    drainWhileFree(program);
}

bool ParameterFeed::anyParked() const
{
    for (const ParkedValue& slot : parked)
        if (slot.pending.load())
            return true;
    return false;
}

void ParameterFeed::applyParked(const Vantor::Program& program)
{
    for (int index = 0; index < ProcessorParameters::count; ++index)
        if (parked[index].pending.exchange(false))
            applier.applyParameter(index, parked[index].value.load(), program);
}

void ParameterFeed::drainWhileFree(const Vantor::Program& program)
{
    while (anyParked() && !feeding.test_and_set())
    {
        applyParked(program);
        feeding.clear();
    }
}
