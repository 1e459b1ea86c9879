/*
 * Runs the plug-in in a host and compares its output sample for sample. Both checks take a saved
 * state, edit its program so that white noise passes through the cabinet alone, restore it into
 * fresh instances and render. One check demands that six cabinet settings can be told apart from
 * the first block on; the other that offline renders repeat and match a live one. The comparisons
 * work because render() feeds the same noise to every instance that uses the same block size.
 */
#include "tests/plugin/host/HostOrderChecks.h"

#include "tests/plugin/host/HostCheckSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int liveBlockSize = 128;

// A failed creation is counted here and comes back as null, so callers simply return without
// reporting it again.
std::unique_ptr<juce::AudioPluginInstance> prepared(juce::VST3PluginFormat& format, const juce::PluginDescription& type,
                                                    int blockSize, bool offline)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription(type, rate, blockSize, error);
    check(instance != nullptr, "instance created: " + error);
    if (instance != nullptr)
    {
        instance->enableAllBuses();
        // Set before prepareToPlay(), so that the plug-in already knows the mode when it prepares.
        instance->setNonRealtime(offline);
        instance->prepareToPlay(rate, blockSize);
    }
    return instance;
}

// The host's message loop; meanwhile the plug-in's own message thread runs its timers.
void runMessageLoop()
{
    // Gives pending messages 300 ms to be dealt with. JUCE allows this call on the message thread
    // only.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
}

void restore(juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

// A program that plays white noise through the cabinet alone: amp, gate and effects off.
juce::MemoryBlock cabinetState(const juce::MemoryBlock& state, const std::function<void(juce::var&)>& cabinet)
{
    return withProgramEdited(
        state,
        [&](juce::var& program)
        {
            for (const char* name : { "Amp Status", "Noise Gate Status", "Delay Status", "Reverb Status" })
                setProgramParameter(program, name, 0.0);
            setProgramParameter(program, "Cab Status", 1.0);
            // The caller's edit comes last, so it can override the settings above.
            cabinet(program);
        });
}

// Points at the program's own object, so properties set through it change the program. Valid only
// while the program holds that object.
juce::DynamicObject* metadataOf(juce::var& program)
{
    return program.getProperty("Metadata", {}).getDynamicObject();
}

// A parameter change at a position counted from the start of the render. It takes effect at the
// start of the block that holds it: sample 4800 in blocks of 128 acts from 4736. The name must be
// one that findParameter() finds, and value is normalized, 0 to 1.
struct Change
{
    int atSample;
    const char* parameter;
    float value;
};

// Both outputs of a render of white noise, block after block. A change is set before the block
// that holds its sample; with letChangesRender a block of no samples hands it over first and the
// message loop runs, so that whatever it leaves to the message thread is done before the block.
std::vector<float> render(juce::AudioPluginInstance& instance, int blockSize, int numSamples,
                          const std::vector<Change>& changes = {}, bool letChangesRender = false)
{
    // The fixed seed makes each call produce the same noise, which the comparisons between
    // instances rest on.
    juce::Random random(20240611);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::AudioBuffer<float> handOver(2, 0);
    juce::MidiBuffer midi;
    std::vector<float> output;
    // Whole blocks only, so the length is rounded up: 24000 samples in blocks of 128 become 188
    // blocks, or 24064 samples per channel.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        bool changed = false;
        for (const Change& change : changes)
            if (change.atSample >= start && change.atSample < start + blockSize)
            {
                findParameter(instance, change.parameter)->setValueNotifyingHost(change.value);
                changed = true;
            }
        if (changed && letChangesRender)
        {
            // The empty block passes the new value to the plug-in without moving the audio on, and
            // only then can the message loop finish what the change set off.
            instance.processBlock(handOver, midi);
            runMessageLoop();
        }
        // One channel's block is drawn after the other's, so the noise depends on the block size;
        // renders of different block sizes cannot be compared.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        instance.processBlock(buffer, midi);
        // The result alternates a block of the left channel with a block of the right.
        for (int channel = 0; channel < 2; ++channel)
            output.insert(output.end(), buffer.getReadPointer(channel), buffer.getReadPointer(channel) + blockSize);
    }
    return output;
}

juce::MemoryBlock savedState(juce::VST3PluginFormat& format, const juce::PluginDescription& type)
{
    juce::MemoryBlock state;
    if (auto instance = prepared(format, type, liveBlockSize, false))
        instance->getStateInformation(state);
    return state;
}
} // namespace

