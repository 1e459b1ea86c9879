/*
 * Test doubles that write down what the processor does to its units, in the order it does it. The
 * setters push a line to one shared log first and then hand the call to the real base class, so
 * values and metadata still behave as they do there. RecordingRig owns the log and the full set of
 * units, and handles() lends those units out in the form the processor expects. A test reads the
 * log through take(), which also empties it, so that traffic from the set-up can be dropped before
 * the step under test.
 */
#pragma once

#include "dsp/amps/AmpSimulator.h"
#include "framework/ProgrammableSpecializedAudioProcessor.h"
#include "plugin/core/ProcessorUnitHandles.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Units that record, in one shared log, every parameter value, metadata value,
// reset and pedal switch the processor hands them, as "tag what".
using UnitLog = std::vector<std::string>;

// The %g form drops trailing zeros and keeps six significant digits, so expected lines must be
// written that way: index 3 at 0.5f gives "cabA set 3 0.5", and at 1.0f "cabA set 3 1".
inline std::string formatEvent(const std::string& tag, const char* what, int index, float value)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s %s %d %g", tag.c_str(), what, index, value);
    return text;
}

class RecordingUnit : public Vantor::ProgrammableSpecializedAudioProcessor<double>
{
public:
    // The log is held by reference and must outlive the unit.
    RecordingUnit(std::string unitTag, int numParameters, UnitLog& unitLog)
        : Vantor::ProgrammableSpecializedAudioProcessor<double>("Recording", numParameters, 2, 2, 44100.0f),
          tag(std::move(unitTag)), log(unitLog)
    {
        for (int i = 0; i < numParameters; ++i)
            defineParameter(i, Vantor::String("P") + i, 0.0f, Vantor::ParameterRange());
        defineMetadata("InternalCabinet", Vantor::String("Cab 1"));
        defineMetadata("IRPath", Vantor::String::getEmpty());
    }

    bool setParameterValue(int index, float value) override
    {
        // Logged before the base class sees the value, so the line shows the value as it was asked
        // for, whatever the base makes of it.
        log.push_back(formatEvent(tag, "set", index, value));
        return ProgrammableSpecializedAudioProcessor<double>::setParameterValue(index, value);
    }

    Vantor::Result setMetadata(const Vantor::String& key, const Vantor::Variant& value) override
    {
        log.push_back(tag + " meta " + key.toStdString() + "=" +
                      (value.isString() ? value.getString().toStdString() : "?"));
        return ProgrammableSpecializedAudioProcessor<double>::setMetadata(key, value);
    }

    // Cabinet names "Cab 1" to "Cab 64" and the paths in acceptedPaths pass.
    std::vector<std::string> acceptedPaths;

protected:
    void resetState() override { log.push_back(tag + " reset"); }

    // Like every unit, parameter 0 is its status.
    void parameterChanged(int index, float value) override
    {
        // Exactly 0.5 already counts as on; 0.45 leaves the unit bypassed.
        if (index == 0)
            setProcessingState(value >= 0.5f ? Active : Bypassed);
    }

    Vantor::Result validateMetadata(const Vantor::String& key, const Vantor::Variant& value) override
    {
        // A value that is not a string is judged as empty text, which IRPath accepts and
        // InternalCabinet does not.
        const std::string text = value.isString() ? value.getString().toStdString() : std::string();
        bool ok = true;
        // rfind() from position 0 can match only at the start, which makes this a prefix test.
        // Keys other than these two keep ok at true and pass.
        if (key == Vantor::String("InternalCabinet"))
            ok = text.rfind("Cab ", 0) == 0;
        else if (key == Vantor::String("IRPath"))
            ok = text.empty() || std::find(acceptedPaths.begin(), acceptedPaths.end(), text) != acceptedPaths.end();
        return Vantor::Result(ok, ok ? Vantor::String("OK") : Vantor::String("refused"), 0);
    }

private:
    std::string tag;
    UnitLog& log;
};

// A real amp simulator rather than a RecordingUnit, because the pedal switch arrives through
// setOverdrivesActive(), which RecordingUnit does not have.
class RecordingAmpSimulator : public AmpSimulator
{
public:
    RecordingAmpSimulator(std::string unitTag, UnitLog& unitLog)
        : AmpSimulator(44100.0f), tag(std::move(unitTag)), log(unitLog)
    {
    }

    bool setParameterValue(int index, float value) override
    {
        log.push_back(formatEvent(tag, "set", index, value));
        return AmpSimulator::setParameterValue(index, value);
    }

    void setOverdrivesActive(bool active) override
    {
        log.push_back(tag + (active ? " overdrives on" : " overdrives off"));
        AmpSimulator::setOverdrivesActive(active);
    }

private:
    std::string tag;
    UnitLog& log;
};

// The processor's set of units, recorded: tuner, gateA/B, delay1-3, reverb1-3, ampA/B, cabA/B.
struct RecordingRig
{
    // Declared first, so that it is built before the units that refer to it and destroyed after
    // them.
    UnitLog log;
    RecordingUnit tuner{ "tuner", 3, log };
    RecordingUnit gateA{ "gateA", 4, log }, gateB{ "gateB", 4, log };
    RecordingUnit delay1{ "delay1", 8, log }, delay2{ "delay2", 8, log }, delay3{ "delay3", 8, log };
    RecordingUnit reverb1{ "reverb1", 13, log }, reverb2{ "reverb2", 13, log }, reverb3{ "reverb3", 13, log };
    RecordingAmpSimulator ampA{ "ampA", log }, ampB{ "ampB", log };
    RecordingUnit cabA{ "cabA", 9, log }, cabB{ "cabB", 9, log };

    // The amp simulators go in as plain addresses, so the rig must stay alive and in place for as
    // long as the handles are used.
    ProcessorUnitHandles handles()
    {
        ProcessorUnitHandles h;
        h.tuner = UnitHandle::of(tuner);
        h.noiseGates[0] = UnitHandle::of(gateA);
        h.noiseGates[1] = UnitHandle::of(gateB);
        h.delays[0] = UnitHandle::of(delay1);
        h.delays[1] = UnitHandle::of(delay2);
        h.delays[2] = UnitHandle::of(delay3);
        h.reverbs[0] = UnitHandle::of(reverb1);
        h.reverbs[1] = UnitHandle::of(reverb2);
        h.reverbs[2] = UnitHandle::of(reverb3);
        h.ampSimulators[0] = &ampA;
        h.ampSimulators[1] = &ampB;
        h.cabinets[0] = UnitHandle::of(cabA);
        h.cabinets[1] = UnitHandle::of(cabB);
        return h;
    }

    UnitLog take()
    {
        UnitLog taken;
        // Swapping moves the entries out and leaves the log empty, while the log object itself
        // stays where the units' references point.
        taken.swap(log);
        return taken;
    }
};
