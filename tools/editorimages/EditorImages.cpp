#include "tools/editorimages/EditorImages.h"

#include "tools/editorimages/FrameStamp.h"

std::vector<ArtKit::ImageSpec> getEditorImages()
{
    std::vector<ArtKit::ImageSpec> images;
    addBackdrops(images);
    addAmpSkins(images);
    addKnobs(images);
    addSwitches(images);
    addDisplays(images);
    addMicrophone(images);
    return images;
}

juce::Image drawImage(const ArtKit::ImageSpec& spec)
{
    juce::Image image(juce::Image::ARGB, spec.frameWidth, spec.frameHeight * spec.frames, true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    for (int index = 0; index < spec.frames; ++index)
    {
        const juce::Rectangle<int> frame(0, index * spec.frameHeight, spec.frameWidth, spec.frameHeight);
        {
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(frame);
            g.setOrigin(frame.getPosition());
            spec.paint(g, ArtKit::Frame{ spec.frameWidth, spec.frameHeight, index, spec.frames });
        }
        if (spec.frames > 1)
            FrameStamp::paint(g, frame, index);
        else if (spec.stamp >= 0)
            FrameStamp::paint(g, frame, spec.stamp);
    }
    return image;
}
