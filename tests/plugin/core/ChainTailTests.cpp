#include "foundation/JSON.h"
#include "framework/ProgramBank.h"
#include "dsp/cabinet/ImpulseResponseFile.h"
#include "plugin/core/ChainTail.h"
#include "plugin/core/FactoryBankTexts.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"
#include "plugin/core/ParameterApplier.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProgramMigration.h"
#include "tests/WaveFileBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <pmmintrin.h>
#include <random>
#include <string>
#include <vector>

using namespace ProcessorParameters;
using Vantor::ImpulseResponseFile::maximumFrames;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// -90 dBFS: the output stays under it once the tail is over.
const float silenceLevel = std::pow(10.0f, -90.0f / 20.0f);

// The program the processor starts with: the current one of the artist's bank, migrated.
Vantor::Program startingProgram()
{
    const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
    const PluginProperties& properties = PluginProperties::getInstance();
    Vantor::ProgramBank bank("Default", prototype, properties);
    Vantor::Variant json(Vantor::Variant::Type::Object);
    EXPECT_TRUE(Vantor::JSON::parse(Vantor::String(artistBankText), json).wasOk());
    EXPECT_TRUE(bank.fromVariant(json, nullptr).wasOk());
    ImpulseResponseCabinetMap builtInCabinets(16, 0.75f);
    fillImpulseResponseCabinetMap(builtInCabinets);
    upgradeBank(bank, builtInCabinets, properties.getVersionNumber());
    return *bank.getCurrentProgram();
}

// The whole chain playing a program at 48 kHz and 120 BPM, as the processor plays it, denormals
// flushed.
struct Chain
{
    explicit Chain(const Vantor::Program& played) : program(played)
    {
        for (const auto& entry : program.getMetadataMap())
            if (entry.key != ProcessorMetadataKeys::ampCabinetLocked())
                applier.applyMetadataToUnits(entry.key, entry.value.value);
        for (int i = 0; i < count; ++i)
        {
            applier.applyParameter(i, program.getParameterValue(i), program);
            values[static_cast<size_t>(i)] = program.getParameterValue(i);
        }
        block.prepare(rate, blockSize);
        applier.runDeferredWork();
        controls.inputGain = applier.getInputGain();
        controls.outputGain = applier.getOutputGain();
        controls.routing = program.getParameterValue(routing);
        controls.hostTempo = 120.0;
    }

    // Seconds of full-scale white noise, then silence: how long after the noise the output last
    // reached -90 dBFS, looking up to `within` seconds.
    double measuredTail(double noiseSeconds, double within)
    {
        const unsigned int flushing = _mm_getcsr();
        _mm_setcsr(flushing | 0x8040);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const long noiseEnd = std::lround(noiseSeconds * rate);
        const long end = noiseEnd + std::lround(within * rate);
        std::vector<float> left(blockSize), right(blockSize);
        long lastLoud = noiseEnd;
        for (long start = 0; start < end; start += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
                left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                    start + i < noiseEnd ? noise(random) : 0.0f;
            applier.runPendingSwitches();
            block.process(left.data(), right.data(), 2, blockSize, controls);
            for (int i = 0; i < blockSize; ++i)
                if (std::fabs(left[static_cast<size_t>(i)]) >= silenceLevel ||
                    std::fabs(right[static_cast<size_t>(i)]) >= silenceLevel)
                    lastLoud = start + i;
        }
        _mm_setcsr(flushing);
        return static_cast<double>(lastLoud - noiseEnd) / rate;
    }

    double reportedTail() const { return ChainTail::seconds(values, 120.0, units); }

    Vantor::Program program;
    ProcessorUnits units;
    ParameterApplier applier{ units.getHandles() };
    ProcessingBlock block{ ProcessingBlockUnits::of(units) };
    ProcessingBlock::Controls controls;
    std::array<float, count> values{};
};
// The loudest the chain takes: amp off (it limits), highest input and output levels.
Vantor::Program loudest(Vantor::Program program)
{
    program.setParameterValue(stompsStatus, 1.0f);
    program.setParameterValue(delayStatus, 0.0f);
    program.setParameterValue(reverbStatus, 0.0f);
    program.setParameterValue(ampStatus, 0.0f);
    program.setParameterValue(inputLevel, 1.0f);
    program.setParameterValue(outputLevel, 1.0f);
    return program;
}

