/*
 * Compares the processor's parameter tables with literal values, so that a shifted index, a
 * renamed parameter or a changed default is noticed. The first two tests look at the prototype
 * program and the index constants; the third follows the same indices through six binders to the
 * indices of the units. The last two cover the map from impulse response file names to cabinet
 * names and the function that gets such a file name from a stored path.
 */
#include "dsp/cabinet/CabSimulator.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"
#include "plugin/core/ProcessorParameterBindings.h"
#include "plugin/core/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(ProcessorParameterList, PrototypeHoldsTheNamesInIndexOrderWithTheirDefaults)
{
    const Vantor::Program prototype = ProcessorParameters::createPrototypeProgram();
    // Later lines read indices up to 78, so a program of another size stops the test here.
    ASSERT_EQ(prototype.getNumParameters(), 79);
    EXPECT_EQ(prototype.getName(), Vantor::String("Default"));

    const struct
    {
        int index;
        const char* name;
        float defaultValue;
    } samples[] = {
        { 0, "Input Level", 0.5f },     { 10, "Delay Mix", 0.5f },    { 20, "Amp Model", 0.5f },
        { 24, "Amp1 Mode", 0.5f },      { 58, "Amp5 Volume", 0.5f },  { 61, "Amp6 UltraLow", 0.5f },
        { 62, "Amp6 UltraHigh", 0.5f }, { 67, "Amp6 Volume", 0.5f },  { 69, "Cab Model", 0.5f },
        { 70, "Routing", 0.5f },        { 71, "Output Level", 0.5f }, { 72, "Cab Mic X", 0.3f },
        { 74, "Cab Mic Z", 0.0f },      { 77, "Cab LPF", 1.0f },      { 78, "Cab Resonance", 0.0f },
    };
    for (const auto& sample : samples)
    {
        SCOPED_TRACE(sample.name);
        EXPECT_EQ(prototype.getParameter(sample.index).name, Vantor::String(sample.name));
        EXPECT_EQ(prototype.getParameterValue(sample.index), sample.defaultValue);
        EXPECT_EQ(prototype.getParameter(sample.index).range, Vantor::ParameterRange());
    }

    std::set<std::string> names;
    for (int i = 0; i < 79; ++i)
        names.insert(prototype.getParameter(i).name.toStdString());
    // A set drops duplicates, so 79 entries mean that no two parameters share a name.
    EXPECT_EQ(names.size(), 79u);

    EXPECT_EQ(prototype.getMetadata("InternalCabinet"), Vantor::Variant("Cab 1"));
    EXPECT_EQ(prototype.getMetadata("IRPath"), Vantor::Variant(Vantor::String::getEmpty()));
    EXPECT_EQ(prototype.getMetadata("AmpCabinetLocked"), Vantor::Variant(true));
}

