#include "dsp/amps/AmpSimulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Every parameter and the pedal switch automated from one thread while another processes: the
// hand-overs must keep the audio finite (and, under ThreadSanitizer, free of data races).
TEST(AmpSimulatorThreads, AutomatingEveryParameterWhileAudioRuns)
{
    AmpSimulator amp(44100.0f);
    amp.setSampleRate(176400.0f);
    amp.setParameterValue(AmpSimulator::ampModel, 0.2f);
    amp.reset();

    std::atomic<bool> audioDone{ false };
    std::atomic<int> sweeps{ 0 };
    std::thread automation(
        [&]
        {
            // The slots with circuits, in turn: the modern and the classic rhythm amp, the lead amp, the two
            // clean amps and the bass amp.
            const float builtSlots[] = { 0.05f, 0.2f, 0.4f, 0.55f, 0.7f, 0.9f };
            float v = 0.0f;
            bool pedal = false;
            int sweep = 0;
            while (!audioDone.load())
            {
                for (int i = 0; i < AmpSimulator::numParameters; ++i)
                {
                    // Keep a built amp selected most of the time, so that its handlers run against its
                    // processing.
                    const float slot = builtSlots[(sweep / 17) % 6];
                    const float value = i == AmpSimulator::ampModel ? (v < 0.8f ? slot : v) : v;
                    amp.setParameterValue(i, value);
                }
                amp.setOverdrivesActive(pedal = !pedal);
                v = v >= 1.0f ? 0.0f : v + 0.0625f;
                sweeps.fetch_add(1);
                ++sweep;
            }
        });

    std::vector<double> input(256), output(256);
    bool finite = true;
    for (int block = 0; block < 300 || sweeps.load() < 100; ++block)
    {
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.3 * std::sin(0.02 * static_cast<double>(block * 256 + static_cast<int>(i)));
        amp.processMono(input.data(), output.data(), static_cast<int>(input.size()));
        for (const double y : output)
            finite = finite && std::isfinite(y);
    }
    audioDone.store(true);
    automation.join();
    EXPECT_TRUE(finite);
    EXPECT_GE(sweeps.load(), 100);
}
