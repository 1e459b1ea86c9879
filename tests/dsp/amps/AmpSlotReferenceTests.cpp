// The amp slot's output on the strummed chords of the whole-chain benchmark stays within -100 dB of the committed
// reference renders: the pedal alone and each amp slot in both its modes, at 44.1, 48 and 96 kHz. Speed work may
// reorder the arithmetic and start its solves elsewhere, but must not change what the circuits compute.
//
// The reference (data/amp_slot_references.f32) holds, per case and rate, every eighth sample of the first 8192 as
// little-endian floats after a header of three 32-bit counts (cases, rates, samples). A deliberate change of a
// model's sound renders it anew:
//   VANTOR_TEST_DATA=tests/dsp/amps build/tests/dsp/amps/test_amps --gtest_also_run_disabled_tests
//       --gtest_filter='AmpSlotReference.DISABLED_WriteReferences'

#include "bench/StrummedChords.h"
#include "tests/dsp/amps/OversampledAmpSimulator.h"
#include "tests/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A multiple of keptEvery, so the samples kept at 0, 8, ... 8184 number exactly keptSamples, 1024,
// the block length on which both the file layout and the comparison rely.
constexpr int renderLength = 8192;
constexpr int keptEvery = 8;
constexpr int keptSamples = renderLength / keptEvery;
constexpr float rates[] = { 44100.0f, 48000.0f, 96000.0f };
// Kept in step with rates by hand: the comparison counts up to this number while the writer walks
// the array itself, so a mismatch would shift every later block.
constexpr int numRates = 3;

// Aims at the middle of the slot's share of the 0 to 1 range, where rounding cannot tip the choice
// into a neighbour: with six amplifiers, slot 1 gives 1.5 / 6 = 0.25.
float slotSelection(int slot)
{
    return (static_cast<float>(slot) + 0.5f) / static_cast<float>(AmpSimulator::numAmplifiers);
}

struct ReferenceCase
{
    const char* name;
    // Parameter index and value, applied in this order. The list does not own its elements; they
    // live as long as the static table below, so a case is passed by reference rather than built
    // on the fly.
    std::initializer_list<std::pair<int, float>> parameters;
};

constexpr int pedalDrive = AmpSimulator::firstOverdriveParameter;
using A = AmpSimulator;

// Each case starts from the simulator's defaults: pedal off, amp on, "Amp Model" slot 0.
const ReferenceCase cases[] = {
    { "pedal alone", { { A::odStatus, 1.0f }, { pedalDrive, 0.7f }, { A::ampStatus, 0.0f } } },
    { "classic rhythm, low gain",
      { { A::ampModel, slotSelection(1) }, { A::ampControl(2, AmpSlotControls::ampGain), 0.8f } } },
    { "classic rhythm, high gain",
      { { A::ampModel, slotSelection(1) },
        { A::ampControl(2, AmpSlotControls::ampMode), 1.0f },
        { A::ampControl(2, AmpSlotControls::ampGain), 0.8f } } },
    { "pedal into classic rhythm, high gain",
      { { A::odStatus, 1.0f },
        { pedalDrive, 0.7f },
        { A::ampModel, slotSelection(1) },
        { A::ampControl(2, AmpSlotControls::ampMode), 1.0f },
        { A::ampControl(2, AmpSlotControls::ampGain), 0.8f } } },
    { "lead, normal", { { A::ampModel, slotSelection(2) }, { A::ampControl(3, AmpSlotControls::ampGain), 0.8f } } },
    { "lead, bright",
      { { A::ampModel, slotSelection(2) },
        { A::ampControl(3, AmpSlotControls::ampMode), 1.0f },
        { A::ampControl(3, AmpSlotControls::ampGain), 0.8f } } },
    { "clean 1, normal", { { A::ampModel, slotSelection(3) }, { A::ampControl(4, AmpSlotControls::ampGain), 0.8f } } },
    { "clean 1, bright",
      { { A::ampModel, slotSelection(3) },
        { A::ampControl(4, AmpSlotControls::ampMode), 1.0f },
        { A::ampControl(4, AmpSlotControls::ampGain), 1.0f },
        { A::ampControl(4, AmpSlotControls::ampVolume), 0.8f } } },
    { "clean 2, normal", { { A::ampModel, slotSelection(4) }, { A::ampControl(5, AmpSlotControls::ampGain), 0.8f } } },
    { "clean 2, bright",
      { { A::ampModel, slotSelection(4) },
        { A::ampControl(5, AmpSlotControls::ampMode), 1.0f },
        { A::ampControl(5, AmpSlotControls::ampGain), 1.0f },
        { A::ampControl(5, AmpSlotControls::ampVolume), 0.8f } } },
    { "bass", { { A::ampModel, slotSelection(5) }, { A::amp6Gain, 0.8f } } },
    { "bass, mode 1", { { A::ampModel, slotSelection(5) }, { A::amp6Mode, 1.0f }, { A::amp6Gain, 0.8f } } },
    { "modern rhythm", { { A::ampModel, slotSelection(0) }, { A::ampControl(1, AmpSlotControls::ampGain), 0.8f } } },
    { "modern rhythm, shape",
      { { A::ampModel, slotSelection(0) },
        { A::ampControl(1, AmpSlotControls::ampMode), 1.0f },
        { A::ampControl(1, AmpSlotControls::ampGain), 0.8f } } },
};
// A case's position in the table is its position in the reference file. The header check notices a
// changed count, but not cases swapped or edited, which need the references written again.
constexpr int numCases = static_cast<int>(sizeof(cases) / sizeof(cases[0]));

