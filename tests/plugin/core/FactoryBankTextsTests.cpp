#include "foundation/JSON.h"
#include "framework/ProgramBank.h"
#include "plugin/core/FactoryBankTexts.h"
#include "plugin/core/ImpulseResponseCabinetMap.h"
#include "plugin/core/PluginProperties.h"
#include "plugin/core/ProcessorParameters.h"
#include "plugin/core/ProgramMigration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace ProcessorParameters;

using Vantor::JSON;
using Vantor::NamedVariantArray;
using Vantor::String;
using Vantor::Variant;

namespace
{

// What each factory text must be.
struct BankRules
{
    const char* text;
    const char* name;
    const char* applicationVersion;
    int numPrograms;
    bool twoDigitSerial;
    const char* titlePrefix;
    std::vector<std::string> programAttributeOrder;
    bool compactAttributes;       // "Attributes" and the names inside it followed by ": "
    std::set<int> lockedPrograms; // numbered from 1
    bool impulseResponses;
    std::vector<std::string> firstProgram; // the 63 values as written
};

const std::vector<BankRules>& banks()
{
    static const std::vector<BankRules>
        rules = {
            { artistBankText,
              "Tavish Orrin",
              "0.8.3",
              25,
              true,
              "",
              { "Bank", "Read Only" },
              true,
              { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 16, 17, 18, 19 },
              false,
              { "0.500000", "1.000000", "0",        "0.333203", "1.000000", "0",        "0.500000", "0.500000",
                "1.000000", "0.500000", "0.500000", "1.000000", "0",        "0.500000", "0",        "1.000000",
                "1.000000", "1.000000", "0",        "1.000000", "0",        "0",        "0.195187", "0.500000",
                "0.501628", "0.699329", "0.503609", "0.496047", "0.500688", "0.498423", "0.304844", "0",
                "0.500000", "0.500000", "0.500000", "0.500000", "0.500000", "0.500000", "0",        "0.500000",
                "0.500000", "0.500000", "0.500000", "0.500000", "0.500000", "0",        "0.500000", "0.500000",
                "0.500000", "0.500000", "0.500000", "0.500000", "0",        "0.500000", "0.500000", "0.500000",
                "0.500000", "0.500000", "0.500000", "1.000000", "0.083333", "0",        "0.749047" } },
            { secondArtistBankText,
              "Rowan Kestell",
              "0.9.4",
              7,
              true,
              "",
              { "Read Only", "Bank" },
              false,
              {},
              false,
              { "0.500000", "1.000000", "0",        "0.333203", "0",        "0",        "0.500000", "0.500000",
                "1.000000", "0.500000", "0.500000", "1.000000", "0",        "0.500000", "0",        "1.000000",
                "1.000000", "0",        "0",        "1.000000", "0.300000", "0",        "0.500000", "0.500000",
                "1.000000", "0.500000", "0.500000", "0.500000", "0.500000", "0.500000", "0.304844", "1.000000",
                "0.581906", "0.675266", "0.234953", "0.761031", "0.506750", "0.219907", "1.000000", "0.859334",
                "0.389359", "0.205859", "0.722438", "1.000000", "0.127563", "0",        "0.500000", "0.500000",
                "0.500000", "0.500000", "0.500000", "0.500000", "0",        "0.500000", "0.500000", "0.500000",
                "0.500000", "0.500000", "0.500000", "1.000000", "0.416667", "0",        "0.498688" } },
            { vendorBankText,
              "Orvo Duvaz",
              "0.8.3",
              13,
              false,
              "Orvo Duvaz - ",
              { "Bank", "Read Only" },
              true,
              {},
              true,
              { "0.500219", "1.000000", "0",        "0.333203", "1.000000", "0",        "0.215958", "0.500000",
                "1.000000", "0.504656", "0.504125", "1.000000", "0",        "0.506047", "0",        "0.501687",
                "1.000000", "1.000000", "0",        "1.000000", "0.100000", "0",        "0.501000", "0.499000",
                "0.507609", "0.801169", "0.503328", "0.497656", "0.495797", "0.501532", "0.203531", "1.000000",
                "0.596797", "0.369234", "0.503766", "0.499031", "0.500484", "0.122766", "1.000000", "0.538187",
                "0.480594", "0.501797", "0.483172", "0.496375", "0.202625", "1.000000", "0.612766", "0.751453",
                "1.000000", "0.500141", "0.677281", "0.391187", "0",        "0.400984", "0.204422", "0.707203",
                "0.664766", "0.655641", "0.546328", "1.000000", "0.916667", "0.166667", "1.000000" } },
        };
    return rules;
}

// Host indices 0 to 58 and 68 to 71.
std::vector<std::string> storedParameterNames()
{
    std::vector<std::string> names;
    for (int index = 0; index < ProcessorParameters::count; ++index)
        if (index <= 58 || (index >= 68 && index <= 71))
            names.push_back(ProcessorParameters::getName(index));
    return names;
}

std::vector<std::string> memberNames(const Variant& object)
{
    std::vector<std::string> names;
    for (int i = 0; i < object.getObjectRef().size(); ++i)
        names.push_back(object.getObjectRef()[i].getName().toStdString());
    return names;
}

const Variant& member(const Variant& object, const char* name)
{
    return object.getObjectRef().getValue(String(name));
}

double number(const Variant& value)
{
    return value.isInt() ? value.getInt() : value.getDouble();
}

Variant parse(const char* text)
{
    Variant json;
    EXPECT_TRUE(JSON::parse(String(text), json).wasOk());
    return json;
}

// One program's values by name.
struct ProgramValues
{
    double operator[](const std::string& name) const
    {
        for (int i = 0; i < parameters.getArrayRef().size(); ++i)
        {
            const NamedVariantArray& entry = parameters.getArrayRef()[i].getObjectRef();
            if (entry[0].getName().toStdString() == name)
                return number(entry[0].getValue());
        }
        ADD_FAILURE() << "no parameter " << name;
        return -1.0;
    }

