/*
 * Checks how a cabinet unit judges a metadata value, a built-in cabinet name or the path of an
 * impulse-response file, before it takes it. The fixture owns one unit and a folder for test
 * files. check() asks for the verdict alone, while the end of the second test goes on to
 * setMetadata and reads the stored path back. Refusals are compared by message too, so their
 * wording is part of what callers can count on.
 */
#include "dsp/cabinet/CabSimulator.h"
#include "tests/WaveFileBytes.h"
#include "tests/foundation/FileTestFolder.h"

#include <filesystem>
#include <sys/stat.h>

namespace
{
class CabSimulatorMetadata : public FileTestFolder
{
protected:
    Vantor::Result check(const char* key, const Vantor::Variant& value) { return cabinet.checkMetadata(key, value); }

    Vantor::String pathText(const std::string& relative) const { return Vantor::String(path(relative).c_str()); }

    CabSimulator cabinet{ 44100.0f };
};
} // namespace

TEST_F(CabSimulatorMetadata, KnowsTheBuiltInCabinetNames)
{
    for (const char* name : { "Cab 1", "Cab 6", "Cab 64" })
        EXPECT_TRUE(check("InternalCabinet", Vantor::String(name)).wasOk()) << name;
    // The numbers just outside 1 to 64, a lower-case name and a trailing space: a name has to
    // match exactly, without trimming or clamping.
    for (const char* name : { "Cab 0", "Cab 65", "cab 1", "Cab 1 ", "" })
    {
        const Vantor::Result result = check("InternalCabinet", Vantor::String(name));
        EXPECT_FALSE(result.wasOk()) << name;
        EXPECT_EQ(result.getMessage(), Vantor::String("Cabinet named '") + name + "' does not exist");
    }
    EXPECT_FALSE(check("InternalCabinet", 3).wasOk());
    EXPECT_EQ(check("Colour", true).getMessage(), Vantor::String("Unknown Metadata key: Colour"));
}

TEST_F(CabSimulatorMetadata, OpensOnlyRegularFilesOfASaneSize)
{
    WaveFileBytes wave;
    wave.samples = { 0.5f, 0.25f, -0.125f };
    wave.write(path("ir.wav"));
    writeFile("empty.wav", "");
    makeFolder("folder.wav");
    // Opening a pipe would wait for a writer: it must be refused before any open.
    ASSERT_EQ(mkfifo(path("pipe.wav").c_str(), 0600), 0);
    {
        // This only creates the file. The scope closes it before resize_file, which needs an
        // existing file, stretches it to one byte over the limit.
        std::ofstream huge(path("huge.wav"), std::ios::binary);
    }
    std::filesystem::resize_file(path("huge.wav"), CabSimulator::maximumImpulseResponseFileBytes + 1);

    EXPECT_TRUE(check("IRPath", Vantor::String::getEmpty()).wasOk());
    EXPECT_TRUE(check("IRPath", Vantor::Variant()).wasOk());
    EXPECT_TRUE(check("IRPath", pathText("ir.wav")).wasOk());
    EXPECT_FALSE(check("IRPath", 7).wasOk());

    const struct
    {
        const char* name;
        const char* ending;
    } refused[] = { { "missing.wav", " does not exist" },
                    { "folder.wav", " does not exist" },
                    { "huge.wav", " does not exist" },
                    { "empty.wav", " is empty" },
                    { "pipe.wav", " is empty" } };
    for (const auto& file : refused)
    {
        // A folder and an oversized file are reported like a missing one, a pipe like an empty
        // file.
        const Vantor::Result result = check("IRPath", pathText(file.name));
        EXPECT_FALSE(result.wasOk()) << file.name;
        EXPECT_EQ(result.getMessage(), Vantor::String("File: ") + pathText(file.name) + file.ending);
    }

    EXPECT_TRUE(cabinet.setMetadata("IRPath", pathText("ir.wav")).wasOk());
    // A refused path must leave the one accepted just before in place.
    EXPECT_FALSE(cabinet.setMetadata("IRPath", pathText("folder.wav")).wasOk());
    EXPECT_EQ(cabinet.getMetadata("IRPath"), Vantor::Variant(pathText("ir.wav")));
}
