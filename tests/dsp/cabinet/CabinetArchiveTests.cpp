/*
 * Checks the built-in archive of cabinet responses and the handler that turns such an archive into
 * a grid of microphone positions. The shipped archive is read by the program's own zip, JSON and
 * audio readers, and once more by libzip as an independent judge. For the failure cases, config()
 * and wave() make members, Loaded zips them in memory and opens the handler on the result, and the
 * test reads the handler's status and grid. A handler that reports an error must offer no grid.
 */
#include "dsp/cabinet/Azimut4CabinetHandler.h"
#include "dsp/cabinet/CabinetData.h"
#include "foundation/HeapBlock.h"
#include "foundation/JSON.h"
#include "foundation/MemoryOutputStream.h"
#include "foundation/NamedVariant.h"
#include "tools/cabinets/WaveWriter.h"
#include "tools/cabinets/ZipWriter.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Vantor::Azimut4CabinetHandler;

Vantor::ZipFile shippedArchive()
{
    return Vantor::ZipFile(Vantor::cabinetArchive, Vantor::cabinetArchiveSize);
}

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string config(int nc, int na, int nd, int nr, const std::string& ns = "2048", const std::string& sr = "44100",
                   bool withRender = true)
{
    std::string text = "{ \"IRs\": { \"nc\": " + std::to_string(nc) + ", \"na\": " + std::to_string(na) +
                       ", \"nd\": " + std::to_string(nd) + ", \"nr\": " + std::to_string(nr) + ", \"ns\": " + ns +
                       ", \"sr\": " + sr + " }, \"Load\": { \"R0\": 32 }";
    if (withRender)
        text += ", \"Render\": { \"sdd\": true, \"zmin\": 0.0, \"zmax\": 0.04 }";
    return text + " }";
}

// Every sample has the same value, so a test can tell from one sample which member a response came
// from.
std::vector<uint8_t> wave(int frames, double value = 0.25)
{
    return CabinetData::waveFile(std::vector<double>(static_cast<size_t>(frames), value), 44100);
}

// An archive of the given members, opened by the handler.
struct Loaded
{
    // C++ initialises members in the order of their declaration, not of this list. The bytes must
    // exist before the zip gets their address and size, and the zip before the handler reads it,
    // so the three fields have to keep their order.
    explicit Loaded(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members)
        : bytes(zipOf(members)), zip(bytes.data(), static_cast<int64_t>(bytes.size())), handler(zip)
    {
    }

    static std::vector<uint8_t> zipOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members)
    {
        CabinetData::ZipWriter writer;
        for (const auto& member : members)
            writer.add(member.first, member.second);
        return writer.finish();
    }

    std::vector<uint8_t> bytes;
    Vantor::ZipFile zip;
    Azimut4CabinetHandler handler;
};
} // namespace

