#pragma once

#include "dsp/resampler/CDSPProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace resamplertest
{

// n samples of uniform noise in -1 ... 1, the same for the same seed.
inline std::vector<double> noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

enum class OutputPlacement
{
    anywhere,
    inGivenBuffer
};

// Feeds the input in pieces of the given lengths, cycling through them, each into a buffer
// of the stage's maximum output length, and collects what comes out.
inline std::vector<double> run(Vantor::r8b::CDSPProcessor& stage, const std::vector<double>& input,
                               const std::vector<int>& pieces, OutputPlacement placement = OutputPlacement::anywhere)
{
    std::vector<double> output;
    std::size_t at = 0;
    for (std::size_t i = 0; at < input.size(); ++i)
    {
        const int n = std::min<int>(pieces[i % pieces.size()], static_cast<int>(input.size() - at));
        std::vector<double> buffer(static_cast<std::size_t>(stage.getMaxOutputLength(n)));
        double* out = buffer.data();
        const int produced = stage.process(input.data() + at, n, out);
        EXPECT_LE(produced, stage.getMaxOutputLength(n));
        if (placement == OutputPlacement::inGivenBuffer)
        {
            EXPECT_EQ(out, buffer.data());
        }
        output.insert(output.end(), out, out + produced);
        at += static_cast<std::size_t>(n);
    }
    return output;
}

} // namespace resamplertest
