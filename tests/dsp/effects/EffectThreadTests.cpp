/*
 * Runs a tuner, a gate, a delay and a reverb in a chain on the main thread while one thread sweeps
 * their parameters and another polls the tuner. Atomic counters keep the audio loop going until
 * both threads have done real work, and a flag then stops them. The outputs must stay finite
 * throughout.
 */
#include "dsp/effects/GuitarTuner.h"
#include "dsp/effects/LongPlateReverb.h"
#include "dsp/effects/NoiseGate.h"
#include "dsp/effects/PingPongDelayEffect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <thread>
#include <vector>

// Parameter changes and tuner readings on other threads while the audio thread processes: the
// shared values must cross whole (under ThreadSanitizer, without data races). "Status" is left
// alone: like every unit's processing state, the owner hands it to the audio thread.
TEST(EffectThreads, AutomatingEveryEffectAndReadingTheTunerWhileAudioRuns)
{
    Vantor::NoiseGate gate("Noise Gate", 44100.0f);
    Vantor::GuitarTuner tuner("Guitar Tuner", 44100.0f);
    Vantor::PingPongDelayEffect<double> delay("Ping Pong Delay", 8, 0.01f, 1000.0f, 44100.0f);
    Vantor::LongPlateReverb reverb("Long Plate Reverb", 44100.0f);
    // Block sizes are set before the threads start and match the 256 samples processed per block.
    gate.setBlockSize(256);
    tuner.setBlockSize(256);
    delay.setBlockSize(256);
    reverb.setBlockSize(256);

    std::atomic<bool> audioDone{ false };
    std::atomic<int> sweeps{ 0 };
    std::thread automation(
        [&]
        {
            float v = 0.0f;
            while (!audioDone.load())
            {
                for (Vantor::ProgrammableComponent* unit :
                     std::initializer_list<Vantor::ProgrammableComponent*>{ &gate, &delay, &reverb })
                    for (int i = 1; i < unit->getNumParameters(); ++i)
                        unit->setParameterValue(i, v);
                tuner.setParameterValue(2, v);
                // Steps of 1/16 are exact in float, so v reaches 1.0 exactly before it returns to
                // 0.
                v = v >= 1.0f ? 0.0f : v + 0.0625f;
                sweeps.fetch_add(1);
            }
        });
    std::atomic<int> readings{ 0 };
    std::thread footer(
        [&]
        {
            while (!audioDone.load())
            {
                Vantor::GuitarTuner::Reading reading;
                tuner.getReading(reading);
                // Only readings with a note index from 0 to 87 count, so the audio loop cannot
                // finish before the tuner has found a note.
                if (reading.noteIndex >= 0 && reading.noteIndex < 88)
                    readings.fetch_add(1);
            }
        });

    std::vector<double> left(256), right(256);
    bool finite = true;
    for (int block = 0; block < 400 || sweeps.load() < 20 || readings.load() < 20; ++block)
    {
        // A step of 0.02 radians per sample is a sine of about 140 Hz at 44.1 kHz. The block
        // offset keeps its phase continuous, which gives the tuner a steady pitch.
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = 0.3 * std::sin(0.02 * static_cast<double>(block * 256 + static_cast<int>(i)));
        // The tempo changes on the audio thread, alternating between 90 and 150 every 50 blocks.
        if (block % 50 == 0)
            delay.setTempo(block % 100 == 0 ? 90.0f : 150.0f);
        tuner.processStereo(left.data(), left.data(), left.data(), right.data(), 256);
        gate.processMono(left.data(), left.data(), 256);
        delay.processMonoToStereo(left.data(), left.data(), right.data(), 256);
        reverb.processStereo(left.data(), right.data(), left.data(), right.data(), 256);
        for (size_t i = 0; i < left.size(); ++i)
            finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
    }
    audioDone.store(true);
    automation.join();
    footer.join();
    EXPECT_TRUE(finite);
}
