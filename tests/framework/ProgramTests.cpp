/*
 * Pins the behaviour of ParametricComponent and Program through their public calls, then the JSON
 * text a program writes and reads. The value tests change a freshly built program and compare its
 * current values, its saved values and its modified flag, three things that move separately. The
 * JSON tests turn text into a Variant with parsed, hand it to fromVariant and write back through
 * toVariant and jsonText, so exact strings also guard spacing, member order and number format.
 * RecordingListener collects the entries a program does not know. Each test builds its own
 * programs, so nothing carries over from one to the next.
 */
#include "foundation/JSON.h"
#include "framework/Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Vantor::JSON;
using Vantor::ParameterRange;
using Vantor::ParametricComponent;
using Vantor::Program;
using Vantor::String;
using Vantor::Variant;

namespace
{

// Starts from a newly constructed Variant, so toVariant has to make the object itself.
// WritingReplacesMembersOfTheGivenObject covers a Variant that already holds one.
std::string jsonText(const Program& program)
{
    Variant out;
    program.toVariant(out);
    return JSON::toString(out).toStdString();
}

// A parse error is recorded with EXPECT because the ASSERT macros only work in functions returning
// void. The calling test therefore runs on after an error, and the quoted text shows which input
// caused it.
Variant parsed(const std::string& text)
{
    Variant value;
    const Vantor::Result result = JSON::parse(String(text.c_str()), value);
    EXPECT_TRUE(result.wasOk()) << result.getMessage().toStdString() << " in " << text;
    return value;
}

// A program like a unit's: three named parameters and three metadata keys.
Program makeAmpProgram()
{
    // The tests rely on these positions and values: index 0 is Gain at 0.25, 1 is Bass at 0 and 2
    // is Volume at 1. The three values differ, so a mixed-up index shows. The metadata keys are
    // defined in another order than the one ampProgramText lists them in.
    Program program(String("Default"), 3, String("AmpSimulator"));
    program.defineParameter(0, String("Gain"), 0.25f, ParameterRange());
    program.defineParameter(1, String("Bass"), 0.0f, ParameterRange());
    program.defineParameter(2, String("Volume"), 1.0f, ParameterRange());
    program.defineMetadata(String("IRPath"), Variant(String("")));
    program.defineMetadata(String("InternalCabinet"), Variant("Cab 1"));
    program.defineMetadata(String("AmpCabinetLocked"), Variant(false));
    return program;
}

// Turns each reported entry into one line of text, so names, values and order of arrival can be
// compared with a single vector. The text is built during the call, so no reference to the
// program's data is kept.
struct RecordingListener : Program::UnknownEntryListener
{
    std::vector<std::string> entries;
    void unknownParameter(Program&, const ParametricComponent::Parameter& parameter) override
    {
        // std::to_string gives six decimals, so a value of 0.5 is recorded as 0.500000.
        entries.push_back("parameter " + parameter.name.toStdString() + " " + std::to_string(parameter.value));
    }
    void unknownMetadata(Program&, const ParametricComponent::Metadata& metadata) override
    {
        // Metadata can hold any JSON type, so the value is recorded in JSON form: a string keeps
        // its quotes and an array its brackets.
        entries.push_back("metadata " + metadata.name.toStdString() + " " +
                          JSON::toString(metadata.value).toStdString());
    }
};

// Serves as input and as expected output, so it must match the writer's format to the space. Bass
// stands as a plain 0 and has to come back that way, while 0.75 is written as 0.750000. The
// ${documents} part has to pass through as ordinary text, not expanded.
const char* const ampProgramText =
    "{ \"Model\" : \"AmpSimulator\", \"Name\" : \"Crunch\", \"Attributes\" : { \"Read Only\" : true, "
    "\"Copyable\" : false, \"Bank\" : \"Factory\", \"Version\" : 1500 }, \"Parameters\" : [ { \"Gain\" : "
    "0.750000 }, { \"Bass\" : 0 }, { \"Volume\" : 0.125000 } ], \"Metadata\" : { \"InternalCabinet\" : \"Cab 4\", "
    "\"AmpCabinetLocked\" : true, \"IRPath\" : \"${documents}/a.wav\" } }";

// Components and records

TEST(ParametricComponent, PlaceholdersAreNamedByIndexWithTheDefault)
{
    // No parameter is defined here, so this is the state each slot has straight after
    // construction: a name that can be looked up, and the constructor's default as both current
    // and saved value.
    ParametricComponent component(3, 0.5f);
    ASSERT_EQ(component.getNumParameters(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const ParametricComponent::Parameter& parameter = component.getParameter(i);
        EXPECT_EQ(parameter.name.toStdString(), "Parameter " + std::to_string(i));
        EXPECT_EQ(parameter.value, 0.5f);
        EXPECT_EQ(parameter.savedValue, 0.5f);
        EXPECT_EQ(parameter.range, ParameterRange());
        EXPECT_EQ(parameter.flags, 0u);
    }
    // Lookup compares case and answers -1 when nothing matches.
    EXPECT_EQ(component.indexOfParameter(String("Parameter 2")), 2);
    EXPECT_EQ(component.indexOfParameter(String("parameter 2")), -1);
}

// Setters given a bad index or an unknown key do nothing, and getters answer with a neutral value:
// 0 for a value, a record with a null name, a void Variant or a null pointer. With two parameters,
// index 2 is the first one past the end. The attempted 0.1 differs from the default 0.5, so a
// stray write would show in the last two checks.
TEST(ParametricComponent, OutOfRangeIndicesAndUnknownKeysTouchNothing)
{
    ParametricComponent component(2, 0.5f);
    component.setParameterValue(2, 0.1f);
    component.setParameterValue(-1, 0.1f);
    component.setParameterValue(String("Missing"), 0.1f);
    component.setParameterFlags(5, 4);
    component.setMetadata(String("Missing"), Variant(1));
    EXPECT_EQ(component.getParameterValue(2), 0.0f);
    EXPECT_TRUE(component.getParameter(7).name.isNull());
    EXPECT_TRUE(component.getMetadata(String("Missing")).isVoid());
    EXPECT_EQ(component.getMetadataRecord(String("Missing")), nullptr);
    EXPECT_EQ(component.getParameterValue(0), 0.5f);
    EXPECT_EQ(component.getParameterValue(1), 0.5f);
}

// A plain value is placed within the range and then limited to 0 to 1. In -90 to 0, -45 gives 45 /
// 90 = 0.5, 10 would give 100 / 90 and is held at 1, and -100 falls below the minimum and gives 0.
TEST(ParametricComponent, PlainValuesGoThroughTheRange)
{
    ParametricComponent component(1, 0.5f);
    ParameterRange range;
    range.min = -90.0f;
    range.max = 0.0f;
    component.setParameterRange(0, range);
    const float cases[][2] = { { -45.0f, 0.5f }, { 10.0f, 1.0f }, { 0.0f, 1.0f }, { -100.0f, 0.0f } };
    for (const auto& c : cases)
    {
        component.setParameterPlainValue(0, c[0]);
        EXPECT_EQ(component.getParameterValue(0), c[1]) << c[0];
    }
}

// Values and flags of a program

TEST(Program, ValueChangesMarkItModified)
{
    Program program = makeAmpProgram();
    EXPECT_FALSE(program.isModified());
    // Both calls store what the program already holds, and that must not count as a change.
    program.setParameterValue(0, 0.25f);
    program.setMetadata(String("InternalCabinet"), Variant("Cab 1"));
    EXPECT_FALSE(program.isModified());

    program.setParameterValue(String("Bass"), 0.5f);
    EXPECT_TRUE(program.isModified());
    EXPECT_EQ(program.getParameterValue(1), 0.5f);

    // A fresh program is needed because the flag is already set on the first one. The new value is
    // an integer where a string was defined, so a key's type is not fixed by its definition.
    Program other = makeAmpProgram();
    other.setMetadata(String("InternalCabinet"), Variant(4));
    EXPECT_TRUE(other.isModified());
    EXPECT_EQ(other.getMetadataValue(String("InternalCabinet")).getInt(), 4);
}

// NaN is unequal to itself, so a comparison of old and new value can never find it unchanged. The
// commit clears the flag first, which leaves the second, identical store as the only cause of the
// flag at the end.
TEST(Program, NanAlwaysCountsAsAChange)
{
    Program program(String("P"), 1, String(""));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    program.setParameterValue(0, nan);
    program.commit();
    ASSERT_FALSE(program.isModified());
    program.setParameterValue(0, nan);
    EXPECT_TRUE(program.isModified());
    EXPECT_TRUE(std::isnan(program.getParameterValue(0)));
}

// Read-only protects what is saved, not what is current. The name, the saved values and commit are
// refused without an error, while current values, bank and version can still be changed.
TEST(Program, ReadOnlyKeepsNameSavedValuesAndCommits)
{
    Program program = makeAmpProgram();
    program.setReadOnly(true);
    program.setName(String("Other"));
    program.setParameterSavedValue(0, 0.9f);
    program.setSavedMetadata(String("IRPath"), Variant("x"));
    // Gain has to differ from its saved 0.25 before the commit. A commit that went through would
    // then show twice: as a saved value of 0.6 and as a cleared modified flag.
    program.setParameterValue(0, 0.6f);
    program.commit();

    EXPECT_EQ(program.getName().toStdString(), "Default");
    EXPECT_EQ(program.getParameter(0).savedValue, 0.25f);
    EXPECT_EQ(program.getMetadataRecord(String("IRPath"))->savedValue.getStringRef().toStdString(), "");
    EXPECT_EQ(program.getParameterValue(0), 0.6f);
    EXPECT_TRUE(program.isModified());

    program.setBank(String("Bank"), 1400);
    EXPECT_EQ(program.getBank().toStdString(), "Bank");
    EXPECT_EQ(program.getVersion(), 1400);

    // Reverting is allowed on a read-only program because it only brings the saved values back,
    // here 0.6 to 0.25, and it clears the flag that the refused commit left set.
    program.revert(false);
    EXPECT_EQ(program.getParameterValue(0), 0.25f);
    EXPECT_FALSE(program.isModified());
}

// The number of parameters is fixed at construction. defineParameter fills an existing slot and
// ignores other indices; with two parameters, 2 and -1 both fall outside.
TEST(Program, DefineParameterKeepsTheListLength)
{
    Program program(String("P"), 2, String(""));
    program.defineParameter(2, String("Extra"), 0.1f, ParameterRange());
    program.defineParameter(-1, String("Extra"), 0.1f, ParameterRange());
    EXPECT_EQ(program.getNumParameters(), 2);

    ParameterRange range;
    range.max = 10.0f;
    // Defining sets the current and the saved value together, so a newly defined parameter has
    // nothing to revert. Slot 0 keeps its placeholder.
    program.defineParameter(1, String("Level"), 0.7f, range);
    ASSERT_EQ(program.getNumParameters(), 2);
    EXPECT_EQ(program.getParameter(1).name.toStdString(), "Level");
    EXPECT_EQ(program.getParameter(1).value, 0.7f);
    EXPECT_EQ(program.getParameter(1).savedValue, 0.7f);
    EXPECT_EQ(program.getParameter(1).range.max, 10.0f);
    EXPECT_EQ(program.getParameter(0).name.toStdString(), "Parameter 0");
}

// Values are matched by name, not by position: Volume is at index 0 in the source and at index 2
// here, so a copy by index would have put 0.3 into Gain.
TEST(Program, CopyValuesFromTouchesOnlySharedNamesAndKeys)
{
    Program program = makeAmpProgram();
    Program other(String("Other"), 2, String(""));
    other.defineParameter(0, String("Volume"), 0.3f, ParameterRange());
    other.defineParameter(1, String("Treble"), 0.9f, ParameterRange());
    other.defineMetadata(String("IRPath"), Variant("b.wav"));
    other.defineMetadata(String("Unknown"), Variant(3));

    program.copyValuesFrom(other);
    EXPECT_TRUE(program.isModified());
    EXPECT_EQ(program.getParameterValue(0), 0.25f);
    EXPECT_EQ(program.getParameterValue(1), 0.0f);
    EXPECT_EQ(program.getParameterValue(2), 0.3f);
    // Only the current value is taken over. The saved 1.0 stays, so a revert could still undo the
    // copy.
    EXPECT_EQ(program.getParameter(2).savedValue, 1.0f);
    EXPECT_EQ(program.getMetadata(String("IRPath")).getStringRef().toStdString(), "b.wav");
    // A key that the program has not defined is dropped, not added, which the count of three
    // confirms.
    EXPECT_EQ(program.getMetadataRecord(String("Unknown")), nullptr);
    EXPECT_EQ(program.getMetadataMap().size(), 3);
}

// The ways of copying treat state differently. The copy constructor keeps saved values and the
// read-only and unsaved flags; building under a new name starts with clear flags and takes the
// source's current values as saved ones. The source has Gain at 0.8 with 0.25 saved, so the two
// can be told apart. In no case does the modified flag come along.
TEST(Program, CopiesAreDeepAndNotModified)
{
    Program source = makeAmpProgram();
    source.setParameterValue(0, 0.8f);
    source.setReadOnly(true);
    source.setUnsaved(true);
    source.setBank(String("Bank"), 1500);

    Program copy(source);
    EXPECT_FALSE(copy.isModified());
    EXPECT_TRUE(copy.isReadOnly());
    EXPECT_TRUE(copy.isUnsaved());
    EXPECT_EQ(copy.getParameter(0).savedValue, 0.25f);
    // A parameter list or metadata map shared between the two objects would let these writes reach
    // the source.
    copy.setParameterValue(0, 0.1f);
    copy.setMetadata(String("IRPath"), Variant("c.wav"));
    EXPECT_EQ(source.getParameterValue(0), 0.8f);
    EXPECT_EQ(source.getMetadata(String("IRPath")).getStringRef().toStdString(), "");

    // The new program's saved Gain is 0.8, the source's current value, where the plain copy above
    // has 0.25. The bank is still inherited.
    Program renamed(String("Renamed"), source);
    EXPECT_EQ(renamed.getName().toStdString(), "Renamed");
    EXPECT_FALSE(renamed.isReadOnly() || renamed.isUnsaved() || renamed.isModified());
    EXPECT_TRUE(renamed.isCopyable());
    EXPECT_EQ(renamed.getParameter(0).savedValue, 0.8f);
    EXPECT_EQ(renamed.getBank().toStdString(), "Bank");

    Program stamped(String("Stamped"), source, String("Other Bank"), 1400);
    EXPECT_EQ(stamped.getBank().toStdString(), "Other Bank");
    EXPECT_EQ(stamped.getVersion(), 1400);

    // The target differs in length, name and model and is marked modified, so anything that
    // assignment failed to replace would show below.
    Program assigned(String("X"), 1, String("Y"));
    assigned.setModified();
    assigned = source;
    EXPECT_EQ(assigned.getNumParameters(), 3);
    EXPECT_EQ(assigned.getName().toStdString(), "Default");
    EXPECT_EQ(assigned.getModel().toStdString(), "AmpSimulator");
    EXPECT_TRUE(assigned.isReadOnly() && assigned.isUnsaved());
    EXPECT_FALSE(assigned.isModified());
    EXPECT_EQ(assigned.getParameterValue(0), 0.8f);
    // Assigning to itself must not empty the parameter list before it is read.
    assigned = assigned;
    EXPECT_EQ(assigned.getNumParameters(), 3);
}

// JSON form

TEST(ProgramJson, NewProgramWritesItsExactText)
{
    // With no metadata defined there is no Metadata member at all, unlike a program whose keys are
    // all flagged NotStored, which writes an empty object. An unset bank is written as null.
    EXPECT_EQ(jsonText(Program(String("Default"), 3, String("Unit"))),
              "{ \"Model\" : \"Unit\", \"Name\" : \"Default\", \"Attributes\" : { \"Read Only\" : false, "
              "\"Copyable\" : true, \"Bank\" : null, \"Version\" : 0 }, \"Parameters\" : [ { \"Parameter 0\" : "
              "0.500000 }, { \"Parameter 1\" : 0.500000 }, { \"Parameter 2\" : 0.500000 } ] }");
    // Parameters is written even when there are none, as an array with two spaces between its
    // brackets.
    EXPECT_EQ(jsonText(Program(String("Empty"), 0, String(""))),
              "{ \"Model\" : null, \"Name\" : \"Empty\", \"Attributes\" : { \"Read Only\" : false, "
              "\"Copyable\" : true, \"Bank\" : null, \"Version\" : 0 }, \"Parameters\" : [  ] }");
}

TEST(ProgramJson, ExactTextReadsAndWritesBackUnchanged)
{
    Program program = makeAmpProgram();
    // Moves Bass away from 0, so the 0 in the text really has to be read. It also sets the
    // modified flag, which a successful read has to clear.
    program.setParameterValue(1, 0.4f);
    ASSERT_TRUE(program.fromVariant(parsed(ampProgramText), nullptr).wasOk());

    EXPECT_EQ(program.getName().toStdString(), "Crunch");
    EXPECT_TRUE(program.isReadOnly());
    EXPECT_FALSE(program.isCopyable());
    EXPECT_EQ(program.getBank().toStdString(), "Factory");
    EXPECT_EQ(program.getVersion(), 1500);
    EXPECT_FALSE(program.isModified());
    const float values[] = { 0.75f, 0.0f, 0.125f };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(program.getParameterValue(i), values[i]);
        // Reading sets the saved value along with the current one, so a program that has just been
        // read has nothing to revert.
        EXPECT_EQ(program.getParameter(i).savedValue, values[i]);
    }
    EXPECT_EQ(program.getMetadata(String("InternalCabinet")).getStringRef().toStdString(), "Cab 4");
    EXPECT_TRUE(program.getMetadataRecord(String("AmpCabinetLocked"))->savedValue.getBool());

    // Metadata follow the map's bucket order, not the order of definition.
    EXPECT_EQ(jsonText(program), ampProgramText);
}

// Writing merges into the object it is given. Name gets its new value but keeps its first place,
// the foreign member Extra survives, and members that were absent are appended in the usual order.
TEST(ProgramJson, WritingReplacesMembersOfTheGivenObject)
{
    Variant out = parsed("{ \"Name\" : \"Old\", \"Extra\" : 1 }");
    Program(String("New"), 1, String("M")).toVariant(out);
    EXPECT_EQ(JSON::toString(out).toStdString(),
              "{ \"Name\" : \"New\", \"Extra\" : 1, \"Model\" : \"M\", \"Attributes\" : { \"Read Only\" : false, "
              "\"Copyable\" : true, \"Bank\" : null, \"Version\" : 0 }, \"Parameters\" : [ { \"Parameter 0\" : "
              "0.500000 } ] }");
}

// A flagged parameter takes its whole array element with it, so an element's position in the array
// does not tell the parameter's index and reading has to go by name. Flagged metadata leave the
// Metadata object in place, empty.
TEST(ProgramJson, EntriesFlaggedNotStoredAreLeftOut)
{
    Program program = makeAmpProgram();
    program.setParameterFlags(1, ParametricComponent::NotStored);
    for (const char* key : { "IRPath", "InternalCabinet", "AmpCabinetLocked" })
        program.setMetadataFlags(String(key), ParametricComponent::NotStored);
    const std::string text = jsonText(program);
    EXPECT_EQ(text.find("Bass"), std::string::npos);
    EXPECT_NE(text.find("\"Parameters\" : [ { \"Gain\" : 0.250000 }, { \"Volume\" : 1.000000 } ]"), std::string::npos);
    EXPECT_NE(text.find("\"Metadata\" : {  }"), std::string::npos);
}

// A failed read is not undone, so the rows also show the order of reading. The name is checked
// first, before the model is touched. Model and attributes are stored before Parameters is
// checked, and the new name only after that check: the fourth row ends with model M and read-only
// set but the old name. An error in Metadata comes last and leaves the new name and Gain at 0.5.
TEST(ProgramJson, FailuresReportTheirMessageAndKeepWhatWasRead)
{
    struct Case
    {
        const char* text;
        const char* message;
        const char* name;
        const char* model;
        bool readOnly;
        float gain;
    };
    // In the last row a null Metadata is taken as no metadata and the read succeeds, while an
    // array or a string there is an error.
    const Case cases[] = {
        { "[ 1 ]", "JSON root is not an Object.", "Default", "AmpSimulator", false, 0.25f },
        { "{ \"Model\" : \"M\", \"Parameters\" : [ ] }", "Program Name not valid.", "Default", "AmpSimulator", false,
          0.25f },
        { "{ \"Name\" : 3, \"Parameters\" : [ ] }", "Program Name not valid.", "Default", "AmpSimulator", false,
          0.25f },
        { "{ \"Name\" : \"N\", \"Model\" : \"M\", \"Attributes\" : { \"Read Only\" : true }, \"Parameters\" : { } }",
          "Parameters array not valid.", "Default", "M", true, 0.25f },
        { "{ \"Name\" : \"N\", \"Parameters\" : [ { \"Gain\" : 0.5 } ], \"Metadata\" : [ ] }",
          "Metadata object not valid.", "N", "AmpSimulator", false, 0.5f },
        { "{ \"Name\" : \"N\", \"Parameters\" : [ { \"Gain\" : 0.5 } ], \"Metadata\" : \"x\" }",
          "Metadata object not valid.", "N", "AmpSimulator", false, 0.5f },
        { "{ \"Name\" : \"N\", \"Parameters\" : [ { \"Gain\" : 0.5 } ], \"Metadata\" : null }", "OK", "N",
          "AmpSimulator", false, 0.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Program program = makeAmpProgram();
        // Set beforehand so that the last check can tell the outcomes apart: success clears the
        // flag, failure leaves it standing.
        program.setModified();
        const Vantor::Result result = program.fromVariant(parsed(c.text), nullptr);
        EXPECT_EQ(result.wasOk(), std::string(c.message) == "OK");
        // The code is 0 for success and failure alike, so callers have to ask wasOk or look at the
        // message.
        EXPECT_EQ(result.getCode(), 0);
        EXPECT_EQ(result.getMessage().toStdString(), c.message);
        EXPECT_EQ(program.getName().toStdString(), c.name);
        EXPECT_EQ(program.getModel().toStdString(), c.model);
        EXPECT_EQ(program.isReadOnly(), c.readOnly);
        EXPECT_EQ(program.getParameterValue(0), c.gain);
        EXPECT_EQ(program.isModified(), !result.wasOk());
    }
}

// An Attributes object resets what it leaves out: read-only to false, copyable to true and the
// version to 0, while the bank stays as it was. If the member is no object, as in the row with 5,
// nothing changes. Types are strict: 1500.0 is not an integer and gives version 0, and 1 or "no"
// is not a boolean, so the default applies.
TEST(ProgramJson, AttributesReadWithTheirDefaults)
{
    struct Case
    {
        const char* attributes;
        bool readOnly, copyable;
        const char* bank;
        int version;
    };
    // The program starts read-only, not copyable, in "Start" at version 1300.
    const Case cases[] = {
        { "", true, false, "Start", 1300 },
        { ", \"Attributes\" : { }", false, true, "Start", 0 },
        { ", \"Attributes\" : { \"Version\" : 1500.0 }", false, true, "Start", 0 },
        { ", \"Attributes\" : { \"Version\" : 1400, \"Bank\" : \"B\" }", false, true, "B", 1400 },
        { ", \"Attributes\" : { \"Read Only\" : 1, \"Copyable\" : \"no\", \"Bank\" : null }", false, true, "Start", 0 },
        { ", \"Attributes\" : 5", true, false, "Start", 1300 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Program program(String("P"), 1, String(""));
        // This first read moves all four attributes away from their defaults. Otherwise a reset
        // attribute and an untouched one would look the same after the second read.
        ASSERT_TRUE(program
                        .fromVariant(parsed("{ \"Name\" : \"Q\", \"Parameters\" : [ ], \"Attributes\" : { \"Read "
                                            "Only\" : true, \"Copyable\" : false, \"Bank\" : \"Start\", "
                                            "\"Version\" : 1300 } }"),
                                     nullptr)
                        .wasOk());
        // The program is read-only by now, and the second read still has to go through. The
        // attributes text brings its own leading comma.
        ASSERT_TRUE(
            program
                .fromVariant(parsed(std::string("{ \"Name\" : \"A\", \"Parameters\" : [ ]") + c.attributes + " }"),
                             nullptr)
                .wasOk());
        EXPECT_EQ(program.getName().toStdString(), "A");
        EXPECT_EQ(program.isReadOnly(), c.readOnly);
        EXPECT_EQ(program.isCopyable(), c.copyable);
        EXPECT_EQ(program.getBank().toStdString(), c.bank);
        EXPECT_EQ(program.getVersion(), c.version);
    }
}

// Each array element stands for one parameter, so in an object with two members only the first
// counts and Bass stays at 0. Elements that are no object, empty objects, unknown names and values
// that are no number are passed over without failing the read. When a name occurs twice, the later
// one wins: 0.1, then 0.2.
TEST(ProgramJson, ParameterElementsAreReadOrSkipped)
{
    struct Case
    {
        const char* parameters;
        float gain, bass;
    };
    // Gain starts at 0.25 and Bass at 0.
    const Case cases[] = {
        { "[ { \"Gain\" : 1 } ]", 1.0f, 0.0f },
        { "[ { \"Gain\" : \"1\" } ]", 0.25f, 0.0f },
        { "[ { \"Gain\" : 0.3, \"Bass\" : 0.2 } ]", 0.3f, 0.0f },
        { "[ 0.5, [ 0.5 ], { }, { \"Bass\" : 0.5 } ]", 0.25f, 0.5f },
        { "[ { \"gain\" : 0.9 } ]", 0.25f, 0.0f },
        { "[ { \"Gain\" : 0.1 }, { \"Gain\" : 0.2 } ]", 0.2f, 0.0f },
        { "[ { \"Gain\" : null }, { \"Bass\" : true } ]", 0.25f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parameters);
        Program program = makeAmpProgram();
        ASSERT_TRUE(program
                        .fromVariant(parsed(std::string("{ \"Name\" : \"A\", \"Parameters\" : ") + c.parameters + " }"),
                                     nullptr)
                        .wasOk());
        // Compared with a small tolerance, because values such as 0.3 come from decimal text and
        // have no exact float form.
        EXPECT_FLOAT_EQ(program.getParameterValue(0), c.gain);
        EXPECT_FLOAT_EQ(program.getParameter(0).savedValue, c.gain);
        EXPECT_FLOAT_EQ(program.getParameterValue(1), c.bass);
        EXPECT_EQ(program.getParameterValue(2), 1.0f);
    }
}

// Bank files and host states are outside input: a program never stores a
// parameter value outside 0 to 1.
TEST(ProgramJson, OutOfRangeValuesAreClampedAndNonFiniteOnesSkipped)
{
    // JSON text has no notation for infinity or NaN, so these values are put into the Variant tree
    // directly instead of being parsed.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        Variant value;
        float stored;
    };
    // Finite numbers are limited, integers as well as doubles. 1e300 does not fit a float, so the
    // limit has to be applied before narrowing. The infinities are skipped, not limited to an end,
    // and leave the defined 0.25 in place.
    const Case cases[] = {
        { Variant(1.5), 1.0f },   { Variant(-0.25), 0.0f }, { Variant(7), 1.0f },
        { Variant(-3), 0.0f },    { Variant(1e300), 1.0f }, { Variant(inf), 0.25f },
        { Variant(-inf), 0.25f }, { Variant(nan), 0.25f },  { Variant(0.5), 0.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(JSON::toString(c.value).toStdString());
        Variant json = parsed("{ \"Name\" : \"A\" }");
        Variant element(Variant::Type::Object);
        element.getObjectRef().setValue(String("Gain"), c.value);
        Vantor::Array<Variant> elements;
        elements.add(element);
        json.getObjectRef().setValue(String("Parameters"), Variant(elements));

        RecordingListener listener;
        Program program = makeAmpProgram();
        ASSERT_TRUE(program.fromVariant(json, &listener).wasOk());
        EXPECT_EQ(program.getParameterValue(0), c.stored);
        EXPECT_EQ(program.getParameter(0).savedValue, c.stored);
        // Gain is a known name, so a skipped value is not reported as an unknown entry.
        EXPECT_TRUE(listener.entries.empty());
    }
    // Takes the same limit through the parser: 2.5e1 is 25 and is stored as 1.
    Program program = makeAmpProgram();
    ASSERT_TRUE(program.fromVariant(parsed("{ \"Name\" : \"A\", \"Parameters\" : [ { \"Gain\" : 2.5e1 } ] }"), nullptr)
                    .wasOk());
    EXPECT_EQ(program.getParameterValue(0), 1.0f);
}

// Names and keys are compared with case, so gain and irpath count as unknown although Gain and
// IRPath exist. Treble is given as 2 but reaches the listener as 1, so the limit is applied before
// the report. Parameters are reported before metadata.
TEST(ProgramJson, UnknownNamesAndKeysGoToTheListener)
{
    RecordingListener listener;
    Program program = makeAmpProgram();
    ASSERT_TRUE(program
                    .fromVariant(parsed("{ \"Name\" : \"A\", \"Parameters\" : [ { \"gain\" : 0.5 }, { \"Treble\" : 2 } "
                                        "], \"Metadata\" : { \"irpath\" : \"x\", \"IRPath\" : \"y\", \"Other\" : [ 1 ] "
                                        "} }"),
                                 &listener)
                    .wasOk());
    EXPECT_EQ(listener.entries, (std::vector<std::string>{ "parameter gain 0.500000", "parameter Treble 1.000000",
                                                           "metadata irpath \"x\"", "metadata Other [ 1 ]" }));
    EXPECT_EQ(program.getParameterValue(0), 0.25f);
    EXPECT_EQ(program.getMetadata(String("IRPath")).getStringRef().toStdString(), "y");
    EXPECT_EQ(program.getMetadataRecord(String("IRPath"))->savedValue.getStringRef().toStdString(), "y");
}

// Reading replaces the name and the saved values, which setName and setParameterSavedValue refuse
// on a read-only program. The text has no Attributes, so read-only stays set, and the unsaved flag
// is not part of the JSON form at all.
TEST(ProgramJson, ReadingIgnoresReadOnlyAndKeepsUnsaved)
{
    Program program = makeAmpProgram();
    program.setReadOnly(true);
    program.setUnsaved(true);
    ASSERT_TRUE(
        program.fromVariant(parsed("{ \"Name\" : \"A\", \"Parameters\" : [ { \"Gain\" : 0.5 } ] }"), nullptr).wasOk());
    EXPECT_EQ(program.getName().toStdString(), "A");
    EXPECT_EQ(program.getParameter(0).savedValue, 0.5f);
    EXPECT_TRUE(program.isReadOnly());
    EXPECT_TRUE(program.isUnsaved());
}

TEST(ProgramJson, RoundTripKeepsValuesToSixDecimals)
{
    Program program = makeAmpProgram();
    program.setParameterValue(0, 0.3333333f);
    program.setParameterValue(2, 0.1f);
    // The value contains real backslashes and quotes, so writing has to escape both and parsing
    // has to restore them.
    program.setMetadata(String("IRPath"), Variant("${documents}/Orvo/a \\\"b\\\".wav"));
    program.setBank(String("My Bank"), 1500);

    Variant json;
    program.toVariant(json);
    Variant reparsed;
    ASSERT_TRUE(JSON::parse(JSON::toString(json), reparsed).wasOk());
    Program back = makeAmpProgram();
    ASSERT_TRUE(back.fromVariant(reparsed, nullptr).wasOk());
    // 0.3333333 is written as 0.333333, so the seventh digit is lost and the comparison is with
    // the shortened number.
    EXPECT_NEAR(back.getParameterValue(0), 0.333333f, 1e-7f);
    EXPECT_FLOAT_EQ(back.getParameterValue(2), 0.1f);
    EXPECT_EQ(back.getMetadata(String("IRPath")), program.getMetadata(String("IRPath")));
    EXPECT_EQ(back.getBank().toStdString(), "My Bank");
    EXPECT_FALSE(back.isModified());
    // Writing the reread program gives the same text again: the rounding happens once and values
    // do not drift with further saves.
    EXPECT_EQ(jsonText(back), jsonText(program));
}

} // namespace
