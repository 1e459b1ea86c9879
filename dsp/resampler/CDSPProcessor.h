#pragma once

#include <cstddef>
#include <cstdlib>

namespace Vantor::r8b
{

// Every object of the converter lives on the C heap. A failed allocation aborts rather than
// throws, as the aligned buffers do.
class CStdClassAllocator
{
public:
    static void* operator new(std::size_t size)
    {
        if (void* p = std::malloc(size))
            return p;
        std::abort();
    }
    static void operator delete(void* p) noexcept { std::free(p); }
};

// 0 selects the linear-phase low-pass design; every other value the minimum-phase one.
enum PhaseResponse
{
    linearPhase = 0,
    minimumPhase = 1
};

// One stage of the sample-rate converter.
class CDSPProcessor
{
public:
    virtual ~CDSPProcessor() = default;

    // Integer delay in output samples; the stages drop theirs themselves.
    virtual int getLatency() const = 0;
    // The remaining part of a sample of delay, in output samples of the stage.
    virtual double getFractionalLatency() const = 0;
    // The most samples one process call returns for at most maxInputLength input samples.
    virtual int getMaxOutputLength(int maxInputLength) const = 0;
    // Back to the state just after construction.
    virtual void clear() = 0;
    // Consumes length samples and returns how many it produced. On entry output designates
    // a buffer the stage may write into, on return the first produced sample.
    virtual int process(const double* input, int length, double*& output) = 0;
};

} // namespace Vantor::r8b