TEST(CabinetArchive, IsAZipOfTheConfigurationAndOneDeflatedWaveFilePerGridPosition)
{
    Vantor::ZipFile zip = shippedArchive();
    // One configuration and 117 wave files. The grid has 7 × 2 × 3 × 3 = 126 entries, but the
    // centre has no left or right: its 9 combinations of z and w need one file instead of two, and
    // 126 - 9 = 117.
    ASSERT_EQ(zip.getNumEntries(), 118);
    // The entry is kept for the loop below, where its time is the one that all members are
    // compared with.
    const Vantor::ZipFile::Entry* config = zip.getEntry("Config.json");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->uncompressedSize, 408);

    Vantor::HeapBlock<unsigned char> bytes;
    Vantor::MemoryOutputStream stream(bytes);
    ASSERT_TRUE(zip.readEntry(config->index, stream).wasOk());
    Vantor::Variant root;
    ASSERT_TRUE(
        Vantor::JSON::parse(Vantor::String(reinterpret_cast<const char*>(bytes.getData()), 0, bytes.getSize()), root)
            .wasOk());
    const auto& irs = root.getObjectRef().getValue("IRs").getObjectRef();
    EXPECT_EQ(irs.getValue("nc").getInt(), 7);
    EXPECT_EQ(irs.getValue("na").getInt(), 2);
    EXPECT_EQ(irs.getValue("ns").getInt(), 2048);
    EXPECT_DOUBLE_EQ(root.getObjectRef().getValue("Load").getObjectRef().getValue("L1").getDouble(), 0.0004875);
    EXPECT_TRUE(root.getObjectRef().getValue("Render").getObjectRef().getValue("sdd").getBool());

    int waves = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const Vantor::ZipFile::Entry* entry = zip.getEntry(i);
        EXPECT_EQ(entry->method, 8) << entry->name.toRawUTF8();
        EXPECT_EQ(entry->time, config->time) << "one fixed time for every member";
        Azimut4CabinetHandler::GridPosition position;
        // The configuration isn't a grid file and stops here, after its method and time were
        // checked like those of the others.
        if (!Azimut4CabinetHandler::parseIRFileName(entry->name, position))
            continue;
        ++waves;
        Vantor::HeapBlock<unsigned char> wav;
        Vantor::MemoryOutputStream out(wav);
        ASSERT_TRUE(zip.readEntry(entry->index, out).wasOk());
        Vantor::AudioFile file;
        ASSERT_EQ(file.loadFromMemory(wav.getData(), static_cast<uint32_t>(wav.getSize()), 0, 0, false), 0);
        EXPECT_EQ(file.getNumChannels(), 1);
        EXPECT_EQ(file.getSampleRate(), 44100);
        EXPECT_EQ(file.getBitsPerSample(), 24);
        // The files hold 4096 frames, twice the 2048 that the configuration gives as ns. The
        // grid's responses have the length ns, as the next test shows.
        EXPECT_EQ(file.getNumFrames(), 4096);
        // Extensible format tag, a fact chunk before the data.
        EXPECT_EQ(wav[20] | wav[21] << 8, 0xfffe);
        // The offset follows from the chunks before it: 12 bytes of RIFF header, 8 of chunk header
        // and 40 of extensible format data make 60.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(wav.getData()) + 60, 4), "fact");
    }
    EXPECT_EQ(waves, 117);
}

TEST(CabinetArchive, FillsEveryEntryOfTheGridWithTheCentreOnBothSides)
{
    Vantor::ZipFile zip = shippedArchive();
    const Azimut4CabinetHandler handler(zip);
    ASSERT_TRUE(handler.getStatus().wasOk()) << handler.getStatus().getMessage().toRawUTF8();
    const auto* grid = handler.getGrid();
    ASSERT_NE(grid, nullptr);
    // All 7 × 2 × 3 × 3 entries are counted, including the centre entries that share a file, so
    // the number is higher than that of the wave files.
    EXPECT_EQ(grid->getNumEntries(), 126);
    EXPECT_TRUE(grid->isComplete());
    EXPECT_EQ(grid->getResponseLength(), 2048);
    EXPECT_EQ(grid->getSampleRate(), 44100.0f);
    EXPECT_TRUE(grid->distanceDelay);
    EXPECT_FLOAT_EQ(grid->farthestDistance, 0.04f);
    EXPECT_DOUBLE_EQ(handler.getLoadValue(6), 0.0103);
    // Radial index 0 is the centre. Side 0 and side 1 must both give its response, so a lookup
    // there works whichever side is asked for.
    for (int z = 0; z < 3; ++z)
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(grid->getResponse(0, 0, z, w), grid->getResponse(0, 1, z, w));
    // Distinct files at distinct places.
    EXPECT_NE(grid->getResponse(6, 1, 2, 1), grid->getResponse(6, 0, 2, 1));
    // Compares one sample inside the responses, so two entries that merely lie at different places
    // with the same contents would fail.
    EXPECT_NE(grid->getResponse(3, 0, 1, 0)[10], grid->getResponse(3, 0, 0, 0)[10]);
}

