/*
 * Checks how upgradeProgram() carries programs of older versions over to version 1500. The fixture
 * builds a program with a chosen version, amp, cabinet and file path, marked as saved, and fills
 * the map by which file paths are recognised as built-in cabinets. One test compares the upgraded
 * values row by row; the other makes sure the upgrade leaves the program's flags as they were.
 */
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProgramMigration.h"

#include <gtest/gtest.h>

using namespace ProcessorParameters;

namespace
{
struct MigrationFixture : ::testing::Test
{
    MigrationFixture() { fillImpulseResponseCabinetMap(builtInCabinets); }

    Vantor::Program programOfVersion(int version, float amp, float cab, const char* irPath = "")
    {
        Vantor::Program program = ProcessorParameters::createPrototypeProgram();
        program.setBank("Old Bank", version);
        program.setParameterValue(ampModel, amp);
        program.setParameterValue(cabModel, cab);
        program.setMetadata("IRPath", Vantor::String(irPath));
        program.setMetadata("InternalCabinet", Vantor::String("Cab 9"));
        // 0.77 is none of the defaults expected for these cabinet controls, so a control that was
        // reset can be told from one left alone.
        for (int i = 72; i <= 78; ++i)
            program.setParameterValue(i, 0.77f);
        // Last, so that the setters above do not leave the program counted as modified.
        program.markAsSaved();
        return program;
    }

    ImpulseResponseCabinetMap builtInCabinets;
};
} // namespace

TEST_F(MigrationFixture, MovesOldChoicesOntoThePresentLayout)
{
    // A migrated amp value is the middle of one of six slots, (i + 0.5) / 6. From version 0 or
    // 1200, the values 0, 0.5 and 1 are choices 0, 2 and 4 of the old five, giving 0.0833, 0.4167
    // and 0.75. Version 1300 keeps its amp value and has only its cabinet moved. Old cabinet
    // choices lie a fifth apart: 0.2 is choice 1 and becomes "Cab 2", 0.4 is choice 2 and becomes
    // "Cab 3".
    const struct
    {
        int version;
        float amp, cab;
        const char* irPath;
        float expectedAmp, expectedCab;
        const char* expectedCabinet;
        const char* expectedIrPath;
    } cases[] = {
        // Five amps to six: amp 5 of six; the user file (old choice 5) stays the file.
        { 0, 1.0f, 1.0f, "", 0.75f, 1.0f, "Cab 9", "" },
        { 0, 0.0f, 0.0f, "", 0.083333336f, 0.0f, "Cab 1", "" },
        // Old cabinet choice 2 of six lands on built-in cabinet 3.
        { 1200, 0.5f, 0.4f, "", 0.41666669f, 0.0f, "Cab 3", "" },
        { 1300, 0.3f, 0.2f, "", 0.3f, 0.0f, "Cab 2", "" },
        // A user file that is now a built-in cabinet becomes that cabinet.
        { 1300, 0.3f, 0.95f, "${documents}/Orvo/Sonorum/Tavish Orrin/IRs/Orvo Cab IR 05.wav", 0.3f, 0.0f, "Cab 23",
          "" },
        { 1300, 0.3f, 0.95f, "/home/me/mine.wav", 0.3f, 1.0f, "Cab 9", "/home/me/mine.wav" },
        // Already at the present layout: untouched.
        { 1500, 0.3f, 0.95f, "/home/me/mine.wav", 0.3f, 0.95f, "Cab 9", "/home/me/mine.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "version " << c.version << " amp " << c.amp << " cab " << c.cab);
        Vantor::Program program = programOfVersion(c.version, c.amp, c.cab, c.irPath);
        EXPECT_TRUE(upgradeProgram(program, builtInCabinets, 1500).wasOk());
        // A value such as 2.5 / 6 has no exact float form, hence the tolerance; the cabinet values
        // are expected exactly.
        EXPECT_FLOAT_EQ(program.getParameterValue(ampModel), c.expectedAmp);
        EXPECT_EQ(program.getParameterValue(cabModel), c.expectedCab);
        EXPECT_EQ(program.getMetadata("InternalCabinet"), Vantor::Variant(c.expectedCabinet));
        EXPECT_EQ(program.getMetadata("IRPath").getString(), Vantor::String(c.expectedIrPath));
        // The rows hold versions 0, 1200 and 1300, which must migrate, and 1500, which must not;
        // 1400 merely divides them.
        const bool migrated = c.version < 1400;
        // The cabinet controls the present layout added start at their defaults, whatever the program held.
        const struct
        {
            int index;
            float value;
        } added[] = { { cabMicX, 0.3f }, { cabMicY, 0.5f }, { cabMicZ, 0.0f },     { cabMicW, 0.0f },
                      { cabHpf, 0.0f },  { cabLpf, 1.0f },  { cabResonance, 0.0f } };
        for (const auto& a : added)
            EXPECT_EQ(program.getParameterValue(a.index), migrated ? a.value : 0.77f) << "parameter " << a.index;
        EXPECT_EQ(program.getVersion(), migrated ? 1500 : c.version);
        // setBank() stores name and version together, so the upgrade has to raise the one without
        // losing the other.
        EXPECT_EQ(program.getBank(), Vantor::String("Old Bank"));
    }
}

TEST_F(MigrationFixture, KeepsTheModifiedAndReadOnlyFlags)
{
    for (const bool modified : { false, true })
        for (const bool readOnly : { false, true })
        {
            SCOPED_TRACE(::testing::Message() << "modified " << modified << " read-only " << readOnly);
            Vantor::Program program = programOfVersion(0, 0.5f, 0.5f);
            // Changed before the read-only flag goes on, so that the flag has no say in whether
            // this value is taken.
            if (modified)
                program.setParameterValue(inputLevel, 0.9f);
            program.setReadOnly(readOnly);

            // The upgrade itself rewrites parameters and the version, yet a program that came in
            // unmodified must not leave as modified.
            upgradeProgram(program, builtInCabinets, 1500);

            EXPECT_EQ(program.isModified(), modified);
            EXPECT_EQ(program.isReadOnly(), readOnly);
            EXPECT_EQ(program.getVersion(), 1500);
            EXPECT_EQ(program.getParameterValue(cabModel), 0.0f); // read-only did not stop it
        }
}
