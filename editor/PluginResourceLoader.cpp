/*
 * Finds the product's image archive on disk, reads it into memory once and hands out its images,
 * decoded on first use. A request goes from getImage() to the shared loader, then through
 * getArchive(), which opens or finds the archive, to Archive::getImage(), which decodes and
 * caches. Opened archives form a linked list that is read without a lock and grows only at its
 * front; nodes live until the loader is destroyed, so references to them stay valid. Decoded
 * images can be released at any time, because the encoded bytes stay in memory.
 */
#include "editor/PluginResourceLoader.h"

#include "foundation/MemoryOutputStream.h"
#include "foundation/ZipFile.h"
#include "plugin/core/PluginProperties.h"

#include <utility>

// A node of the list of opened archives. Its members are const and set in the constructor, so once
// the node is published other threads can read the name and the link without a lock.
struct PluginResourceLoader::OpenedArchive
{
    OpenedArchive(const Vantor::String& archiveName, const juce::File& file, OpenedArchive* previous)
        : name(archiveName), archive(file), next(previous)
    {
    }

    const Vantor::String name;
    const Archive archive;
    OpenedArchive* const next;
};

PluginResourceLoader::Archive::Archive(const juce::File& file, int64_t maximumEntryBytes)
{
    juce::MemoryBlock bytes;
    // The size is checked before loading, so an oversized file is never read into memory. After
    // this return the archive is simply empty: indexOf() gives -1 for every name and getImage() a
    // null image.
    if (!file.existsAsFile() || file.getSize() > maximumArchiveBytes || !file.loadFileAsData(bytes))
        return;

    Vantor::ZipFile zip(bytes.getData(), static_cast<int64_t>(bytes.getSize()));
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const Vantor::ZipFile::Entry& entry = *zip.getEntry(i);
        // The declared size bounds what is read: the reader refuses a member whose real length
        // or checksum differs from what the archive declares.
        if (entry.name.isEmpty() || entry.uncompressedSize <= 0 || entry.uncompressedSize > maximumEntryBytes)
            continue;

        auto block = std::make_unique<Vantor::HeapBlock<unsigned char>>();
        Vantor::MemoryOutputStream out(*block);
        // A member that cannot be read in full is skipped and the rest stay usable. The block
        // enters the list only after this check, so each stored index leads to complete data.
        if (zip.readEntry(entry.index, out).failed() || block->getSize() != entry.uncompressedSize)
            continue;

        blocks.add(block.release());
        entries.set(entry.name, blocks.size() - 1);
    }
    // One empty slot per block, so a single index serves both lists. The vector is not resized
    // again, and its slots are guarded by imagesLock.
    images.resize(static_cast<size_t>(blocks.size()));
}

int PluginResourceLoader::Archive::indexOf(const Vantor::String& name) const
{
    return entries.containsKey(name) ? entries.get(name) : -1;
}

// The pointer refers to memory the archive owns and is null for an unknown name.
const Vantor::HeapBlock<unsigned char>* PluginResourceLoader::Archive::findEntry(const Vantor::String& name) const
{
    const int index = indexOf(name);
    return index >= 0 ? blocks[index] : nullptr;
}

juce::Image PluginResourceLoader::Archive::getImage(const Vantor::String& name) const
{
    const int index = indexOf(name);
    if (index < 0)
        return {};

    // The lock is held while decoding, so two threads asking for the same image decode it once.
    const std::lock_guard<std::mutex> guard(imagesLock);
    std::unique_ptr<juce::Image>& image = images[static_cast<size_t>(index)];
    if (image == nullptr)
    {
        const auto& block = *blocks[index];
        const juce::Image decoded =
            juce::ImageFileFormat::loadFrom(block.getData(), static_cast<size_t>(block.getSize()));
        // A failed decode is not remembered: the slot stays empty and the next request tries
        // again.
        if (decoded.isNull())
            return {};
        image = std::make_unique<juce::Image>(decoded);
    }
    // A juce::Image is a counted reference to its pixels, so the caller's copy is cheap and
    // remains valid after the cache lets go of its own.
    return *image;
}

void PluginResourceLoader::Archive::releaseImages(bool evenThoseInUse) const
{
    const std::lock_guard<std::mutex> guard(imagesLock);
    // A count of 1 means that only this cache still holds the pixels. With evenThoseInUse the
    // cache drops its reference regardless, and images held elsewhere live on until their last
    // holder goes.
    for (std::unique_ptr<juce::Image>& image : images)
        if (image != nullptr && (evenThoseInUse || image->getReferenceCount() == 1))
            image.reset();
}