// The case's parameters, a second of silence so that every glide and crossfade they start is over, a reset, then the
// strummed chords.
std::vector<double> render(const ReferenceCase& c, float rate)
{
    // Constructed before the rig and destroyed after it, so its scope covers the settling run as
    // well as the chords.
    const ProcessorFloatingPointModes modes;
    OversampledAmpSimulator rig(rate);
    for (const auto& [index, value] : c.parameters)
        rig.amp->setParameterValue(index, value);
    // The output of this run is dropped. Each call builds its own rig, so nothing carries over
    // from one case or rate to the next.
    rig.run(std::vector<double>(static_cast<size_t>(rate), 0.0));
    rig.oversampler.reset();

    // The length is in samples, not time: 8192 last about 186 ms at 44.1 kHz but 85 ms at 96 kHz.
    const std::vector<float> guitar = Vantor::Bench::strumChords(rate, renderLength);
    return rig.run(std::vector<double>(guitar.begin(), guitar.end()));
}

// Thins the output without filtering and narrows it to float. Writer and comparison both go
// through here, so both sides carry the same rounding.
std::vector<float> kept(const std::vector<double>& output)
{
    std::vector<float> samples;
    for (size_t i = 0; i < output.size(); i += keptEvery)
        samples.push_back(static_cast<float>(output[i]));
    return samples;
}

std::string referencePath()
{
    const char* folder = std::getenv("VANTOR_TEST_DATA");
    return std::string(folder != nullptr ? folder : ".") + "/data/amp_slot_references.f32";
}

// Returns an empty vector on any failure: a file that will not open, a header of another layout,
// or too few samples. The bytes are read in the machine's own order, which must therefore be
// little-endian.
std::vector<float> readReferences()
{
    std::ifstream file(referencePath(), std::ios::binary);
    std::int32_t header[3] = {};
    file.read(reinterpret_cast<char*>(header), sizeof(header));
    if (!file || header[0] != numCases || header[1] != numRates || header[2] != keptSamples)
        return {};
    std::vector<float> samples(static_cast<size_t>(numCases) * numRates * keptSamples);
    file.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return file ? samples : std::vector<float>{};
}
} // namespace

TEST(AmpSlotReference, PedalAndEveryBuiltSlotStayWithinMinus100DecibelsOfTheReference)
{
    const std::vector<float> references = readReferences();
    // Stops the test here, since the loops below would index into an empty vector.
    ASSERT_FALSE(references.empty()) << "no reference renders of this layout at " << referencePath()
                                     << " (VANTOR_TEST_DATA names the test's source folder)";
    for (int c = 0; c < numCases; ++c)
        for (int r = 0; r < numRates; ++r)
        {
            const std::vector<float> now = kept(render(cases[c], rates[r]));
            // Blocks run case by case, and by rate within a case, as the writer's loops lay them
            // down: case 2 at rate 1 starts at (2 * 3 + 1) * 1024 = 7168.
            const float* reference =
                references.data() + (static_cast<size_t>(c) * numRates + static_cast<size_t>(r)) * keptSamples;
            double signal = 0.0, difference = 0.0;
            for (int i = 0; i < keptSamples; ++i)
            {
                signal += static_cast<double>(reference[i]) * static_cast<double>(reference[i]);
                const double d = static_cast<double>(now[static_cast<size_t>(i)]) - static_cast<double>(reference[i]);
                difference += d * d;
            }
            // The error's RMS relative to the reference's, so loud and quiet cases meet the same
            // limit; -100 dB is a ratio of 1e-5.
            const double level = decibels(std::sqrt(difference / signal));
            std::printf("%-40s %6.0f Hz  difference %7.1f dB\n", cases[c].name, static_cast<double>(rates[r]), level);
            // Guards the division above against a silent reference. A render that has fallen
            // silent is caught by the next check instead, as its difference equals the signal, 0
            // dB.
            EXPECT_GT(std::sqrt(signal / keptSamples), 1e-3) << cases[c].name << " at " << rates[r] << " Hz is silent";
            EXPECT_LE(level, -100.0) << cases[c].name << " at " << rates[r] << " Hz";
        }
}

TEST(AmpSlotReference, DISABLED_WriteReferences)
{
    // Opening truncates the existing references, and the data folder must already exist because
    // the stream does not create it.
    std::ofstream file(referencePath(), std::ios::binary);
    const std::int32_t header[3] = { numCases, numRates, keptSamples };
    file.write(reinterpret_cast<const char*>(header), sizeof(header));
    for (const auto& c : cases)
        for (const float rate : rates)
        {
            const std::vector<float> samples = kept(render(c, rate));
            file.write(reinterpret_cast<const char*>(samples.data()),
                       static_cast<std::streamsize>(samples.size() * sizeof(float)));
        }
    // Stream errors stick, so this one check also reports a failed open or an earlier failed
    // write.
    ASSERT_TRUE(file.good()) << referencePath();
}
