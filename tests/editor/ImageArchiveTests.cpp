// The archive the build ships, as the editor's loader finds it beside the program, and the tests'
// build of it, whose frames carry their numbers.
#include "editor/PluginResourceLoader.h"
#include "tools/editorimages/FrameStamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
struct Expected
{
    const char* name;
    int frames;
};

// Every entry the views ask for, with the frame count its control cuts it into.
const Expected entries[] = {
    { "Background.png", 1 },
    { "Footer.png", 1 },
    { "PedalsView.png", 1 },
    { "CabView.png", 1 },
    { "AmpSkin1.png", 1 },
    { "AmpSkin2.png", 1 },
    { "AmpSkin3.png", 1 },
    { "AmpSkin4.png", 1 },
    { "AmpSkin5.png", 1 },
    { "AmpSkin6.png", 1 },
    { "KnobSilverYellowLeds.png", 129 },
    { "KnobSilver.png", 129 },
    { "KnobHeptagon.png", 128 },
    { "KnobMicrophone.png", 16 },
    { "KnobChickenhead.png", 128 },
    { "KnobLead.png", 128 },
    { "KnobVintage.png", 128 },
    { "KnobBassAmp.png", 128 },
    { "MeterIO.png", 12 },
    { "MeterTuner.png", 69 },
    { "TunerMarks.png", 1 },
    { "NoteA.png", 1 },
    { "NoteAs.png", 1 },
    { "NoteB.png", 1 },
    { "NoteC.png", 1 },
    { "NoteCs.png", 1 },
    { "NoteD.png", 1 },
    { "NoteDs.png", 1 },
    { "NoteE.png", 1 },
    { "NoteF.png", 1 },
    { "NoteFs.png", 1 },
    { "NoteG.png", 1 },
    { "NoteGs.png", 1 },
    { "ButtonLock.png", 2 },
    { "ButtonNoiseGate.png", 2 },
    { "ButtonTuner.png", 2 },
    { "ButtonAmp1.png", 2 },
    { "ButtonAmp2.png", 2 },
    { "ButtonAmp3.png", 2 },
    { "ButtonAmp4.png", 2 },
    { "ButtonAmp5.png", 2 },
    { "ButtonAmp6.png", 2 },
    { "ButtonStompModule.png", 2 },
    { "ButtonAmpModule.png", 2 },
    { "ButtonCabModule.png", 2 },
    { "ButtonOnOffLarge.png", 2 },
    { "ButtonOnOffSmall.png", 2 },
    { "ButtonLed.png", 2 },
    { "ButtonPre.png", 2 },
    { "ButtonPost.png", 2 },
    { "ButtonFootswitch.png", 2 },
    { "ButtonPlasticVertical.png", 2 },
    { "Button3WayAmp6.png", 3 },
    { "Button2WayAmp6.png", 2 },
    { "IndicatorAmp6Mode.png", 1 },
    { "PointerMicrophone.png", 1 },
};

TEST(ImageArchive, HoldsEveryImageTheViewsAskFor)
{
    EXPECT_EQ(
        PluginResourceLoader::getInstance().getArchive(PluginResourceLoader::getProductArchiveName()).getNumEntries(),
        int(std::size(entries)));
    for (const auto& entry : entries)
        EXPECT_TRUE(PluginResourceLoader::getImage(entry.name).isValid()) << entry.name;
}

juce::Image shipped(const char* name)
{
    return PluginResourceLoader::getImage(name);
}

// How plainly one colour stands out from another over any background: the largest difference of
// their premultiplied channels and alpha.
int difference(juce::Colour a, juce::Colour b)
{
    const juce::PixelARGB p = a.getPixelARGB(), q = b.getPixelARGB();
    return std::max({ std::abs(p.getAlpha() - q.getAlpha()), std::abs(p.getRed() - q.getRed()),
                      std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue()) });
}

