#pragma once

#include "foundation/HashMap.h"
#include "foundation/HeapBlock.h"
#include "foundation/OwnedPointersArray.h"
#include "foundation/String.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The editor's images: entries of an image archive (a zip of PNG files) read whole into memory on
// the first request and kept until the process ends. A view asks for an entry by its exact name
// and gets a decoded image, or a null image when the archive or the entry is missing or broken.
//
// The product's archive is looked for in the VST3 bundle's Contents/Resources, then beside the
// program, then in the product's resources folder under the common application-data folder.
//
// Decoded images stay with their archive while anything holds them; releaseImages lets go of the
// rest, and of all of them when JUCE shuts down. JUCE's own image cache is not used: its purge timer outlives a plug-in's last editor and
// would be torn down by whichever host thread unloads the plug-in.
//
// Threads: any thread may ask. An archive is read once under the loader's lock and is never
// changed after it is published, so finding one takes no lock; decoding an image takes the
// archive's own.
class PluginResourceLoader
{
public:
    // One archive's entries, each decompressed into its own block. Entries larger than the cap,
    // or whose bytes do not match their size and checksum, are left out.
    class Archive
    {
    public:
        static constexpr int64_t defaultMaximumEntryBytes = static_cast<int64_t>(64) << 20;
        static constexpr int64_t maximumArchiveBytes = static_cast<int64_t>(1) << 30;

        explicit Archive(const juce::File& file, int64_t maximumEntryBytes = defaultMaximumEntryBytes);

        // The entry's bytes, or null when the archive has no entry of exactly that name.
        const Vantor::HeapBlock<unsigned char>* findEntry(const Vantor::String& name) const;
        // The entry decoded, shared with every earlier caller still holding it; null when it is
        // missing or no image.
        juce::Image getImage(const Vantor::String& name) const;
        // Drops the decoded images nobody else holds, or all of them.
        void releaseImages(bool evenThoseInUse) const;
        int getNumEntries() const { return blocks.size(); }

    private:
        int indexOf(const Vantor::String& name) const;

        // Index into blocks of each name; a later entry of a name replaces the earlier one.
        Vantor::HashMap<Vantor::String, int> entries{ 16, 0.75f };
        Vantor::OwnedPointersArray<Vantor::HeapBlock<unsigned char>> blocks{ 16 };
        mutable std::mutex imagesLock;
        // One slot per entry, empty until decoded: a released slot holds no image object at all,
        // so none is left for JUCE's leak check, which may run before this archive goes.
        mutable std::vector<std::unique_ptr<juce::Image>> images;

        JUCE_DECLARE_NON_COPYABLE(Archive)
    };

    // Archives are looked for, by name and the "rsc" file type, in these folders in order.
    explicit PluginResourceLoader(juce::Array<juce::File> searchFolders);
    ~PluginResourceLoader();

    // The process's loader over the product's folders.
    static PluginResourceLoader& getInstance();
    // The entry of the product's archive, "Orvo Sonorum - Tavish Orrin".
    static juce::Image getImage(const juce::String& entryName);

    static juce::Array<juce::File> getProductSearchFolders();
    static const Vantor::String& getProductArchiveName();

    // The entry of that exact name; for an entry that was renamed, the former name when the
    // archive has only that.
    juce::Image getArchiveImage(const Vantor::String& archiveName, const Vantor::String& entryName);
    // The archive of that name, read on the first call (an empty one when no file is usable).
    const Archive& getArchive(const Vantor::String& archiveName);
    // Every opened archive lets go of the images nobody holds (when an editor closes), or of all
    // of them (when JUCE shuts down).
    void releaseImages(bool evenThoseInUse = false);

private:
    struct OpenedArchive;

    const juce::Array<juce::File> folders;
    std::mutex lock;
    std::atomic<OpenedArchive*> opened{ nullptr };

    JUCE_DECLARE_NON_COPYABLE(PluginResourceLoader)
};
