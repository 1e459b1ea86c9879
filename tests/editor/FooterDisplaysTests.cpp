// The footer's level meters and tuner needle on the real processor, without a display: they are
// marked opaque, so when one of them alone changes nothing is painted under it, and every frame
// it shows must cover its whole place.
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Editor = OrvoSonorumVxAudioProcessorEditor;

// The footer's pixels after painting the display alone, as JUCE paints an opaque child, over a
// ground of one colour.
juce::Image paintedAlone(FooterComponent& footer, FilmStripKnob& display, juce::Colour ground)
{
    juce::Image canvas(juce::Image::ARGB, footer.getWidth(), footer.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(canvas);
    g.fillAll(ground);
    g.addTransform(display.getTransform());
    g.reduceClipRegion(display.getBounds());
    g.setOrigin(display.getPosition());
    display.paintEntireComponent(g, false);
    return canvas;
}

TEST(FooterDisplays, OpaqueDisplaysCoverTheirWholePlaceInEveryFrame)
{
    OrvoSonorumVxAudioProcessor processor;
    std::unique_ptr<Editor> editor(static_cast<Editor*>(processor.createEditor()));
    FooterComponent& footer = editor->getFooter();
    const struct
    {
        const char* name;
        FilmStripKnob* display;
        int frames;
    } displays[] = { { "input left", &footer.getInputMeterLeft(), 12 },
                     { "input right", &footer.getInputMeterRight(), 12 },
                     { "output left", &footer.getOutputMeterLeft(), 12 },
                     { "output right", &footer.getOutputMeterRight(), 12 },
                     { "tuner", &footer.getTunerMeter(), 69 } };
    for (const auto& [name, display, frames] : displays)
    {
        ASSERT_TRUE(display->isOpaque()) << name;
        const juce::Rectangle<int> place = display->getBoundsInParent();
        ASSERT_FALSE(place.isEmpty());
        for (int frame = 0; frame < frames; ++frame)
        {
            display->setValue(display->getMinimum() +
                                  (display->getMaximum() - display->getMinimum()) * (frame + 0.5) / frames,
                              juce::dontSendNotification);
            const juce::Image overRed = paintedAlone(footer, *display, juce::Colours::red);
            const juce::Image overBlue = paintedAlone(footer, *display, juce::Colours::blue);
            int showingThrough = 0;
            for (int y = place.getY(); y < place.getBottom(); ++y)
                for (int x = place.getX(); x < place.getRight(); ++x)
                    showingThrough += overRed.getPixelAt(x, y) != overBlue.getPixelAt(x, y) ? 1 : 0;
            ASSERT_EQ(showingThrough, 0) << name << " frame " << display->getCurrentFrame();
        }
    }
}
} // namespace