TEST(CabinetArchive, ReadsOnlyNamesOfTheGridPattern)
{
    // The digits after Z, X and W give z, radial and w, and the letter after X gives the side: L
    // is 1, while R and C are 0. P_Z02_XL06_W01.wav is thus radial 6, side 1, z 2, w 1. For a name
    // that doesn't parse, the position in the table is not looked at.
    const struct
    {
        const char* name;
        bool parses;
        Azimut4CabinetHandler::GridPosition position;
    } cases[] = {
        { "P_Z02_XL06_W01.wav", true, { 6, 1, 2, 1 } },
        { "P_Z01_XR03_W00.wav", true, { 3, 0, 1, 0 } },
        { "P_Z00_XC00_W02.wav", true, { 0, 0, 0, 2 } },
        { "P_Z00_XQ01_W00.wav", false, {} },
        { "P_Z0a_XL01_W00.wav", false, {} },
        { "P_Z00_XL01_W00.wave", false, {} },
        { "P_Z00_XL01_W00.wa", false, {} },
        { "P.wav", false, {} },
        { "P", false, {} },
        { "", false, {} },
        { "Q_Z00_XL01_W00.wav", false, {} },
    };
    for (const auto& c : cases)
    {
        // Starts at -1, which no expected position contains, so a field the parser forgets to fill
        // can't pass by chance.
        Azimut4CabinetHandler::GridPosition position{ -1, -1, -1, -1 };
        ASSERT_EQ(Azimut4CabinetHandler::parseIRFileName(c.name, position), c.parses) << c.name;
        if (!c.parses)
            continue;
        EXPECT_EQ(position.radial, c.position.radial) << c.name;
        EXPECT_EQ(position.side, c.position.side) << c.name;
        EXPECT_EQ(position.z, c.position.z) << c.name;
        EXPECT_EQ(position.w, c.position.w) << c.name;
    }
}

TEST(CabinetArchive, ABrokenArchiveOffersNoGridAndSaysWhy)
{
    const std::vector<uint8_t> response = wave(2048);
    // The configuration is the first member, so its packed data starts after a local header of 30
    // bytes and the 11 characters of its name. The byte changed is the fourth of that data, at
    // offset 44.
    std::vector<uint8_t> corrupted = Loaded::zipOf({ { "Config.json", bytesOf(config(1, 1, 1, 1)) } });
    // A byte inside the deflated configuration: the checksum no longer matches.
    corrupted[30 + 11 + 3] ^= 0x55;
    // Some numbers are chosen to reach one particular check. 1073741824 is 2 to the power 30, so
    // it passes as a power of two and only an upper limit can refuse it. 100000 × 100000 × 3 × 3
    // doesn't fit in 32 bits, so the entry count must be refused rather than wrap round to a small
    // number. With counts of 2, 2, 1 and 1, the centre file fills two of the four entries, and
    // those at radial 1 stay empty.
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
        const char* message;
    } cases[] = {
        { "no configuration",
          { { "P_Z00_XC00_W00.wav", response } },
          "Error retrieving Cabinet config file, content may be corrupted" },
        { "not an object", { { "Config.json", bytesOf("[1, 2]") } }, "Error parsing Cabinet config file" },
        { "not JSON", { { "Config.json", bytesOf("nc = 7") } }, "Error parsing Cabinet config file" },
        { "no Render",
          { { "Config.json", bytesOf(config(1, 1, 1, 1, "2048", "44100", false)) } },
          "Cabinet config file is missing mandatory data" },
        { "ns not a power of two",
          { { "Config.json", bytesOf(config(1, 1, 1, 1, "1000")) } },
          "Cabinet config file holds values out of range" },
        { "ns huge",
          { { "Config.json", bytesOf(config(1, 1, 1, 1, "1073741824")) } },
          "Cabinet config file holds values out of range" },
        { "a count of 0",
          { { "Config.json", bytesOf(config(7, 0, 3, 3)) } },
          "Cabinet config file holds values out of range" },
        { "too many entries",
          { { "Config.json", bytesOf(config(100000, 100000, 3, 3)) } },
          "Cabinet config file holds values out of range" },
        { "no rate",
          { { "Config.json", bytesOf(config(1, 1, 1, 1, "2048", "\"fast\"")) } },
          "Cabinet config file holds values out of range" },
        { "a grid file that is no audio",
          { { "Config.json", bytesOf(config(1, 1, 1, 1)) }, { "P_Z00_XC00_W00.wav", bytesOf("plain words") } },
          "Error loading IR, data may be corrupted" },
        { "a grid file shorter than ns",
          { { "Config.json", bytesOf(config(1, 1, 1, 1)) }, { "P_Z00_XC00_W00.wav", wave(100) } },
          "Error loading IR, data may be corrupted" },
        { "a position without a file",
          { { "Config.json", bytesOf(config(2, 2, 1, 1)) }, { "P_Z00_XC00_W00.wav", response } },
          "Cabinet IR grid is incomplete" },
    };
    for (const auto& c : cases)
    {
        const Loaded loaded(c.members);
        EXPECT_FALSE(loaded.handler.getStatus().wasOk()) << c.what;
        // The exact message shows which check refused the archive. The status alone would also be
        // satisfied by a failure at some other step.
        EXPECT_EQ(loaded.handler.getStatus().getMessage(), Vantor::String(c.message)) << c.what;
        EXPECT_EQ(loaded.handler.getGrid(), nullptr) << c.what;
    }

    // Opened outside the table because its bytes were changed after zipping, whereas the table
    // holds members still to be zipped. A failed checksum is reported like a missing
    // configuration.
    Vantor::ZipFile zip(corrupted.data(), static_cast<int64_t>(corrupted.size()));
    const Azimut4CabinetHandler handler(zip);
    EXPECT_EQ(handler.getStatus().getMessage(),
              Vantor::String("Error retrieving Cabinet config file, content may be corrupted"));
    EXPECT_EQ(handler.getGrid(), nullptr);
}