namespace
{
std::atomic<bool> releaseAtShutdownRegistered{ false };

// JUCE deletes this when it shuts down, before its leak check and while its image classes still
// work: the product's decoded images go then, not at the process's static destruction.
struct ReleaseImagesAtShutdown : juce::DeletedAtShutdown
{
    ~ReleaseImagesAtShutdown() override
    {
        // Cleared so that getImage() registers a new object if JUCE is started again in the same
        // process.
        releaseAtShutdownRegistered = false;
        PluginResourceLoader::getInstance().releaseImages(true);
    }
};
} // namespace

PluginResourceLoader::PluginResourceLoader(juce::Array<juce::File> searchFolders) : folders(std::move(searchFolders)) {}

PluginResourceLoader::~PluginResourceLoader()
{
    // The next pointer is read before the node holding it is deleted.
    for (OpenedArchive* archive = opened.load(); archive != nullptr;)
    {
        OpenedArchive* const next = archive->next;
        delete archive;
        archive = next;
    }
}

PluginResourceLoader& PluginResourceLoader::getInstance()
{
    static PluginResourceLoader loader(getProductSearchFolders());
    return loader;
}

juce::Image PluginResourceLoader::getImage(const juce::String& entryName)
{
    // exchange() returns the old value, so among threads arriving together just one sees false and
    // creates the object. JUCE owns it from then on.
    if (!releaseAtShutdownRegistered.exchange(true))
        new ReleaseImagesAtShutdown();
    return getInstance().getArchiveImage(getProductArchiveName(), Vantor::String(entryName.toRawUTF8()));
}

juce::Array<juce::File> PluginResourceLoader::getProductSearchFolders()
{
    // Inside a plug-in this is the bundle's library (Contents/<architecture>/), in the standalone
    // program the program itself.
    const juce::File binary = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    const Vantor::File common = PluginProperties::getInstance().getResourcesFolder();
    // The order is the priority. For a library in Contents/x86_64/ the first folder is
    // Contents/Resources, then comes the library's own folder, and last the common resources
    // folder.
    return { binary.getParentDirectory().getParentDirectory().getChildFile("Resources"), binary.getParentDirectory(),
             juce::File(juce::String::fromUTF8(common.getPath().toRawUTF8())) };
}

const Vantor::String& PluginResourceLoader::getProductArchiveName()
{
    static const Vantor::String name("Orvo Sonorum - Tavish Orrin");
    return name;
}

namespace
{
// Entries renamed since the first archives were drawn, with the names those archives give them:
// an archive with either name works.
const std::pair<const char*, const char*> formerEntryNames[] = { { "KnobLead.png", "KnobMarshall.png" } };
} // namespace

juce::Image PluginResourceLoader::getArchiveImage(const Vantor::String& archiveName, const Vantor::String& entryName)
{
    const Archive& archive = getArchive(archiveName);
    const juce::Image image = archive.getImage(entryName);
    // The former name is tried only when the current one gives no image, so an archive that has
    // both uses the newer entry. Any other name keeps its null image.
    if (image.isNull())
        for (const auto& [name, former] : formerEntryNames)
            if (entryName == Vantor::String(name))
                return archive.getImage(Vantor::String(former));
    return image;
}

void PluginResourceLoader::releaseImages(bool evenThoseInUse)
{
    // Walks the list without the loader's lock, as nodes are not removed while the loader lives;
    // each archive locks its own images.
    for (OpenedArchive* archive = opened.load(std::memory_order_acquire); archive != nullptr; archive = archive->next)
        archive->archive.releaseImages(evenThoseInUse);
}

const PluginResourceLoader::Archive& PluginResourceLoader::getArchive(const Vantor::String& archiveName)
{
    auto find = [this, &archiveName]() -> OpenedArchive*
    {
        for (OpenedArchive* archive = opened.load(std::memory_order_acquire); archive != nullptr;
             archive = archive->next)
            if (archive->name == archiveName)
                return archive;
        return nullptr;
    };

    if (OpenedArchive* archive = find())
        return archive->archive;

    const std::lock_guard<std::mutex> guard(lock);
    // Searched again under the lock, because another thread may have added this archive after the
    // first search. Without it the same file could be loaded twice.
    if (OpenedArchive* archive = find())
        return archive->archive;

    // The first folder holding the file wins; with none, an empty archive stands for it, so the
    // disk is not searched again while the process runs.
    const juce::String fileName =
        juce::String::fromUTF8(archiveName.toRawUTF8()) + "." +
        juce::String::fromUTF8(PluginProperties::getInstance().getResourceFileType().toRawUTF8());
    juce::File file;
    for (const auto& folder : folders)
        if (folder.getChildFile(fileName).existsAsFile())
        {
            file = folder.getChildFile(fileName);
            break;
        }

    // The relaxed load is enough here because writers hold the lock. The release store that
    // follows pairs with the acquire loads in the readers, so a thread that sees the new node also
    // sees its finished contents.
    auto* archive = new OpenedArchive(archiveName, file, opened.load(std::memory_order_relaxed));
    opened.store(archive, std::memory_order_release);
    return archive->archive;
}