// firstAmpParameter and odStatus give the same name, as do lastAmpParameter and amp6Volume. Names
// are unique, so each pair is one index; the two mark the ends of the amp range, 17 to 67.
TEST(ProcessorParameterList, EveryIndexConstantNamesItsParameter)
{
    using namespace ProcessorParameters;
    const struct
    {
        int index;
        const char* name;
    } constants[] = {
        { inputLevel, "Input Level" },
        { tunerStatus, "Tuner Status" },
        { noiseGateStatus, "Noise Gate Status" },
        { noiseGateThreshold, "Noise Gate Threshold" },
        { stompsStatus, "Stomps Status" },
        { delayStatus, "Delay Status" },
        { delayTime, "Delay Delay Time" },
        { delayTempo, "Delay Delay Tempo" },
        { delayBpmSync, "Delay BPM Sync" },
        { delayFeedback, "Delay Feedback" },
        { delayMix, "Delay Mix" },
        { delayPosition, "Delay Position" },
        { reverbStatus, "Reverb Status" },
        { reverbWetLevel, "Reverb Wet Level" },
        { reverbPreDelay, "Reverb Pre Delay" },
        { reverbTime, "Reverb Time" },
        { reverbPosition, "Reverb Position" },
        { firstAmpParameter, "OD Status" },
        { odStatus, "OD Status" },
        { odModel, "OD Model" },
        { ampStatus, "Amp Status" },
        { ampModel, "Amp Model" },
        { od1Drive, "OD1 Drive" },
        { od1Tone, "OD1 Tone" },
        { od1Level, "OD1 Level" },
        { firstAmpControl, "Amp1 Mode" },
        { amp6Mode, "Amp6 Mode" },
        { amp6Gain, "Amp6 Gain" },
        { amp6UltraLow, "Amp6 UltraLow" },
        { amp6UltraHigh, "Amp6 UltraHigh" },
        { amp6Bass, "Amp6 Bass" },
        { amp6Mids, "Amp6 Mids" },
        { amp6Midrange, "Amp6 Midrange" },
        { amp6Treble, "Amp6 Treble" },
        { amp6Volume, "Amp6 Volume" },
        { lastAmpParameter, "Amp6 Volume" },
        { cabStatus, "Cab Status" },
        { cabModel, "Cab Model" },
        { routing, "Routing" },
        { outputLevel, "Output Level" },
        { cabMicX, "Cab Mic X" },
        { cabMicY, "Cab Mic Y" },
        { cabMicZ, "Cab Mic Z" },
        { cabMicW, "Cab Mic W" },
        { cabHpf, "Cab HPF" },
        { cabLpf, "Cab LPF" },
        { cabResonance, "Cab Resonance" },
    };
    for (const auto& constant : constants)
        EXPECT_STREQ(getName(constant.index), constant.name);

    // The order must match AmpControl, as c selects from both. Amps 1 to 5 have these seven
    // controls in a row from index 24, so the Volume of amp 5 is 24 + 4 * 7 + 6 = 58; amp 6 has
    // its own set and is listed above.
    const char* controls[] = { "Mode", "Gain", "Bass", "Mids", "Treble", "Presence", "Volume" };
    for (int n = 1; n <= 5; ++n)
        for (int c = 0; c < numAmpControls; ++c)
            EXPECT_EQ(getName(ampControl(n, (AmpControl)c)), "Amp" + std::to_string(n) + " " + controls[c]);
}

// Unit indices are not a plain offset throughout. The amp rows subtract 17, so 67 becomes 50, but
// the cabinet's 72 becomes 2, because 70 and 71 lie between its parameters and belong to the
// processor. The delay goes from 4 to 6, leaving out unit index 5.
TEST(ProcessorParameterBindings, MapProcessorIndicesOntoUnitIndices)
{
    const TunerParameterBindings tuner;
    const NoiseGateParameterBindings gate;
    const DelayParameterBindings delay;
    const ReverbParameterBindings reverb;
    const AmpSimParameterBindings amp;
    const CabSimParameterBindings cabinet;

    const struct
    {
        const Vantor::ParameterBinder& binding;
        int processorIndex;
        int unitIndex;
    } rows[] = {
        { tuner, 1, 0 },    { gate, 2, 0 },     { gate, 3, 1 },    { delay, 5, 0 },    { delay, 9, 4 },
        { delay, 10, 6 },   { reverb, 12, 0 },  { reverb, 13, 2 }, { reverb, 14, 3 },  { reverb, 15, 9 },
        { amp, 17, 0 },     { amp, 20, 3 },     { amp, 67, 50 },   { cabinet, 68, 0 }, { cabinet, 69, 1 },
        { cabinet, 72, 2 }, { cabinet, 78, 8 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.processorIndex);
        EXPECT_EQ(row.binding.getUnitIndex(row.processorIndex), row.unitIndex);
    }

    // At most one binder per index and 73 bindings in total leave exactly six of the 79 indices
    // unbound; the loop over own then names them.
    const Vantor::ParameterBinder* all[] = { &tuner, &gate, &delay, &reverb, &amp, &cabinet };
    int boundCount = 0;
    for (int i = 0; i < 79; ++i)
    {
        int bindings = 0;
        for (const Vantor::ParameterBinder* binding : all)
            bindings += binding->isBound(i) ? 1 : 0;
        EXPECT_LE(bindings, 1) << "index " << i << " is bound twice";
        boundCount += bindings;
    }
    // Everything except the six the processor applies itself: 0, 4, 11, 16, 70, 71.
    EXPECT_EQ(boundCount, 73);
    for (int own : { 0, 4, 11, 16, 70, 71 })
        for (const Vantor::ParameterBinder* binding : all)
            EXPECT_FALSE(binding->isBound(own)) << own;
    EXPECT_FALSE(delay.isUnitIndexBound(5)); // the delays' dry level stays the unit's own

    // Metadata keys of the program are turned into the cabinet simulator's own keys;
    // AmpCabinetLocked has no counterpart and gives a null key.
    EXPECT_EQ(cabinet.getUnitKey("InternalCabinet"), CabSimulator::internalCabinetKey());
    EXPECT_EQ(cabinet.getUnitKey("IRPath"), CabSimulator::irPathKey());
    EXPECT_TRUE(cabinet.getUnitKey("AmpCabinetLocked").isNull());
}