// The smallest grid needs a single file. The last member has a proper grid name, but its position
// lies outside a grid of one entry per axis; it must be ignored, neither refused nor stored.
TEST(CabinetArchive, AGridOfOnePositionPerAxisAndOtherFilesLoad)
{
    // Members that are not grid files are passed over; "sr" may be written as a real number.
    const Loaded loaded({ { "Config.json", bytesOf(config(1, 1, 1, 1, "2048", "44100.0")) },
                          { "Readme.txt", bytesOf("words") },
                          { "P_Z00_XC00_W00.txt", bytesOf("words") },
                          { "P_Z00_XC00_W00.wav", wave(2048, 0.5) },
                          { "P_Z05_XL09_W07.wav", wave(2048, 0.1) } });
    ASSERT_TRUE(loaded.handler.getStatus().wasOk()) << loaded.handler.getStatus().getMessage().toRawUTF8();
    const auto* grid = loaded.handler.getGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getSampleRate(), 44100.0f);
    // A value of 0.5 shows that the entry came from the file for this position. The one outside
    // the grid holds 0.1.
    EXPECT_NEAR(grid->getResponse(0, 0, 0, 0)[0], 0.5f, 1e-6f);
}

TEST(CabinetArchive, PassesLibzipsConsistencyCheckAndEveryMembersChecksum)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which is the program's own constant data.
    zip_source_t* source = zip_source_buffer_create(Vantor::cabinetArchive, Vantor::cabinetArchiveSize, 0, &error);
    ASSERT_NE(source, nullptr);
    // Once this succeeds the archive owns the source, so closing the archive below releases both.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << zip_error_strerror(&error);
    ASSERT_EQ(zip_get_num_entries(archive, 0), 118);
    std::vector<char> buffer(1 << 16);
    for (zip_uint64_t i = 0; i < 118; ++i)
    {
        zip_file_t* member = zip_fopen_index(archive, i, 0);
        ASSERT_NE(member, nullptr) << i;
        // Reading to the end makes libzip compare the checksum.
        zip_int64_t read = 0;
        // The loop has no body because the contents don't matter. It ends with 0 at the end of the
        // member or a negative number on an error, such as a wrong checksum, and the check after
        // it tells the two apart.
        while ((read = zip_fread(member, buffer.data(), buffer.size())) > 0)
        {
        }
        EXPECT_EQ(read, 0) << zip_get_name(archive, i, 0) << ": " << zip_strerror(archive);
        zip_fclose(member);
    }
    zip_close(archive);
    zip_error_fini(&error);
}
