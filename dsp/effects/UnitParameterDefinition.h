#pragma once

#include "framework/ParameterRange.h"
#include "framework/ProgrammableComponent.h"

namespace Vantor
{

// One parameter of a unit's table: name, normalised default and plain range (linear unless a
// curve is given).
struct UnitParameterDefinition
{
    const char* name;
    float defaultValue;
    float min;
    float max;
    int curveType = 0;
    float shape = 0.0f;
};

// Defines the table's parameters on the unit, index i from entry i.
template <int numParameters>
void defineParameters(ProgrammableComponent& unit, const UnitParameterDefinition (&definitions)[numParameters])
{
    for (int i = 0; i < numParameters; ++i)
    {
        ParameterRange range;
        range.min = definitions[i].min;
        range.max = definitions[i].max;
        range.curveType = definitions[i].curveType;
        range.shape = definitions[i].shape;
        unit.defineParameter(i, definitions[i].name, definitions[i].defaultValue, range);
    }
}

} // namespace Vantor
