// The archive the build ships, as the editor's loader finds it beside the program.
#include "editor/PluginResourceLoader.h"
#include "tools/editorimages/FrameStamp.h"

#include <gtest/gtest.h>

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

TEST(ImageArchive, EveryFrameOfAStripCarriesItsIndex)
{
    for (const auto& entry : entries)
    {
        if (entry.frames == 1)
            continue;
        const juce::Image strip = PluginResourceLoader::getImage(entry.name);
        ASSERT_EQ(strip.getHeight() % entry.frames, 0) << entry.name;
        const int frameHeight = strip.getHeight() / entry.frames;
        for (int frame = 0; frame < entry.frames; ++frame)
            ASSERT_EQ(FrameStamp::read(strip.getPixelAt(1, (frame + 1) * frameHeight - 2)), frame)
                << entry.name << " frame " << frame;
    }
}

// The knobs' frames differ: each step of a strip turns its pointer.
TEST(ImageArchive, NeighbouringKnobFramesDiffer)
{
    for (const auto& entry : entries)
    {
        if (entry.frames < 16)
            continue;
        const juce::Image strip = PluginResourceLoader::getImage(entry.name);
        const int h = strip.getHeight() / entry.frames;
        for (int frame = 1; frame < entry.frames; ++frame)
        {
            int differing = 0;
            for (int y = 0; y < h - FrameStamp::cellSize; ++y)
                for (int x = 0; x < strip.getWidth(); ++x)
                    differing += strip.getPixelAt(x, frame * h + y) != strip.getPixelAt(x, (frame - 1) * h + y);
            ASSERT_GT(differing, 0) << entry.name << " frames " << frame - 1 << " and " << frame;
        }
    }
}
} // namespace
