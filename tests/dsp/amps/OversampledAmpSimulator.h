#pragma once

#include "dsp/amps/AmpSimulator.h"
#include "dsp/filters/PolyphaseIIROversamplerWrapper.h"

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <vector>

// The amp simulator as the processor runs it: inside the oversampler, built at 44.1 kHz, four
// times oversampled at 44.1 and 48 kHz and twice at 96 kHz.
struct OversampledAmpSimulator
{
    explicit OversampledAmpSimulator(float hostRate, int blockSize = 128)
        : oversampler({ { 0.01, 0.0, 8 }, { 0.025, 0.0, 4 }, { 0.05, 0.0, 2 } }, 44100.0f), block(blockSize)
    {
        amp = new AmpSimulator(44100.0f);
        oversampler.getProcessors().add(amp);
        oversampler.setOversamplingFactor(hostRate > 50000.0f ? 2 : 4);
        oversampler.prepare(hostRate, blockSize);
        oversampler.reset();
    }

    std::vector<double> run(const std::vector<double>& input)
    {
        std::vector<double> output(input.size());
        for (size_t i = 0; i < input.size(); i += static_cast<size_t>(block))
        {
            const int n = static_cast<int>(std::min(static_cast<size_t>(block), input.size() - i));
            oversampler.processMono(input.data() + i, output.data() + i, n);
        }
        return output;
    }

    Vantor::PolyphaseIIROversamplerWrapper<double, 1> oversampler;
    AmpSimulator* amp;
    int block;
};

// Flush-to-zero and denormals-are-zero, as the processor runs every block; the caller's modes come back after.
struct ProcessorFloatingPointModes
{
    ProcessorFloatingPointModes() : saved(_mm_getcsr())
    {
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
        _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    }
    ~ProcessorFloatingPointModes() { _mm_setcsr(saved); }
    unsigned saved;
};
