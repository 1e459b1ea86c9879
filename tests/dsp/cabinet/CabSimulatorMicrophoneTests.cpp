#include "dsp/cabinet/CabSimulator.h"
#include "foundation/MathConstants.h"
#include "tests/AllocationCounter.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 128;
constexpr double rate = 44100.0;

// A cabinet unit playing a 220 Hz tone, block after block.
struct Playing
{
    Playing() { cabinet.prepare(static_cast<float>(rate), blockSize); }

    // The next count samples of the output.
    std::vector<double> play(int count)
    {
        std::vector<double> output;
        std::vector<float> block(blockSize);
        for (int done = 0; done < count; done += blockSize, position += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
                block[static_cast<size_t>(i)] =
                    0.5f * static_cast<float>(std::sin(2.0 * Vantor::pi<double> * 220.0 * (position + i) / rate));
            cabinet.processMono(block.data(), block.data(), blockSize);
            output.insert(output.end(), block.begin(), block.end());
        }
        return output;
    }

    CabSimulator cabinet{ static_cast<float>(rate) };
    long position = 0;
};
} // namespace

// A new microphone position, a new cabinet and the other chain each fade in: while they do, no
// sample steps further from the one before than the tone itself does before or after the change.
TEST(CabSimulatorChanges, MovingTheMicrophoneOrSwitchingCabinetsMakesNoClick)
{
    Playing playing;
    CabSimulator& cabinet = playing.cabinet;
    const auto move = [&cabinet](int parameter, float value)
    {
        return [&cabinet, parameter, value]
        {
            cabinet.setParameterValue(parameter, value);
            ASSERT_TRUE(cabinet.hasPendingChanges());
            cabinet.renderPendingChanges();
        };
    };
    const auto choose = [&cabinet](const char* key)
    { return [&cabinet, key] { ASSERT_TRUE(cabinet.setMetadata("InternalCabinet", Vantor::String(key)).wasOk()); }; };
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        { "X to the edge", move(CabSimulator::MicX, 1.0f) },
        { "Y down", move(CabSimulator::MicY, 0.1f) },
        { "Z away", move(CabSimulator::MicZ, 1.0f) },
        { "W turned", move(CabSimulator::MicW, 0.7f) },
        { "a bass cabinet", choose("Cab 8") },
        { "a quiet cabinet", choose("Cab 59") },
        { "a guitar cabinet", choose("Cab 31") },
        { "X back", move(CabSimulator::MicX, 0.3f) },
        { "the user's response", [&cabinet] { cabinet.setParameterValue(CabSimulator::Model, 1.0f); } },
        { "the engine again", [&cabinet] { cabinet.setParameterValue(CabSimulator::Model, 0.0f); } },
    };
    playing.play(44100);
    for (const auto& c : changes)
    {
        const std::vector<double> before = playing.play(4096);
        c.change();
        // Long enough for a response to be heard and faded to (2048 + 8820 samples).
        const std::vector<double> during = playing.play(16384);
        const std::vector<double> after = playing.play(4096);
        const double own = std::max(largestStep(before, 1, before.size()), largestStep(after, 1, after.size()));
        std::vector<double> across = before;
        across.insert(across.end(), during.begin(), during.end());
        EXPECT_LE(largestStep(across, before.size(), across.size()), 1.02 * own) << c.what;
        EXPECT_GT(rms(after, 0, after.size()), 1e-3) << c.what;
    }
}

// The audio thread takes automation of "Cab Mic X" to "Cab Mic W" and plays on while the message
// thread renders each new position and loads cabinets: it allocates nothing.
TEST(CabSimulatorChanges, AutomatedMicrophonePositionsAllocateNothingOnTheAudioThread)
{
    Playing playing;
    CabSimulator& cabinet = playing.cabinet;
    std::atomic<bool> playingOn{ true };
    std::atomic<int> renders{ 0 };
    std::thread messages(
        [&]
        {
            for (int i = 0; playingOn; ++i)
            {
                if (cabinet.renderPendingChanges())
                    ++renders;
                if (i % 50 == 0)
                    cabinet.setMetadata("InternalCabinet", Vantor::String("Cab ") + (1 + i / 50 % 64));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    long allocations = -1;
    bool finite = true;
    std::vector<float> block(blockSize);
    {
        AllocationCounter counter;
        for (int b = 0; b < 3000; ++b)
        {
            const float t = static_cast<float>(b % 300) / 300.0f;
            cabinet.setParameterValue(CabSimulator::MicX + b % 4, b % 8 < 4 ? t : 1.0f - t);
            for (int i = 0; i < blockSize; ++i)
                block[static_cast<size_t>(i)] = 0.3f * static_cast<float>(std::sin(0.05 * (b * blockSize + i)));
            cabinet.processMono(block.data(), block.data(), blockSize);
            for (float y : block)
                finite = finite && std::isfinite(y);
            if (b % 10 == 0)
                std::this_thread::yield();
        }
        allocations = counter.count();
    }
    playingOn = false;
    messages.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(finite);
    EXPECT_GT(renders, 10) << "positions were rendered while audio ran";
}

// A host may prepare the unit on its own thread while the message thread renders positions and
// cabinets: the two take turns, so neither writes the responses the other is building.
TEST(CabSimulatorChanges, PreparingOnAHostThreadWhileTheMessageThreadRendersIsSafe)
{
    CabSimulator cabinet{ static_cast<float>(rate) };
    std::atomic<bool> preparing{ true };
    std::thread messages(
        [&]
        {
            for (int i = 0; preparing; ++i)
            {
                cabinet.setParameterValue(CabSimulator::MicX + i % 4, static_cast<float>(i % 10) / 10.0f);
                cabinet.renderPendingChanges();
                cabinet.setMetadata("InternalCabinet", Vantor::String("Cab ") + (1 + i % 64));
            }
        });
    const float rates[] = { 44100.0f, 48000.0f, 96000.0f };
    for (int i = 0; i < 12; ++i)
    {
        cabinet.prepare(rates[i % 3], 64 << (i % 3));
    }
    preparing = false;
    messages.join();

    std::vector<float> block(blockSize, 0.0f);
    block[0] = 1.0f;
    cabinet.setBlockSize(blockSize);
    cabinet.processMono(block.data(), block.data(), blockSize);
    for (float y : block)
        EXPECT_TRUE(std::isfinite(y));
}

// A value that is not a number counts as 0 wherever it chooses something: the engine for "Cab
// Model", bypass for "Cab Status", the pad's centre line or the near end for the microphone.
TEST(CabSimulatorChanges, ValuesThatAreNotNumbersChooseTheLowEnd)
{
    Playing playing;
    CabSimulator& cabinet = playing.cabinet;
    cabinet.setParameterValue(CabSimulator::Model, 1.0f);
    cabinet.setParameterValue(CabSimulator::Model, NAN);
    EXPECT_FALSE(cabinet.isPlayingImpulseResponse());
    for (int parameter = CabSimulator::MicX; parameter <= CabSimulator::MicW; ++parameter)
        cabinet.setParameterValue(parameter, NAN);
    cabinet.renderPendingChanges();
    const std::vector<double> played = playing.play(16384);
    for (double y : played)
        ASSERT_TRUE(std::isfinite(y));
    EXPECT_GT(rms(played, 8192, played.size()), 1e-3);

    cabinet.setParameterValue(CabSimulator::Status, NAN);
    EXPECT_EQ(cabinet.getProcessingState(), Vantor::AudioProcessor::Bypassed);
}
