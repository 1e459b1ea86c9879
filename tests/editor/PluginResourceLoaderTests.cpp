/*
 * Runs PluginResourceLoader on small zip archives written to temporary folders. Images of one flat
 * colour are encoded as PNG, packed by ArchiveFolder into a .rsc file and asked for by archive and
 * entry name, so the colour that comes back tells which entry was used. A loader remembers what it
 * found or failed to find, so archives are written before the first request and changed conditions
 * get a new loader. The later tests damage the archive's bytes or limit the entry size.
 */
#include "editor/PluginResourceLoader.h"

#include <gtest/gtest.h>

namespace
{
// One flat colour keeps the check to a single pixel, while a larger width and height give a bigger
// file where a test needs one.
juce::MemoryBlock pngOf(juce::Colour colour, int width = 3, int height = 2)
{
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

struct Entry
{
    juce::String name;
    juce::MemoryBlock bytes;
    // The zip compression level: 9 packs hardest, 0 stores the bytes as they are.
    int compression = 9;
};

// A fresh temporary folder for archives, removed at the end.
class ArchiveFolder
{
public:
    ArchiveFolder() { folder.createDirectory(); }
    ~ArchiveFolder() { folder.deleteRecursively(); }

    // A zip of the given entries, in order.
    juce::File write(const juce::String& archiveName, const std::vector<Entry>& entries) const
    {
        juce::ZipFile::Builder builder;
        // The builder takes ownership of the stream, and the stream keeps its own copy of the
        // bytes. The fixed time makes equal entries give equal archives.
        for (const auto& entry : entries)
            builder.addEntry(new juce::MemoryInputStream(entry.bytes, true), entry.compression, entry.name,
                             juce::Time(2024, 0, 1, 0, 0, 0, 0, true));
        juce::MemoryOutputStream zip;
        builder.writeToStream(zip, nullptr);
        return writeBytes(archiveName + ".rsc", zip.getMemoryBlock());
    }

    // Writes the bytes unchanged under the full file name, so a damaged archive can be put in
    // place; the caller adds the .rsc ending that write() supplies itself.
    juce::File writeBytes(const juce::String& fileName, const juce::MemoryBlock& bytes) const
    {
        const juce::File file = folder.getChildFile(fileName);
        file.replaceWithData(bytes.getData(), bytes.getSize());
        return file;
    }

    const juce::File& getFolder() const { return folder; }

private:
    // Picks a name not yet taken but creates nothing; the constructor makes the folder.
    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("archives", "", false);
};

// A missing image gives transparent black, which matches none of the colours used here, so a
// failed lookup shows up as a wrong colour.
juce::Colour colourOf(const juce::Image& image)
{
    return image.isValid() ? image.getPixelAt(0, 0) : juce::Colours::transparentBlack;
}

TEST(PluginResourceLoader, NamesMatchExactlyAndCaseSensitively)
{
    ArchiveFolder folder;
    folder.write("Art",
                 { { "Knob.png", pngOf(juce::Colours::red) }, { "Images/Meter.png", pngOf(juce::Colours::blue) } });
    PluginResourceLoader loader(juce::Array<juce::File>{ folder.getFolder() });

    EXPECT_EQ(colourOf(loader.getArchiveImage("Art", "Knob.png")), juce::Colours::red);
    EXPECT_EQ(colourOf(loader.getArchiveImage("Art", "Images/Meter.png")), juce::Colours::blue);
    // Other letter case, a trailing space, a name without its folder and an empty name must all
    // miss.
    for (const char* missing : { "knob.png", "KNOB.PNG", "Knob.png ", "Meter.png", "images/Meter.png", "" })
        EXPECT_TRUE(loader.getArchiveImage("Art", missing).isNull()) << missing;
}

// The lead amp's knob was renamed: archives drawn with the former name still show it.
TEST(PluginResourceLoader, TheLeadKnobIsFoundUnderItsFormerNameToo)
{
    ArchiveFolder folder;
    folder.write("Former", { { "KnobMarshall.png", pngOf(juce::Colours::blue) } });
    folder.write("Both",
                 { { "KnobMarshall.png", pngOf(juce::Colours::blue) }, { "KnobLead.png", pngOf(juce::Colours::red) } });
    PluginResourceLoader loader(juce::Array<juce::File>{ folder.getFolder() });

    // The former name is used only when the archive has no entry under the new one: with both
    // present, red wins over blue. Other knobs get no such substitute.
    EXPECT_EQ(colourOf(loader.getArchiveImage("Former", "KnobLead.png")), juce::Colours::blue);
    EXPECT_EQ(colourOf(loader.getArchiveImage("Both", "KnobLead.png")), juce::Colours::red);
    EXPECT_TRUE(loader.getArchiveImage("Former", "KnobSilver.png").isNull());
}

TEST(PluginResourceLoader, LaterEntryOfOneNameWinsAndStoredEntriesRead)
{
    ArchiveFolder folder;
    folder.write("Art", { { "Knob.png", pngOf(juce::Colours::red) },
                          { "Knob.png", pngOf(juce::Colours::green), 0 },
                          { "Plain.png", pngOf(juce::Colours::yellow), 0 } });
    PluginResourceLoader loader(juce::Array<juce::File>{ folder.getFolder() });

    EXPECT_EQ(colourOf(loader.getArchiveImage("Art", "Knob.png")), juce::Colours::green);
    EXPECT_EQ(colourOf(loader.getArchiveImage("Art", "Plain.png")), juce::Colours::yellow);
    // Both entries called Knob.png are counted, although a lookup by name reaches only the later
    // one.
    EXPECT_EQ(loader.getArchive("Art").getNumEntries(), 3);
}

TEST(PluginResourceLoader, RepeatedRequestsShareOneDecodedImage)
{
    ArchiveFolder folder;
    folder.write("Art", { { "Knob.png", pngOf(juce::Colours::red) } });
    PluginResourceLoader loader(juce::Array<juce::File>{ folder.getFolder() });

    const juce::Image first = loader.getArchiveImage("Art", "Knob.png");
    const juce::Image second = loader.getArchiveImage("Art", "Knob.png");
    ASSERT_TRUE(first.isValid());
    // Copies of a JUCE image share their pixel data, so equal pointers mean the second request did
    // not decode again.
    EXPECT_EQ(first.getPixelData(), second.getPixelData());
}

TEST(PluginResourceLoader, ReleasingKeepsImagesInUseAndDropsTheOthers)
{
    // Notes the moment an image's pixels are freed, which happens when the last image sharing them
    // goes away.
    struct DeletionProbe : juce::ImagePixelData::Listener
    {
        void imageDataChanged(juce::ImagePixelData*) override {}
        void imageDataBeingDeleted(juce::ImagePixelData*) override { deleted = true; }
        bool deleted = false;
    };

    ArchiveFolder folder;
    folder.write("Art", { { "Held.png", pngOf(juce::Colours::red) }, { "Dropped.png", pngOf(juce::Colours::blue) } });
    PluginResourceLoader loader(juce::Array<juce::File>{ folder.getFolder() });

    const juce::Image held = loader.getArchiveImage("Art", "Held.png");
    DeletionProbe heldProbe, droppedProbe;
    held.getPixelData()->listeners.add(&heldProbe);
    // The returned image lives only until the end of this statement, which leaves the loader as
    // the sole owner of these pixels. The listener is added without keeping an image here, since
    // that would keep them alive.
    loader.getArchiveImage("Art", "Dropped.png").getPixelData()->listeners.add(&droppedProbe);

    loader.releaseImages();
    EXPECT_FALSE(heldProbe.deleted);
    EXPECT_TRUE(droppedProbe.deleted);
    // An image still held elsewhere stays with the loader, so the next request gives the same
    // pixels.
    EXPECT_EQ(loader.getArchiveImage("Art", "Held.png").getPixelData(), held.getPixelData());
    EXPECT_EQ(colourOf(loader.getArchiveImage("Art", "Dropped.png")), juce::Colours::blue) << "decoded again";
    // The probe is destroyed before the held image, whose pixels would otherwise notify a listener
    // that no longer exists. The dropped image's pixels are already gone, so its probe needs no
    // removal.
    held.getPixelData()->listeners.remove(&heldProbe);
}

TEST(PluginResourceLoader, FoldersAreSearchedInOrder)
{
    ArchiveFolder first, second;
    second.write("Art", { { "Knob.png", pngOf(juce::Colours::blue) } });
    PluginResourceLoader onlySecond(juce::Array<juce::File>{ first.getFolder(), second.getFolder() });
    EXPECT_EQ(colourOf(onlySecond.getArchiveImage("Art", "Knob.png")), juce::Colours::blue);

    first.write("Art", { { "Knob.png", pngOf(juce::Colours::red) } });
    // A new loader is needed, as the earlier one has already settled on the second folder's
    // archive.
    PluginResourceLoader both(juce::Array<juce::File>{ first.getFolder(), second.getFolder() });
    EXPECT_EQ(colourOf(both.getArchiveImage("Art", "Knob.png")), juce::Colours::red);
}

TEST(PluginResourceLoader, MissingArchiveIsRememberedAsEmpty)
{
    ArchiveFolder folder;
    PluginResourceLoader loader(juce::Array<juce::File>{ folder.getFolder() });
    EXPECT_TRUE(loader.getArchiveImage("Art", "Knob.png").isNull());

    // Installed while the process runs: not looked for again.
    folder.write("Art", { { "Knob.png", pngOf(juce::Colours::red) } });
    // The failed search was remembered at the first request, so the file written since then makes
    // no difference to this loader.
    EXPECT_TRUE(loader.getArchiveImage("Art", "Knob.png").isNull());
    EXPECT_EQ(loader.getArchive("Art").getNumEntries(), 0);
}

// Offset of the first central directory record of a zip.
size_t centralDirectoryOf(const juce::MemoryBlock& zip)
{
    const auto* bytes = static_cast<const juce::uint8*>(zip.getData());
    // Looks for the zip format's four-byte mark of a central directory record. Adding 4 to i,
    // instead of subtracting it from the size, keeps the unsigned arithmetic right for blocks
    // shorter than four bytes.
    for (size_t i = 0; i + 4 <= zip.getSize(); ++i)
        if (bytes[i] == 0x50 && bytes[i + 1] == 0x4b && bytes[i + 2] == 0x01 && bytes[i + 3] == 0x02)
            return i;
    return 0;
}

// Returns the archive as bytes in memory; the folder it was written to is removed on return.
juce::MemoryBlock zipOf(const std::vector<Entry>& entries)
{
    ArchiveFolder folder;
    juce::MemoryBlock bytes;
    folder.write("Zip", entries).loadFileAsData(bytes);
    return bytes;
}

TEST(PluginResourceLoader, DamagedArchivesGiveNoImagesAndNoCrash)
{
    const std::vector<Entry> entries = { { "Knob.png", pngOf(juce::Colours::red, 40, 40) },
                                         { "Meter.png", pngOf(juce::Colours::blue) } };
    const juce::MemoryBlock good = zipOf(entries);

    // One way to spoil a sound archive, and whether the second entry can still be read afterwards.
    // Losing the directory at the end of the zip loses both entries, while harm confined to the
    // first entry must leave the other intact.
    struct Damage
    {
        const char* what;
        std::function<void(juce::MemoryBlock&)> apply;
        bool meterSurvives;
    };
    const std::vector<Damage> damages = {
        { "not a zip", [](juce::MemoryBlock& b) { b.fillWith(0x41); }, false },
        { "cut in half", [](juce::MemoryBlock& b) { b.setSize(b.getSize() / 2); }, false },
        { "empty file", [](juce::MemoryBlock& b) { b.reset(); }, false },
        { "compressed bytes changed", [](juce::MemoryBlock& b) { static_cast<juce::uint8*>(b.getData())[60] ^= 0xff; },
          true },
        // The central directory's uncompressed size of the first entry (offset 24).
        { "declared size too small",
          [](juce::MemoryBlock& b) { static_cast<juce::uint8*>(b.getData())[centralDirectoryOf(b) + 24] = 10; }, true },
        { "declared size huge",
          [](juce::MemoryBlock& b)
          {
              // The size is stored with its lowest byte first, so these four bytes read as
              // 0x7fffffff, or 2147483647: far more than the entry unpacks to.
              auto* size = static_cast<juce::uint8*>(b.getData()) + centralDirectoryOf(b) + 24;
              size[0] = size[1] = size[2] = 0xff;
              size[3] = 0x7f;
          },
          true },
    };
    for (const auto& damage : damages)
    {
        // Each case starts from an undamaged copy, with its own folder and loader, so nothing
        // carries over from the case before.
        juce::MemoryBlock bytes = good;
        damage.apply(bytes);
        ArchiveFolder folder;
        folder.writeBytes("Art.rsc", bytes);
        PluginResourceLoader loader(juce::Array<juce::File>{ folder.getFolder() });
        EXPECT_TRUE(loader.getArchiveImage("Art", "Knob.png").isNull()) << damage.what;
        EXPECT_EQ(loader.getArchiveImage("Art", "Meter.png").isValid(), damage.meterSurvives) << damage.what;
    }
}

TEST(PluginResourceLoader, EntriesAboveTheCapAreLeftOut)
{
    const juce::MemoryBlock small = pngOf(juce::Colours::red);
    juce::MemoryBlock large = pngOf(juce::Colours::blue, 64, 64);
    // The test means something only if the larger picture also makes the larger file, which
    // compression alone does not guarantee.
    ASSERT_GT(large.getSize(), small.getSize());
    ArchiveFolder folder;
    const juce::File file = folder.write("Art", { { "Small.png", small }, { "Large.png", large } });

    // The cap is inclusive: an entry of exactly that many bytes is kept, and a larger one is left
    // out without spoiling the rest of the archive.
    const PluginResourceLoader::Archive capped(file, static_cast<int64_t>(small.getSize()));
    EXPECT_NE(capped.findEntry("Small.png"), nullptr);
    EXPECT_EQ(capped.findEntry("Large.png"), nullptr);

    const PluginResourceLoader::Archive roomy(file, static_cast<int64_t>(large.getSize()));
    ASSERT_NE(roomy.findEntry("Large.png"), nullptr);
    EXPECT_EQ(roomy.findEntry("Large.png")->getSize(), int64_t(large.getSize()));
    // The size alone would not show an unpacking error, so the bytes are compared with the
    // original as well.
    EXPECT_EQ(std::memcmp(roomy.findEntry("Large.png")->getData(), large.getData(), large.getSize()), 0);
}

TEST(PluginResourceLoader, UndecodableEntryGivesNullImage)
{
    ArchiveFolder folder;
    juce::MemoryBlock text("not an image", 12);
    folder.write("Art", { { "Text.png", text } });
    PluginResourceLoader loader(juce::Array<juce::File>{ folder.getFolder() });
    // The entry itself is found, so the null image below comes from the decoding and not from the
    // lookup.
    EXPECT_NE(loader.getArchive("Art").findEntry("Text.png"), nullptr);
    EXPECT_TRUE(loader.getArchiveImage("Art", "Text.png").isNull());
}
} // namespace