Vantor::Program withDelay(Vantor::Program program, float time, float feedback, bool synchronised = false)
{
    program.setParameterValue(delayStatus, 1.0f);
    program.setParameterValue(delayTime, time);
    program.setParameterValue(delayFeedback, feedback);
    program.setParameterValue(delayMix, 1.0f);
    program.setParameterValue(delayBpmSync, synchronised ? 1.0f : 0.0f);
    // A quarter note, 500 ms at 120 BPM.
    program.setParameterValue(delayTempo, 10.5f / 21.0f);
    return program;
}

Vantor::Program withPlate(Vantor::Program program, float time, float preDelay)
{
    program.setParameterValue(reverbStatus, 1.0f);
    program.setParameterValue(reverbTime, time);
    program.setParameterValue(reverbPreDelay, preDelay);
    program.setParameterValue(reverbWetLevel, 1.0f);
    return program;
}

// Two seconds of full-scale noise (the plate's build-up all but complete), then its output stays under
// -90 dBFS once the reported tail is over; the report is no more than three times what is heard
// and a second, so that hosts do not run the plug-in for nothing.
void expectCovered(const Vantor::Program& program, const char* what)
{
    Chain chain(program);
    const double reported = chain.reportedTail();
    const double measured = chain.measuredTail(2.0, reported + 0.5);
    EXPECT_LE(measured, reported) << what;
    EXPECT_LE(reported, 3.0 * measured + 1.0) << what;
}
} // namespace

// The program the processor starts with, and the amp and cabinet at their longest: a file's
// response as long as one may be.
TEST(ChainTail, CoversTheAmpAndTheCabinet)
{
    expectCovered(startingProgram(), "the starting program");

    WaveFileBytes wave;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int i = 0; i < maximumFrames; ++i)
        wave.samples.push_back(noise(random));
    const std::string path = std::string(std::getenv("HOME")) + "/longest.wav";
    wave.write(path);
    Vantor::Program file = loudest(startingProgram());
    file.setParameterValue(ampStatus, 1.0f);
    file.setParameterValue(cabModel, 1.0f);
    file.setMetadata(ProcessorMetadataKeys::irPath(), Vantor::String(path.c_str()));
    file.setMetadata(ProcessorMetadataKeys::ampCabinetLocked(), false);
    expectCovered(file, "the longest file through an amp");
}

TEST(ChainTail, CoversThePlateAtItsShortestAndLongest)
{
    expectCovered(withPlate(loudest(startingProgram()), 0.0f, 0.0f), "the shortest plate");
    expectCovered(withPlate(loudest(startingProgram()), 1.0f, 1.0f), "the longest plate after its longest pre-delay");
}

TEST(ChainTail, CoversTheLongestDelay)
{
    expectCovered(withDelay(loudest(startingProgram()), 1.0f, 0.5f), "2 s, half fed back");
}

TEST(ChainTail, CoversTheDelayAndThePlateTogether)
{
    expectCovered(withPlate(withDelay(loudest(startingProgram()), 0.0f, 0.3f, true), 1.0f, 0.0f),
                  "a quarter note at 120 BPM, then the longest plate");
}

TEST(ChainTail, ReportsWhatTheSwitchesAndSettingsLeave)
{
    ProcessorUnits units;
    const auto tail = [&units](const Vantor::Program& program, double tempo = 120.0)
    {
        std::array<float, count> values{};
        for (int i = 0; i < count; ++i)
            values[static_cast<size_t>(i)] = program.getParameterValue(i);
        return ChainTail::seconds(values, tempo, units);
    };
    const Vantor::Program quiet = loudest(startingProgram());
    const Vantor::Program echoes = withDelay(quiet, 0.5f, 0.5f);
    EXPECT_EQ(tail(quiet), ChainTail::ampAndCabinetSeconds);
    EXPECT_GT(tail(echoes), tail(quiet));

    Vantor::Program off = withPlate(echoes, 1.0f, 1.0f);
    off.setParameterValue(stompsStatus, 0.0f);
    EXPECT_EQ(tail(off), ChainTail::ampAndCabinetSeconds) << "the pedal board off";
    Vantor::Program dry = echoes;
    dry.setParameterValue(delayMix, 0.0f);
    EXPECT_EQ(tail(dry), ChainTail::ampAndCabinetSeconds) << "no echo heard";
    EXPECT_TRUE(std::isinf(tail(withDelay(quiet, 0.5f, 1.0f)))) << "echoes fed back whole never end";
    EXPECT_EQ(tail(withDelay(quiet, 0.5f, 0.5f, true), 60.0),
              2.0 * tail(withDelay(quiet, 0.5f, 0.5f, true), 120.0) - ChainTail::ampAndCabinetSeconds)
        << "a note value lasts twice as long at half the tempo";
}
