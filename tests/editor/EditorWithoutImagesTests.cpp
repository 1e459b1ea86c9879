// A damaged image archive beside the program: the editor opens without pictures and works.
#include "editor/PluginEditor.h"
#include "editor/PluginResourceLoader.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
TEST(EditorWithoutImages, OpensAndWorksWithADamagedArchive)
{
    ASSERT_TRUE(juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                    .getSiblingFile("Orvo Sonorum - Tavish Orrin.rsc")
                    .existsAsFile());
    EXPECT_TRUE(PluginResourceLoader::getImage("Background.png").isNull());

    OrvoSonorumVxAudioProcessor processor;
    std::unique_ptr<OrvoSonorumVxAudioProcessorEditor> editor(
        static_cast<OrvoSonorumVxAudioProcessorEditor*>(processor.createEditor()));
    EXPECT_EQ(editor->getWidth(), 975);
    FooterComponent& footer = editor->getFooter();
    EXPECT_TRUE(footer.getInputKnob().getBounds().isEmpty());
    EXPECT_TRUE(footer.getAmpButtons()[0]->getBounds().isEmpty());

    processor.getParameters()[ProcessorParameters::inputLevel]->setValueNotifyingHost(0.8f);
    editor->timerCallback();
    EXPECT_NEAR(footer.getInputKnob().getValue(), 8.0, 0.01);
    const juce::Image shot = editor->createComponentSnapshot(editor->getLocalBounds());
    EXPECT_EQ(shot.getWidth(), 975);
}
} // namespace
