/*
 * Turns the factory bank texts into program banks and plays a phrase through a single program
 * offline. Loading parses each text against one shared prototype, then upgrades the resulting bank
 * before it is handed out. Rendering builds new units on each call, applies the program to them,
 * prepares the block and runs the deferred work, in that order, before any audio passes. Silence
 * and phrase then go through the same chain, so the phrase meets the state the silence left
 * behind.
 */
#include "tools/factorybanks/FactoryPrograms.h"

#include "dsp/amps/AmplifierModel.h"
#include "foundation/JSON.h"
#include "plugin/core/FactoryBankTexts.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"
#include "plugin/core/ParameterApplier.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProcessingBlock.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProcessorUnits.h"
#include "plugin/core/ProgramMigration.h"

#include <algorithm>
#include <pmmintrin.h>
#include <stdexcept>

namespace
{

constexpr int blockSize = 256;
// Silence first, so that the fades and glides that applying a program starts are over before the phrase.
constexpr double leadInSeconds = 0.5;

Vantor::ProgramBank readBank(const char* text, const Vantor::Program& prototype,
                             const ImpulseResponseCabinetMap& builtInCabinets)
{
    const PluginProperties& properties = PluginProperties::getInstance();
    Vantor::ProgramBank bank("Default", prototype, properties);
    Vantor::Variant json(Vantor::Variant::Type::Object);
    // A failed parse short-circuits, so the bank is never filled from a half-read value. Either
    // failure throws, and load then returns no banks at all.
    if (Vantor::JSON::parse(Vantor::String(text), json).failed() || bank.fromVariant(json, nullptr).failed())
        throw std::runtime_error("a factory bank text does not read as a bank");
    upgradeBank(bank, builtInCabinets, properties.getVersionNumber());
    return bank;
}

// What the processor does around every block.
struct DenormalsFlushed
{
    // 0x8040 sets flush-to-zero (0x8000) and denormals-are-zero (0x0040) in the SSE control
    // register; the OR keeps the caller's rounding mode and exception masks.
    DenormalsFlushed() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
    ~DenormalsFlushed() { _mm_setcsr(saved); }
    unsigned int saved;
};

} // namespace

namespace FactoryPrograms
{

std::vector<Vantor::ProgramBank> load()
{
    const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
    ImpulseResponseCabinetMap builtInCabinets(16, 0.75f);
    // Must come before the loop, since every bank's upgrade reads this map.
    fillImpulseResponseCabinetMap(builtInCabinets);
    std::vector<Vantor::ProgramBank> banks;
    for (const char* text : { artistBankText, secondArtistBankText, vendorBankText })
        banks.push_back(readBank(text, prototype, builtInCabinets));
    return banks;
}

Rendering render(const Vantor::Program& program, const std::vector<float>& phrase, double sampleRate)
{
    // Declared first and so destroyed last: the mode also covers building and destroying the
    // units, and is restored if something throws.
    const DenormalsFlushed flushed;
    ProcessorUnits units;
    ParameterApplier applier(units.getHandles());

    // What the processor's program plays: its metadata, then every value; the amp-to-cabinet lock is the
    // processor's own, and "Amp Model", coming after the program's cabinet, picks the cabinet through the
    // deferred work.
    for (const auto& entry : program.getMetadataMap())
        if (entry.key != ProcessorMetadataKeys::ampCabinetLocked())
            applier.applyMetadataToUnits(entry.key, entry.value.value);
    for (int i = 0; i < ProcessorParameters::count; ++i)
        applier.applyParameter(i, program.getParameterValue(i), program);

    ProcessingBlock block(ProcessingBlockUnits::of(units));
    block.prepare(sampleRate, blockSize);
    applier.runDeferredWork();

    ProcessingBlock::Controls controls;
    controls.inputGain = applier.getInputGain();
    controls.outputGain = applier.getOutputGain();
    controls.routing = program.getParameterValue(ProcessorParameters::routing);

    AmpSimulator& amp = units.getAmpSimulator(0);
    const int slot = amp.getSelectedAmplifier();

    auto run = [&](float* left, float* right, size_t numSamples)
    {
        for (size_t start = 0; start < numSamples; start += blockSize)
        {
            // The last block takes what remains: at 48000 Hz the lead-in is 24000 samples, 93
            // blocks of 256 and one of 192.
            const int n = static_cast<int>(std::min<size_t>(blockSize, numSamples - start));
            applier.runPendingSwitches();
            block.process(left + start, right + start, 2, n, controls);
        }
    };
    std::vector<float> silence(static_cast<size_t>(leadInSeconds * sampleRate), 0.0f);
    // What this writes into the buffer is dropped; the run only moves the chain's state forward.
    run(silence.data(), silence.data(), silence.size());

    // Processing works in place, so the phrase is copied once per channel. The result is exactly
    // as long as the phrase, and a tail ringing past its end is not captured.
    Rendering out{ phrase, phrase, slot };
    run(out.left.data(), out.right.data(), phrase.size());
    return out;
}

} // namespace FactoryPrograms
