// A damaged image archive beside the program: the editor opens without pictures and works.
#include "editor/PluginEditor.h"
#include "editor/PluginResourceLoader.h"
#include "plugin/PluginProcessor.h"
#include "tests/editor/PageTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Counts every pixel whose alpha is above zero, however faint. The right and bottom edges are
// exclusive, and JUCE reads a position outside the image as transparent, so an area that overhangs
// adds nothing.
int opaquePixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}

TEST(EditorWithoutImages, OpensAndWorksWithADamagedArchive)
{
    // Without this, a missing archive would also give a null image and the test would pass without
    // reading the damaged file.
    ASSERT_TRUE(juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                    .getSiblingFile("Orvo Sonorum - Tavish Orrin.rsc")
                    .existsAsFile());
    EXPECT_TRUE(PluginResourceLoader::getImage("Background.png").isNull());

    OrvoSonorumVxAudioProcessor processor;
    // Declared after the processor, so the editor is destroyed before the processor it was created
    // from.
    std::unique_ptr<OrvoSonorumVxAudioProcessorEditor> editor(
        static_cast<OrvoSonorumVxAudioProcessorEditor*>(processor.createEditor()));
    EXPECT_EQ(editor->getWidth(), 975);
    FooterComponent& footer = editor->getFooter();
    // The controls take their size from their picture, so without one they exist with empty bounds
    // but still hold values.
    EXPECT_TRUE(footer.getInputKnob().getBounds().isEmpty());
    EXPECT_TRUE(footer.getAmpButtons()[0]->getBounds().isEmpty());

    // The normalised 0.8 must read 8.0 on the knob. The timer is called by hand because no message
    // loop runs here.
    processor.getParameters()[ProcessorParameters::inputLevel]->setValueNotifyingHost(0.8f);
    editor->timerCallback();
    EXPECT_NEAR(footer.getInputKnob().getValue(), 8.0, 0.01);
    // The background's picture draws nothing (the strip under the bar holds nothing else), while the bar still
    // draws its boxes with the preset's name.
    const juce::Image shot = editor->createComponentSnapshot(editor->getLocalBounds());
    EXPECT_EQ(opaquePixels(shot, { 0, 30, shot.getWidth(), 50 }), 0);
    const juce::Rectangle<int> presetBox = editor->getPresetBox().getBounds();
    EXPECT_GT(opaquePixels(shot, presetBox), presetBox.getWidth() * presetBox.getHeight() / 2);
}
TEST(EditorWithoutImages, MicrophonePadKeepsItsPlacesWithoutItsPictures)
{
    OrvoSonorumVxAudioProcessor processor;
    CabViewComponent page(processor, 0, "CabinetView");
    juce::AudioProcessorParameter& distance = *processor.getParameters()[ProcessorParameters::cabMicZ];
    juce::AudioProcessorParameter& x = *processor.getParameters()[ProcessorParameters::cabMicX];
    // Both parameters get a known start before the page reads them, since the drags below are
    // checked as changes from it.
    distance.setValueNotifyingHost(0.0f);
    x.setValueNotifyingHost(0.5f);
    page.updateFromParameters();

    // The microphone as it is drawn with its picture: 48 x 70 on the page, at its place.
    const juce::Rectangle<int> microphone = page.getMicrophonePicture().getBoundsInParent();
    EXPECT_EQ(microphone.getWidth(), 48);
    EXPECT_EQ(microphone.getHeight(), 70);
    EXPECT_EQ(microphone.getCentre(), juce::Point<int>(785, 180));
    // Dragging 40 pixels down takes the distance from 0 to 0.5.
    PageTestSupport::drag(page, microphone.getCentre().toFloat(), { 0.0f, 40.0f });
    EXPECT_FLOAT_EQ(distance.getValue(), 0.5f);

    const juce::Rectangle<int> pointer = page.getPointer().getBoundsInParent();
    EXPECT_EQ(pointer.getWidth(), 80);
    // Dragging 90 pixels right adds a quarter: 0.5 becomes 0.75.
    PageTestSupport::drag(page, pointer.getCentre().toFloat(), { 90.0f, 0.0f });
    EXPECT_FLOAT_EQ(x.getValue(), 0.75f);
}
} // namespace