void checkRestoredCabinetsPlay(juce::VST3PluginFormat& format, const juce::PluginDescription& type,
                               const juce::File& irFile)
{
    const juce::MemoryBlock state = savedState(format, type);
    // A case without a cabinet name selects the user file through Cab Model 1. The file field only
    // says whether there is one: anything but null stands for irFile.
    const struct
    {
        const char* name;
        const char* cabinet;
        const char* file;
    } cases[] = { { "Cab 1", "Cab 1", nullptr },   { "Cab 17", "Cab 17", nullptr }, { "Cab 40", "Cab 40", nullptr },
                  { "Cab 64", "Cab 64", nullptr }, { "the file", nullptr, "" },     { "no file", nullptr, nullptr } };
    std::vector<std::vector<float>> firstBlocks;
    for (const auto& c : cases)
    {
        const juce::MemoryBlock edited = cabinetState(
            state,
            [&](juce::var& program)
            {
                setProgramParameter(program, "Cab Model", c.cabinet != nullptr ? 0.0 : 1.0);
                auto* metadata = metadataOf(program);
                // Unlocked, so that the amp does not choose a cabinet in place of the one this
                // case names.
                metadata->setProperty("AmpCabinetLocked", false);
                if (c.cabinet != nullptr)
                    metadata->setProperty("InternalCabinet", c.cabinet);
                metadata->setProperty("IRPath", c.file != nullptr ? irFile.getFullPathName() : juce::String());
            });
        check(edited.getSize() > 0, "the program is found in the host's state");

        auto slow = prepared(format, type, liveBlockSize, false);
        auto fast = prepared(format, type, liveBlockSize, false);
        if (slow == nullptr || fast == nullptr)
            return;
        runMessageLoop();
        restore(*slow, edited);
        restore(*fast, edited);
        runMessageLoop();
        const std::vector<float> heard = render(*fast, liveBlockSize, 24000);
        check(heard == render(*slow, liveBlockSize, 24000),
              juce::String(c.name) + " restored right after preparing plays as when the message loop ran between");
        // The first liveBlockSize values are the left channel of the first block.
        firstBlocks.emplace_back(heard.begin(), heard.begin() + liveBlockSize);
    }
    // Starting at i + 1 compares each pair once, 15 pairs for six cases. An index fits both arrays
    // because each pass above adds exactly one block.
    for (size_t i = 0; i < firstBlocks.size(); ++i)
        for (size_t j = i + 1; j < firstBlocks.size(); ++j)
            check(firstBlocks[i] != firstBlocks[j],
                  juce::String(cases[i].name) + " and " + cases[j].name + " are told apart from the first block on");
}

void checkOfflineRendersRepeat(juce::VST3PluginFormat& format, const juce::PluginDescription& type,
                               const juce::File& irFile)
{
    // The cabinet follows the amp; the file waits in the user chain.
    const juce::MemoryBlock state = cabinetState(savedState(format, type),
                                                 [&](juce::var& program)
                                                 {
                                                     setProgramParameter(program, "Amp Model", 0.05);
                                                     setProgramParameter(program, "Cab Model", 0.0);
                                                     auto* metadata = metadataOf(program);
                                                     metadata->setProperty("AmpCabinetLocked", true);
                                                     metadata->setProperty("IRPath", irFile.getFullPathName());
                                                 });
    // Even in blocks of 4096 each change has a block of its own, those starting at 4096, 8192,
    // 12288, 16384 and 20480. The changes move the microphone, switch the amp and with it the
    // cabinet, then go to the user file and back.
    const std::vector<Change> changes = { { 4800, "Cab Mic X", 0.9f },
                                          { 9600, "Cab Mic Z", 0.7f },
                                          { 14400, "Amp Model", 0.9f },
                                          { 19200, "Cab Model", 1.0f },
                                          { 24000, "Cab Model", 0.0f } };
    constexpr int length = 28800;
    for (const int blockSize : { 1, 64, 128, 4096 })
    {
        const juce::String blocks = " in blocks of " + juce::String(blockSize);
        std::vector<float> renders[2];
        juce::MemoryBlock saved;
        for (std::vector<float>& output : renders)
        {
            auto offline = prepared(format, type, blockSize, true);
            if (offline == nullptr)
                return;
            // Rendered straight after restoring, with no message loop in between or during the
            // render, unlike the live instance below.
            restore(*offline, state);
            output = render(*offline, blockSize, length, changes);
            offline->getStateInformation(saved);
        }
        // Exact equality is meant: a single differing sample in either channel fails the check.
        check(renders[0] == renders[1], "two offline renders" + blocks + " are the same");

        auto live = prepared(format, type, blockSize, false);
        if (live == nullptr)
            return;
        // The live instance gets time on the message loop after the restore and after each change.
        // Equal output therefore shows that the offline render does not depend on that time.
        restore(*live, state);
        runMessageLoop();
        check(render(*live, blockSize, length, changes, true) == renders[0],
              "an offline render" + blocks + " equals a live one whose changes rendered before their blocks");

        // saved comes from the second offline render, taken straight after its last block. The amp
        // went from 0.05 to 0.9 on the way, so the name must be that of the later amp's cabinet,
        // although no message loop ran to update it.
        juce::var program = programOf(saved);
        check(metadataOf(program) != nullptr &&
                  metadataOf(program)->getProperty("InternalCabinet") == juce::var("Cab 6"),
              "the state saved after an offline render" + blocks + " names the cabinet the amp chose");
    }
}
