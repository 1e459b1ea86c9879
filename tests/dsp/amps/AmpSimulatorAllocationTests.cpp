// Counts heap allocations made on the calling thread while processing, to show that the amp slot's
// audio side (switches, selections, glides, refactorised tone stacks, the valve chain) never allocates.

#include "dsp/amps/AmpSimulator.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
int* volatile sink = nullptr;

constexpr int modern(AmpSimulator::AmpControl control)
{
    return AmpSimulator::ampControl(1, control);
}
} // namespace

TEST(AmpSimulatorAllocation, ProcessingAllocatesNothingWhateverTheParametersDo)
{
    {
        AllocationCounter counter;
        sink = new int(3);
        delete sink;
        ASSERT_EQ(counter.count(), 1); // the counter sees allocations
    }

    AmpSimulator amp(44100.0f);
    amp.prepare(192000.0f, 512);
    amp.reset();

    // Parameter-thread changes between blocks: pedal, slot selection and switches, every knob of the
    // classic rhythm amp in both modes, and the pedal's knobs; then every knob of the lead amp on both
    // inputs and of the two clean amps, the first one's bright switch and the second one's inputs
    // included; then every knob and switch of the bass amp, each switch through its positions; then the
    // modern rhythm amp's.
    const struct
    {
        int index;
        float value;
    } changes[] = {
        { 3, 0.2f },
        { 0, 1.0f },
        { 14, 1.0f },
        { 15, 0.9f },
        { 16, 0.1f },
        { 17, 0.8f },
        { 18, 0.3f },
        { 19, 1.0f },
        { 20, 0.2f },
        { 4, 0.7f },
        { 5, 0.1f },
        { 6, 0.9f },
        { 14, 0.0f },
        { 15, 0.2f },
        { 2, 0.0f },
        { 2, 1.0f },
        { 3, 0.9f },
        { 3, 0.2f },
        { 0, 0.0f },
        { 16, 0.9f },
        { 20, 1.0f },
        { 3, 0.55f },
        { 28, 1.0f },
        { 29, 0.9f },
        { 30, 0.1f },
        { 31, 0.8f },
        { 32, 0.3f },
        { 33, 1.0f },
        { 34, 0.2f },
        { 28, 0.0f },
        { 29, 0.1f },
        { 3, 0.7f },
        { 35, 1.0f },
        { 36, 0.9f },
        { 37, 0.1f },
        { 38, 0.8f },
        { 39, 0.3f },
        { 40, 1.0f },
        { 41, 0.2f },
        { 35, 0.0f },
        { 36, 0.2f },
        { 3, 0.9f },
        { 42, 1.0f },
        { 43, 0.9f },
        { 44, 0.5f },
        { 45, 1.0f },
        { 46, 0.1f },
        { 47, 0.8f },
        { 48, 0.0f },
        { 49, 0.3f },
        { 50, 1.0f },
        { 44, 1.0f },
        { 42, 0.0f },
        { 48, 1.0f },
        { 45, 0.0f },
        { 3, 0.4f },
        { 21, 1.0f },
        { 22, 0.9f },
        { 23, 0.1f },
        { 24, 0.8f },
        { 25, 0.3f },
        { 26, 1.0f },
        { 27, 0.2f },
        { 21, 0.0f },
        { 22, 0.2f },
        { 27, 0.9f },
        { 26, 0.0f },
        // The modern rhythm amp: its lead channel's knobs and shape switch.
        { AmpSimulator::ampModel, 0.05f },
        { modern(AmpSlotControls::ampMode), 1.0f },
        { modern(AmpSlotControls::ampGain), 1.0f },
        { modern(AmpSlotControls::ampBass), 0.1f },
        { modern(AmpSlotControls::ampMids), 0.9f },
        { modern(AmpSlotControls::ampTreble), 0.2f },
        { modern(AmpSlotControls::ampPresence), 1.0f },
        { modern(AmpSlotControls::ampVolume), 0.3f },
        { modern(AmpSlotControls::ampMode), 0.0f },
        { modern(AmpSlotControls::ampGain), 0.2f },
    };
    std::vector<double> input(512), output(512);
    long total = 0;
    int block = 0;
    for (const auto& change : changes)
    {
        amp.setParameterValue(change.index, change.value);
        amp.setOverdrivesActive(block % 3 != 2);
        for (int repeat = 0; repeat < 4; ++repeat, ++block)
        {
            for (size_t i = 0; i < input.size(); ++i)
                input[i] = 0.4 * std::sin(0.01 * static_cast<double>(block * 512 + static_cast<int>(i)));
            AllocationCounter counter;
            amp.processMono(input.data(), output.data(), static_cast<int>(input.size()));
            total += counter.count();
        }
    }
    EXPECT_EQ(total, 0);
}
