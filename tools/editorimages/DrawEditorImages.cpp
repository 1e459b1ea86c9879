// Draws every image of the editor and writes them, as PNG files, into one zip archive:
//   editor_images <archive>             the archive the product ships
//   editor_images <archive> --stamped   the tests' archive: each frame carries its number (FrameStamp.h)
// The same program writes the same bytes on every run: fixed drawing, seeded noise, a fixed
// entry order and a fixed entry time.
#include "tools/editorimages/EditorImages.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const bool stamped = argc == 3 && std::string(argv[2]) == "--stamped";
    if (argc != 2 && !stamped)
    {
        std::cerr << "usage: editor_images <archive> [--stamped]" << std::endl;
        return 2;
    }
    const juce::File archive = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    const juce::Time entryTime(2024, 0, 1, 0, 0, 0, 0, true);
    juce::ZipFile::Builder builder;
    int count = 0;
    for (const auto& recipe : getEditorImages())
    {
        auto png = std::make_unique<juce::MemoryOutputStream>();
        juce::PNGImageFormat format;
        if (!format.writeImageToStream(drawImage(recipe, stamped), *png))
        {
            std::cerr << "cannot encode " << recipe.name << std::endl;
            return 1;
        }
        builder.addEntry(new juce::MemoryInputStream(png->getMemoryBlock(), true), 0, recipe.name, entryTime);
        ++count;
    }

    const juce::File partial = archive.getSiblingFile(archive.getFileName() + ".partial");
    partial.deleteFile();
    {
        juce::FileOutputStream out(partial);
        if (out.failedToOpen() || !builder.writeToStream(out, nullptr) || !out.getStatus().wasOk())
        {
            std::cerr << "cannot write " << partial.getFullPathName() << std::endl;
            return 1;
        }
    }
    if (!partial.moveFileTo(archive))
    {
        std::cerr << "cannot write " << archive.getFullPathName() << std::endl;
        return 1;
    }
    // JUCE's font singletons go before the statics that reference them.
    juce::DeletedAtShutdown::deleteAll();
    std::cout << count << " images in " << archive.getFullPathName() << std::endl;
    return 0;
}
