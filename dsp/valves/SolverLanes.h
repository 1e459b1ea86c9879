#pragma once

#include "foundation/TwoLanes.h"

#include <cmath>
#include <type_traits>

namespace Vantor
{

// What a solve written once for a value type needs to run either as one solve (double, with bool
// conditions) or as two solves side by side in the two lanes of one register (with lane masks). Each
// lane's arithmetic is then the single solve's, operation for operation.
using SolverLanes = TwoLanes<double>::Type;
using SolverLaneMask = decltype(SolverLanes{} < SolverLanes{});

template <typename Value>
using SolverMask = std::conditional_t<std::is_same_v<Value, double>, bool, SolverLaneMask>;

inline bool anyLane(bool m) noexcept
{
    return m;
}
inline bool anyLane(SolverLaneMask m) noexcept
{
    return (m[0] | m[1]) != 0;
}

inline bool bothLanes(bool a, bool b) noexcept
{
    return a && b;
}
inline SolverLaneMask bothLanes(SolverLaneMask a, SolverLaneMask b) noexcept
{
    return a & b;
}

inline bool notLane(bool m) noexcept
{
    return !m;
}
inline SolverLaneMask notLane(SolverLaneMask m) noexcept
{
    return ~m;
}

inline double selectLanes(bool m, double a, double b) noexcept
{
    return m ? a : b;
}
inline SolverLanes selectLanes(SolverLaneMask m, SolverLanes a, SolverLanes b) noexcept
{
    return m ? a : b;
}

inline bool finiteLanes(double x) noexcept
{
    return std::isfinite(x);
}
// x - x is 0 for every finite x and not a number otherwise.
inline SolverLaneMask finiteLanes(SolverLanes x) noexcept
{
    return (x - x) == 0.0;
}

// |x| <= bound, false for a non-number.
inline bool withinLanes(double x, double bound) noexcept
{
    return std::abs(x) <= bound;
}
inline SolverLaneMask withinLanes(SolverLanes x, double bound) noexcept
{
    return (x <= bound) & (x >= -bound);
}

template <typename Value>
inline SolverMask<Value> allLanes() noexcept
{
    if constexpr (std::is_same_v<Value, double>)
        return true;
    else
        return SolverLanes{} == SolverLanes{};
}

// A value of each object in its lane.
template <typename Value, typename Object, typename Field>
Value gatherLanes(Object* const* objects, Field field) noexcept
{
    if constexpr (std::is_same_v<Value, double>)
        return field(*objects[0]);
    else
        return SolverLanes{ field(*objects[0]), field(*objects[1]) };
}

// Each lane back to its object.
template <typename Object, typename Field>
void scatterLanes(Object* const* objects, double value, Field field) noexcept
{
    field(*objects[0]) = value;
}
template <typename Object, typename Field>
void scatterLanes(Object* const* objects, SolverLanes value, Field field) noexcept
{
    field(*objects[0]) = value[0];
    field(*objects[1]) = value[1];
}

} // namespace Vantor
