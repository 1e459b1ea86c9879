#pragma once

#include "dsp/valves/TriodeStageCircuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A solved stage's blocks against its samples, in place and over several blocks, driven into grid current: the
// outputs and the working state (workingState(stage) gives it) agree bit for bit.
template <typename Stage, typename WorkingState>
void expectSolvedBlocksGiveTheSampleBySampleOutput(Stage& samples, Stage& blocks, WorkingState workingState)
{
    int n = 0;
    for (int length : { 1, 300, 0, 7, 1000 })
    {
        std::vector<double> expected, block;
        for (int i = 0; i < length; ++i, ++n)
        {
            const double x = 12.0 * std::sin(n * 0.01);
            expected.push_back(samples.processSampleSolved(x));
            block.push_back(x);
        }
        blocks.processBlockSolved(block.data(), block.data(), length);
        ASSERT_EQ(expected, block) << n;
        const Vantor::TriodeStageState &a = workingState(samples), &b = workingState(blocks);
        ASSERT_EQ(a.cathodeVoltage, b.cathodeVoltage) << n;
        ASSERT_EQ(a.gridVoltage, b.gridVoltage) << n;
        ASSERT_EQ(a.gridCurrent, b.gridCurrent) << n;
        ASSERT_EQ(a.plateCurrent, b.plateCurrent) << n;
    }
}
