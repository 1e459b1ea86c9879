// What the amp slot plays while a host automates its knobs, bit for bit: every slot in turn, at 48 kHz in blocks of
// 32, takes a new value of one of its controls before every block, and one of the next slot's controls now and then
// while that slot is not heard; halfway the next slot is selected, so that it plays with the values it took while
// idle; then one value before every single sample. The hashes are those of the output before the knob handlers and
// the refactorisation were made cheaper: speed work there must not change a bit of what is heard. The first four are
// those since the classic rhythm, lead and clean 1 amps' first triodes take each Newton step's law voltages from its
// currents, which rounds them otherwise (within their reference renders); each render hands over to the next slot
// halfway.

#include "bench/StrummedChords.h"
#include "dsp/amps/AmpSlotTable.h"
#include "dsp/amps/AmplifierModel.h"
#include "dsp/amps/Plexi1987.h"
#include "tests/dsp/amps/OversampledAmpSimulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using A = AmpSimulator;

constexpr float rate = 48000.0f;
constexpr int blockSize = 32;
constexpr int numBlocks = 96;
constexpr int perSampleChanges = 48;

// FNV-1a over the samples' bit patterns.
struct Hash
{
    void add(double x)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int b = 0; b < 8; ++b)
        {
            value ^= (bits >> (8 * b)) & 0xffu;
            value *= 0x100000001b3u;
        }
    }
    std::uint64_t value = 0xcbf29ce484222325u;
};

// A knob's path from one value to the next: steps of every size, the same sequence on every run.
struct Moves
{
    float next()
    {
        state = state * 1103515245u + 12345u;
        return static_cast<float>((state >> 8) % 1001u) / 1000.0f;
    }
    std::uint32_t state = 7;
};

float selectionOf(int slot)
{
    return (static_cast<float>(slot) + 0.5f) / static_cast<float>(A::numAmplifiers);
}

// One of the slot's controls, in turn, to the next value.
void moveAControl(A& amp, int slot, int turn, Moves& moves)
{
    const int size = AmpSlotTable::slots[static_cast<size_t>(slot)].controls.size;
    amp.setParameterValue(AmpSlotTable::firstParameterOf(slot) + turn % size, moves.next());
}

std::uint64_t automatedRender(int slot)
{
    const ProcessorFloatingPointModes modes;
    OversampledAmpSimulator rig(rate, blockSize);
    A& amp = *rig.amp;
    amp.setParameterValue(A::ampModel, selectionOf(slot));
    const int next = (slot + 1) % A::numAmplifiers;
    const std::vector<float> guitar = Vantor::Bench::strumChords(rate, numBlocks * blockSize + perSampleChanges);
    Moves moves;
    Hash hash;
    double out[blockSize];
    int position = 0;
    auto play = [&](int count)
    {
        double in[blockSize];
        for (int i = 0; i < count; ++i)
            in[i] = static_cast<double>(guitar[static_cast<size_t>(position + i)]);
        rig.oversampler.processMono(in, out, count);
        for (int i = 0; i < count; ++i)
            hash.add(out[i]);
        position += count;
    };
    for (int b = 0; b < numBlocks; ++b)
    {
        const int playing = b < numBlocks / 2 ? slot : next;
        if (b == numBlocks / 2)
            amp.setParameterValue(A::ampModel, selectionOf(next));
        moveAControl(amp, playing, b, moves);
        if (b % 4 == 0 && b < numBlocks / 2)
            moveAControl(amp, next, b / 4, moves);
        play(blockSize);
    }
    for (int i = 0; i < perSampleChanges; ++i)
    {
        moveAControl(amp, next, i, moves);
        play(1);
    }
    return hash.value;
}
} // namespace

TEST(AmpSlotAutomation, KnobChangesEveryBlockAndEverySamplePlayWhatTheyPlayedBefore)
{
    const std::uint64_t before[A::numAmplifiers] = { 0x7f7a51cff4120f55u, 0x750a49d797696e5du, 0xb5433cf4d77cf9fau,
                                                     0xe07b638e7a1effeau, 0xcdfd473f7b635d40u, 0xf0ab162469985c3cu };
    for (int slot = 0; slot < A::numAmplifiers; ++slot)
        EXPECT_EQ(automatedRender(slot), before[slot]) << AmpSlotTable::slots[static_cast<size_t>(slot)].name;
}

// A slot that is neither selected nor still heard works none of its knobs out: it stores each value and works the
// newest out when it is selected. A slot fading out after another was selected still works its knobs out at once.
TEST(AmpSlotAutomation, ASlotNotPlayedHoldsItsKnobsUntilItIsSelected)
{
    constexpr int lead = 2;
    AmpSimulator amp(rate);
    amp.setBlockSize(blockSize);
    auto& model = static_cast<Vantor::Plexi1987&>(amp.getAmplifier(lead).getModel());
    const int bass = A::ampControl(lead + 1, AmpSlotControls::ampBass);
    auto workedOut = [&] { return model.getTonestack().getFilter().getParameter(0); };
    std::vector<double> block(static_cast<size_t>(blockSize), 0.0);
    auto playPastTheFade = [&]
    {
        for (int b = 0; b < 40; ++b)
            amp.processMono(block.data(), block.data(), blockSize);
    };
    playPastTheFade();

    amp.setParameterValue(bass, 0.9f);
    amp.setParameterValue(bass, 0.2f);
    EXPECT_EQ(model.getParameterValue(Vantor::Plexi1987::bass), 0.2f);
    EXPECT_EQ(workedOut(), 0.5f);
    amp.setParameterValue(A::ampModel, selectionOf(lead));
    EXPECT_EQ(workedOut(), 0.2f);
    playPastTheFade();

    amp.setParameterValue(A::ampModel, selectionOf(0));
    amp.processMono(block.data(), block.data(), blockSize);
    ASSERT_EQ(amp.getIncomingAmplifier(), 0);
    amp.setParameterValue(bass, 0.6f);
    EXPECT_EQ(workedOut(), 0.6f);
    playPastTheFade();
    ASSERT_EQ(amp.getPlayingAmplifier(), 0);
    amp.setParameterValue(bass, 0.3f);
    EXPECT_EQ(workedOut(), 0.6f);
}