TEST(ImpulseResponseCabinetMap, NamesEveryCabinetFromSevenToSixtyFourOnce)
{
    ImpulseResponseCabinetMap map;
    fillImpulseResponseCabinetMap(map);
    // Cabinets 7 to 64 make 64 - 7 + 1 = 58 entries.
    ASSERT_EQ(map.size(), 58);

    std::set<std::string> cabinets;
    for (const auto& entry : map)
    {
        const std::string key = entry.key.toStdString();
        // The length test has to run first: for a key under four characters, size() - 4 would wrap
        // around and compare would throw. It also rules out a bare ".wav".
        EXPECT_TRUE(key.size() > 4 && key.compare(key.size() - 4, 4, ".wav") == 0) << key;
        cabinets.insert(entry.value.toStdString());
    }
    EXPECT_EQ(cabinets.size(), 58u);
    // A set counts a name as 0 or 1, so the two ends, 7 and 64, give 2, and 6, just below the
    // range, has to add nothing.
    EXPECT_EQ(cabinets.count("Cab 7") + cabinets.count("Cab 64") + cabinets.count("Cab 6"), 2u);

    // In these rows the cabinet number is the file number plus 18: file 05 gives cabinet 23.
    const struct
    {
        const char* fileName;
        const char* cabinet;
    } known[] = { { "Orvo Cab IR 01.wav", "Cab 19" },
                  { "Orvo Cab IR 05.wav", "Cab 23" },
                  { "Orvo Cab IR 12.wav", "Cab 30" } };
    for (const auto& entry : known)
    {
        ASSERT_TRUE(map.containsKey(entry.fileName)) << entry.fileName;
        EXPECT_EQ(map.get(entry.fileName), Vantor::String(entry.cabinet));
    }
}

// Slash and backslash both separate folders, whatever platform runs the test. The ${documents}
// prefix needs no expanding, as only the text after the last separator counts; the name found in
// the first row is a key of the map tested above. An empty path gives an empty name.
TEST(ImpulseResponseCabinetMap, FileNameIsTheLastPartOfAStoredPath)
{
    const struct
    {
        const char* path;
        const char* fileName;
    } cases[] = {
        { "${documents}/Orvo/Sonorum/Tavish Orrin/IRs/Orvo Cab IR 05.wav", "Orvo Cab IR 05.wav" },
        { "C:\\Users\\someone\\IRs\\Orvo Cab IR 07.wav", "Orvo Cab IR 07.wav" },
        { "/plain.wav", "plain.wav" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(getImpulseResponseFileName(c.path), Vantor::String(c.fileName)) << c.path;
}
