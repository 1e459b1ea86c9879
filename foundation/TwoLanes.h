#pragma once

namespace Vantor
{

// Two lanes of a sample type in one register: the compiler's vector type, which cannot be spelled on a template
// parameter, so each sample type in use names its own.
template <typename SampleType>
struct TwoLanes;
template <>
struct TwoLanes<double>
{
    using Type = double __attribute__((vector_size(16)));
};

} // namespace Vantor
