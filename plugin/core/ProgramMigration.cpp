/*
 * Rewrites the values and metadata of older programs in steps, each run through migrate, which
 * handles the flags and the version stamp. upgradeProgram picks the steps by the program's
 * version, and the second builds on the values left by the first. upgradeBank does this for each
 * program before it stamps the bank.
 */
#include "plugin/core/ProgramMigration.h"

#include "plugin/core/ProcessorParameters.h"

namespace
{
constexpr int32_t sixAmpsVersion = 1300;
constexpr int32_t cabinetSwitchVersion = 1400;

// The integer part of scale * value, at most cap; 0 for a value that is not a number.
int choiceOf(float value, float scale, int cap)
{
    // With scale 5 and cap 4, a value of 0.5 gives 2.5 and so choice 2, while 1.0 gives 5 and is
    // held at 4.
    const float scaled = scale * value;
    // Written as a negation so that a NaN, which fails every comparison, ends here along with
    // negative values.
    if (!(scaled >= 0.0f))
        return 0;
    // The cap is tested before the cast because converting a float too large for an int is
    // undefined.
    return scaled >= static_cast<float>(cap) ? cap : static_cast<int>(scaled);
}

// Runs one migration step with the read-only flag cleared, keeps an unmodified
// program unmodified and stamps it with the step's version.
template <typename Step>
void migrate(Vantor::Program& program, int32_t version, Step step)
{
    const bool readOnly = program.isReadOnly();
    const bool modified = program.isModified();
    program.setReadOnly(false);
    step();
    if (!modified)
        program.markAsSaved();
    program.setBank(program.getBank(), version);
    program.setReadOnly(readOnly);
}

void toSixAmpsAndSevenCabinets(Vantor::Program& program)
{
    using namespace ProcessorParameters;
    const int amp = choiceOf(program.getParameterValue(ampModel), 5.0f, 4);
    // Stores the middle of the choice's sixth, away from rounding at the edges: choice 2 becomes
    // 0.4167, which reads back as 6 * 0.4167 = 2.5, again 2.
    program.setParameterValue(ampModel, static_cast<float>(amp) * 0.16666667f + 0.083333336f);

    // Old choice 5 (the user's file) moves to 6; choice 5 is new.
    int cabinet = choiceOf(program.getParameterValue(cabModel), 6.0f, 5);
    if (cabinet == 5)
        cabinet = 6;
    program.setParameterValue(cabModel, static_cast<float>(cabinet) * 0.14285715f + 0.071428575f);
}

void toCabinetSwitch(Vantor::Program& program, const ImpulseResponseCabinetMap& builtInCabinets)
{
    using namespace ProcessorParameters;
    const int cabinet = choiceOf(program.getParameterValue(cabModel), 7.0f, 6);
    // Choice 6 is the user's file and becomes 1; a built-in choice such as 2 becomes 0 with the
    // name "Cab 3".
    program.setParameterValue(cabModel, cabinet == 6 ? 1.0f : 0.0f);
    if (cabinet <= 5)
        program.setMetadata(ProcessorMetadataKeys::internalCabinet(), Vantor::String("Cab ") + (cabinet + 1));

    const Vantor::Variant irPath = program.getMetadata(ProcessorMetadataKeys::irPath());
    // The switch was written just above, so this holds just for programs that use the user's file.
    if (program.getParameterValue(cabModel) >= 0.5f && irPath.isString())
    {
        const Vantor::String fileName = getImpulseResponseFileName(irPath.getStringRef());
        if (builtInCabinets.containsKey(fileName))
        {
            program.setParameterValue(cabModel, 0.0f);
            program.setMetadata(ProcessorMetadataKeys::internalCabinet(), builtInCabinets.get(fileName));
            program.setMetadata(ProcessorMetadataKeys::irPath(), Vantor::String::getEmpty());
        }
    }

    for (int i = cabMicX; i <= cabResonance; ++i)
        program.setParameterValue(i, getDefaultValue(i));
}
} // namespace

Vantor::Result upgradeProgram(Vantor::Program& program, const ImpulseResponseCabinetMap& builtInCabinets,
                              int32_t currentVersion)
{
    if (program.getVersion() < sixAmpsVersion)
        migrate(program, sixAmpsVersion, [&] { toSixAmpsAndSevenCabinets(program); });
    // The first step stamps 1300, so a program older than that goes through both. This step stamps
    // currentVersion, which must be at least 1400 or the next call would run it again.
    if (program.getVersion() < cabinetSwitchVersion)
        migrate(program, currentVersion, [&] { toCabinetSwitch(program, builtInCabinets); });
    return Vantor::Result::ok();
}

void upgradeBank(Vantor::ProgramBank& bank, const ImpulseResponseCabinetMap& builtInCabinets, int32_t currentVersion)
{
    // Programs go first: stamping the bank stamps them too, and their steps would then be skipped.
    for (int i = 0; i < bank.getNumPrograms(); ++i)
        upgradeProgram(*bank.getProgram(i), builtInCabinets, currentVersion);
    const bool readOnly = bank.isReadOnly();
    bank.setReadOnly(false);
    bank.setVersion(currentVersion);
    bank.setReadOnly(readOnly);
}