    Variant parameters;
};

std::vector<ProgramValues> valuesOf(const Variant& bank)
{
    std::vector<ProgramValues> values;
    const Vantor::Array<Variant>& programs = member(bank, "Programs").getArrayRef();
    for (int i = 0; i < programs.size(); ++i)
        values.push_back({ member(programs[i], "Parameters") });
    return values;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

int cabinetChoice(double cabModel)
{
    return std::min(static_cast<int>(6 * cabModel), 5) + 1;
}

int ampSlot(double ampModel)
{
    return std::min(static_cast<int>(5 * ampModel), 4) + 1;
}

} // namespace

TEST(FactoryBankTexts, AreOneLineOfPlainAscii)
{
    for (const BankRules& bank : banks())
    {
        const std::string text = bank.text;
        ASSERT_FALSE(text.empty());
        for (char c : text)
            ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << bank.name << " holds character " << static_cast<int>(c);
        EXPECT_EQ(text.front(), '{');
        EXPECT_EQ(text.back(), '}');
    }
}

// Written back by the JSON writer, each text comes out byte for byte (with the compact
// "Attributes" spacing where the bank has it): member order, spacing and number forms all hold.
TEST(FactoryBankTexts, HaveTheWritersSpacingAndNumberForms)
{
    for (const BankRules& bank : banks())
    {
        std::string written = JSON::toString(parse(bank.text)).toStdString();
        if (bank.compactAttributes)
        {
            written = replaceAll(written, "\"Attributes\" : ", "\"Attributes\": ");
            written = replaceAll(written, "\"Read Only\" : ", "\"Read Only\": ");
            written = replaceAll(written, "\"Bank\" : ", "\"Bank\": ");
        }
        EXPECT_EQ(written, bank.text) << bank.name;
    }
}

TEST(FactoryBankTexts, BankObjectsHaveTheirFixedMembers)
{
    const PluginProperties& product = PluginProperties::getInstance();

    for (const BankRules& bank : banks())
    {
        const Variant json = parse(bank.text);
        EXPECT_EQ(memberNames(json),
                  (std::vector<std::string>{ "Name", "Application", "Attributes", "Programs", "Default Program" }));
        EXPECT_EQ(member(json, "Name"), Variant(bank.name));

        const Variant& application = member(json, "Application");
        EXPECT_EQ(memberNames(application), (std::vector<std::string>{ "Name", "Vendor", "Version" }));
        EXPECT_EQ(member(application, "Name"), Variant(product.getDisplayName()));
        EXPECT_EQ(member(application, "Vendor"), Variant(product.getVendor()));
        EXPECT_EQ(member(application, "Version"), Variant(bank.applicationVersion));

        const Variant& attributes = member(json, "Attributes");
        EXPECT_EQ(memberNames(attributes), (std::vector<std::string>{ "Read Only" }));
        EXPECT_EQ(member(attributes, "Read Only"), Variant(true));

        ASSERT_TRUE(member(json, "Programs").isArray());
        EXPECT_EQ(member(json, "Programs").getArrayRef().size(), bank.numPrograms) << bank.name;
        EXPECT_TRUE(member(json, "Default Program").isInt());
        EXPECT_EQ(member(json, "Default Program").getInt(), 0);
    }
}

TEST(FactoryBankTexts, ProgramsHaveTheirFixedMembers)
{
    const std::vector<std::string> parameterNames = storedParameterNames();
    ASSERT_EQ(parameterNames.size(), 63u);

    for (const BankRules& bank : banks())
    {
        const Variant json = parse(bank.text);
        const Vantor::Array<Variant>& programs = member(json, "Programs").getArrayRef();
        std::set<std::string> titles;

        for (int i = 0; i < programs.size(); ++i)
        {
            const Variant& program = programs[i];
            const std::string where = std::string(bank.name) + " program " + std::to_string(i + 1);
            EXPECT_EQ(memberNames(program),
                      (std::vector<std::string>{ "Model", "Name", "Attributes", "Parameters", "Metadata" }))
                << where;
            EXPECT_TRUE(member(program, "Model").isVoid()) << where;

            char serial[8];
            std::snprintf(serial, sizeof(serial), bank.twoDigitSerial ? "%02d " : "%d ", i + 1);
            const std::string name = member(program, "Name").getString().toStdString();
            const std::string prefix = serial + std::string(bank.titlePrefix);
            ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << where << ": " << name;
            const std::string title = name.substr(prefix.size());
            EXPECT_FALSE(title.empty()) << where;
            EXPECT_NE(title.front(), ' ') << where;
            EXPECT_TRUE(titles.insert(title).second) << where << " repeats the title " << title;

            const Variant& attributes = member(program, "Attributes");
            EXPECT_EQ(memberNames(attributes), bank.programAttributeOrder) << where;
            EXPECT_EQ(member(attributes, "Bank"), Variant(bank.name)) << where;
            EXPECT_EQ(member(attributes, "Read Only"), Variant(true)) << where;

            const Vantor::Array<Variant>& parameters = member(program, "Parameters").getArrayRef();
            ASSERT_EQ(parameters.size(), 63) << where;
            for (int p = 0; p < parameters.size(); ++p)
            {
                ASSERT_TRUE(parameters[p].isObject()) << where;
                EXPECT_EQ(memberNames(parameters[p]), (std::vector<std::string>{ parameterNames[size_t(p)] })) << where;
                const Variant& value = parameters[p].getObjectRef()[0].getValue();
                ASSERT_TRUE(value.isNumber()) << where << " " << parameterNames[static_cast<size_t>(p)];
                EXPECT_GE(number(value), 0.0) << where << " " << parameterNames[static_cast<size_t>(p)];
                EXPECT_LE(number(value), 1.0) << where << " " << parameterNames[static_cast<size_t>(p)];
            }

            const Variant& metadata = member(program, "Metadata");
            EXPECT_EQ(memberNames(metadata), (std::vector<std::string>{ "AmpCabinetLocked", "IRPath" })) << where;
            EXPECT_EQ(member(metadata, "AmpCabinetLocked"), Variant(bank.lockedPrograms.count(i + 1) > 0)) << where;
            EXPECT_TRUE(member(metadata, "IRPath").isString()) << where;
        }
    }
}

TEST(FactoryBankTexts, FirstProgramsHoldTheirValues)
{
    const std::vector<std::string> parameterNames = storedParameterNames();

    for (const BankRules& bank : banks())
    {
        const Variant json = parse(bank.text);
        const Variant& first = member(json, "Programs").getArrayRef()[0];
        const Vantor::Array<Variant>& parameters = member(first, "Parameters").getArrayRef();
        ASSERT_EQ(bank.firstProgram.size(), 63u);

        for (int p = 0; p < parameters.size(); ++p)
        {
            Vantor::Array<Variant> single;
            single.add(parameters[p].getObjectRef()[0].getValue());
            EXPECT_EQ(JSON::toString(Variant(single)).toStdString(), "[ " + bank.firstProgram[size_t(p)] + " ]")
                << bank.name << " " << parameterNames[static_cast<size_t>(p)];
        }
    }
}

TEST(FactoryBankTexts, ValuesKeepTheirFixedValuesAndSets)
{
    const std::set<double> ampModels{ 0.0, 0.1, 0.3, 0.5, 0.7, 0.9 };
    const std::set<double> builtInCabinets{ 0.083333, 0.25, 0.416667, 0.583333, 0.75 };
    const std::set<double> routings{ 0.0, 0.166667, 0.5 };
    const char* const fixedOne[] = { "Tuner Status", "Delay Position", "Amp Status", "Cab Status" };
    const char* const fixedZero[] = { "Noise Gate Status", "Reverb Pre Delay", "OD Model" };
    const char* const switches[] = { "Stomps Status", "Delay Status", "Delay BPM Sync", "Reverb Status", "OD Status",
                                     "Amp2 Mode",     "Amp3 Mode",    "Amp4 Mode",      "Amp5 Mode" };

    for (const BankRules& bank : banks())
    {
        const std::vector<ProgramValues> programs = valuesOf(parse(bank.text));
        const bool artist = std::strcmp(bank.name, "Tavish Orrin") == 0;
        int reverbBeforeAmp = 0;
        int otherThresholds = 0;

        for (size_t i = 0; i < programs.size(); ++i)
        {
            const ProgramValues& values = programs[i];
            const std::string where = std::string(bank.name) + " program " + std::to_string(i + 1);

            for (const char* name : fixedOne)
                EXPECT_EQ(values[name], 1.0) << where << " " << name;
            for (const char* name : fixedZero)
                EXPECT_EQ(values[name], 0.0) << where << " " << name;
            for (const char* name : switches)
                EXPECT_TRUE(values[name] == 0.0 || values[name] == 1.0) << where << " " << name;

            EXPECT_EQ(ampModels.count(values["Amp Model"]), 1u) << where;
            EXPECT_EQ(routings.count(values["Routing"]), 1u) << where;
            if (bank.impulseResponses)
            {
                EXPECT_EQ(values["Cab Model"], 0.916667) << where;
            }
            else
            {
                EXPECT_EQ(builtInCabinets.count(values["Cab Model"]), 1u) << where;
            }

            if (bank.lockedPrograms.count(static_cast<int>(i) + 1) > 0)
            {
                EXPECT_EQ(cabinetChoice(values["Cab Model"]), ampSlot(values["Amp Model"])) << where;
            }

            EXPECT_TRUE(values["Reverb Position"] == 0.0 || values["Reverb Position"] == 1.0) << where;
            reverbBeforeAmp += values["Reverb Position"] == 0.0 ? 1 : 0;
            otherThresholds += values["Noise Gate Threshold"] != 0.333203 ? 1 : 0;
        }

        EXPECT_EQ(reverbBeforeAmp, artist ? 1 : 0) << bank.name;
        EXPECT_EQ(otherThresholds, artist ? 2 : 0) << bank.name;
    }
}

TEST(FactoryBankTexts, OnlyTheVendorsProgramsNameImpulseResponses)
{
    for (const BankRules& bank : banks())
    {
        const Variant json = parse(bank.text);
        const Vantor::Array<Variant>& programs = member(json, "Programs").getArrayRef();
        for (int i = 0; i < programs.size(); ++i)
        {
            const std::string path = member(member(programs[i], "Metadata"), "IRPath").getString().toStdString();
            if (!bank.impulseResponses)
            {
                EXPECT_EQ(path, "") << bank.name << " program " << i + 1;
                continue;
            }
            const int file = i < 10 ? i + 1 : i < 12 ? 11 : 12;
            char expected[128];
            std::snprintf(expected, sizeof(expected), "${documents}/Orvo/Sonorum/Tavish Orrin/IRs/Orvo Cab IR %02d.wav",
                          file);
            EXPECT_EQ(path, expected) << "program " << i + 1;
        }
    }
}

// Each program is a sound of its own: no two programs of a bank hold the same values.
TEST(FactoryBankTexts, ProgramsDiffer)
{
    for (const BankRules& bank : banks())
    {
        const Variant json = parse(bank.text);
        const Vantor::Array<Variant>& programs = member(json, "Programs").getArrayRef();
        std::set<std::string> settings;
        for (int i = 0; i < programs.size(); ++i)
            EXPECT_TRUE(settings.insert(JSON::toString(member(programs[i], "Parameters")).toStdString()).second)
                << bank.name << " program " << i + 1 << " repeats an earlier one";
    }
}

// The way the processor reads a factory bank: into a bank made from its prototype, then migrated.
TEST(FactoryBankTexts, ReadAndMigrateLikeAnyBankFile)
{
    ImpulseResponseCabinetMap builtInCabinets;
    fillImpulseResponseCabinetMap(builtInCabinets);
    const PluginProperties& product = PluginProperties::getInstance();

    for (const BankRules& bank : banks())
    {
        Vantor::ProgramBank read(String("Default"), ProcessorParameters::createPrototypeProgram(), product);
        ASSERT_TRUE(read.fromVariant(parse(bank.text), nullptr).wasOk()) << bank.name;
        EXPECT_EQ(read.getName().toStdString(), bank.name);
        EXPECT_EQ(read.getNumPrograms(), bank.numPrograms);
        EXPECT_TRUE(read.isReadOnly());
        EXPECT_EQ(read.getVersion(), 0);

        upgradeBank(read, builtInCabinets, product.getVersionNumber());
        EXPECT_EQ(read.getVersion(), 1500);
        EXPECT_TRUE(read.isReadOnly());

        for (int i = 0; i < read.getNumPrograms(); ++i)
        {
            const Vantor::Program& program = *read.getProgram(i);
            const std::string where = std::string(bank.name) + " program " + std::to_string(i + 1);
            EXPECT_TRUE(program.isReadOnly()) << where;
            EXPECT_FLOAT_EQ(program.getParameterValue(ProcessorParameters::cabMicX), 0.3f) << where;
            EXPECT_FLOAT_EQ(program.getParameterValue(cabLpf), 1.0f) << where;
            EXPECT_FLOAT_EQ(program.getParameterValue(ProcessorParameters::cabResonance), 0.0f) << where;
            EXPECT_FLOAT_EQ(program.getParameterValue(amp6Mode), getDefaultValue(amp6Mode)) << where;

            if (bank.impulseResponses)
            {
                const int file = i < 10 ? i + 1 : i < 12 ? 11 : 12;
                EXPECT_FLOAT_EQ(program.getParameterValue(ProcessorParameters::cabModel), 0.0f) << where;
                EXPECT_EQ(program.getMetadata(ProcessorMetadataKeys::internalCabinet()),
                          Variant(("Cab " + std::to_string(18 + file)).c_str()))
                    << where;
                EXPECT_EQ(program.getMetadata(ProcessorMetadataKeys::irPath()), Variant(String(""))) << where;
            }
        }
    }

    Vantor::ProgramBank artist(String("Default"), ProcessorParameters::createPrototypeProgram(), product);
    artist.fromVariant(parse(artistBankText), nullptr);
    upgradeBank(artist, builtInCabinets, product.getVersionNumber());
    const Vantor::Program& first = *artist.getCurrentProgram();
    EXPECT_NEAR(first.getParameterValue(ProcessorParameters::ampModel), 1.0 / 12.0, 1e-6);
    EXPECT_FLOAT_EQ(first.getParameterValue(ProcessorParameters::cabModel), 0.0f);
    EXPECT_EQ(first.getMetadata(ProcessorMetadataKeys::internalCabinet()), Variant("Cab 1"));
}