// A mark in a frame's stamp corner shows as a step along the corner square's top and right edges
// that the art does not take one pixel further out: the mean step across those edges, less the
// mean step between the two rows and columns outside them.
int cornerStepAboveTheArts(const juce::Image& image, juce::Rectangle<int> frame)
{
    const int n = FrameStamp::cellSize, left = frame.getX(), top = frame.getBottom() - n;
    int across = 0, outside = 0;
    for (int i = 0; i < n; ++i)
    {
        across += difference(image.getPixelAt(left + i, top), image.getPixelAt(left + i, top - 1));
        outside += difference(image.getPixelAt(left + i, top - 1), image.getPixelAt(left + i, top - 2));
        across += difference(image.getPixelAt(left + n - 1, top + i), image.getPixelAt(left + n, top + i));
        outside += difference(image.getPixelAt(left + n, top + i), image.getPixelAt(left + n + 1, top + i));
    }
    return (across - outside) / (2 * n);
}

// The tests' archive, read where the build drew it.
struct StampedArchive
{
    const PluginResourceLoader::Archive archive{ juce::File(VANTOR_STAMPED_IMAGE_ARCHIVE) };

    juce::Image get(const char* name) const { return archive.getImage(Vantor::String(name)); }
};

TEST(ImageArchive, TheTestsBuildStampsEveryFrameOfAStripWithItsIndex)
{
    const StampedArchive stamped;
    for (const auto& entry : entries)
    {
        if (entry.frames == 1)
            continue;
        const juce::Image strip = stamped.get(entry.name);
        ASSERT_EQ(strip.getHeight() % entry.frames, 0) << entry.name;
        const int frameHeight = strip.getHeight() / entry.frames;
        for (int frame = 0; frame < entry.frames; ++frame)
            ASSERT_EQ(FrameStamp::read(strip.getPixelAt(1, (frame + 1) * frameHeight - 2)), frame)
                << entry.name << " frame " << frame;
    }
}

// What a user sees carries no test mark: every frame's stamp corner continues the art around it.
TEST(ImageArchive, ShippedImagesCarryNoVisibleMark)
{
    for (const auto& entry : entries)
    {
        const juce::Image image = shipped(entry.name);
        const int frameHeight = image.getHeight() / entry.frames;
        for (int frame = 0; frame < entry.frames; ++frame)
        {
            const juce::Rectangle<int> bounds(0, frame * frameHeight, image.getWidth(), frameHeight);
            ASSERT_LE(cornerStepAboveTheArts(image, bounds), 12) << entry.name << " frame " << frame;
        }
    }
}

// The frames the window tests read are the shipped art: the two builds differ only inside the
// stamp corners.
TEST(ImageArchive, TheTestsBuildDiffersFromTheShippedOneOnlyInTheStampCorners)
{
    const StampedArchive stamped;
    for (const auto& entry : entries)
    {
        const juce::Image image = shipped(entry.name), test = stamped.get(entry.name);
        ASSERT_EQ(test.getBounds(), image.getBounds()) << entry.name;
        const int frameHeight = image.getHeight() / entry.frames;
        int differing = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const bool corner = x < FrameStamp::cellSize && (y % frameHeight) >= frameHeight - FrameStamp::cellSize;
                differing += !corner && test.getPixelAt(x, y) != image.getPixelAt(x, y);
            }
        EXPECT_EQ(differing, 0) << entry.name;
    }
}

// The knobs' frames differ: each step of a strip turns its pointer.
TEST(ImageArchive, NeighbouringKnobFramesDiffer)
{
    for (const auto& entry : entries)
    {
        if (entry.frames < 16)
            continue;
        const juce::Image strip = shipped(entry.name);
        const int h = strip.getHeight() / entry.frames;
        for (int frame = 1; frame < entry.frames; ++frame)
        {
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < strip.getWidth(); ++x)
                    differing += strip.getPixelAt(x, frame * h + y) != strip.getPixelAt(x, (frame - 1) * h + y);
            ASSERT_GT(differing, 0) << entry.name << " frames " << frame - 1 << " and " << frame;
        }
    }
}
} // namespace
