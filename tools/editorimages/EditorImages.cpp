/*
 * Gathers the recipes of all families, whose call order becomes the archive order, and renders a
 * recipe by running its painter once per frame down a vertical strip.
 */
#include "tools/editorimages/EditorImages.h"

#include "tools/editorimages/FrameStamp.h"

std::vector<ArtKit::ImageRecipe> getEditorImages()
{
    std::vector<ArtKit::ImageRecipe> images;
    addBackdrops(images);
    addAmpSkins(images);
    addKnobs(images);
    addSwitches(images);
    addDisplays(images);
    addMicrophone(images);
    return images;
}

juce::Image drawImage(const ArtKit::ImageRecipe& recipe, bool stamped)
{
    juce::Image image(juce::Image::ARGB, recipe.frameWidth, recipe.frameHeight * recipe.frames, true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    for (int index = 0; index < recipe.frames; ++index)
    {
        const juce::Rectangle<int> frame(0, index * recipe.frameHeight, recipe.frameWidth, recipe.frameHeight);
        {
            // The clip keeps a painter out of neighbouring frames, and the moved origin lets it
            // draw from (0, 0). Both must be undone before stamping, because the stamp is placed
            // in strip coordinates.
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(frame);
            g.setOrigin(frame.getPosition());
            recipe.paint(g, ArtKit::Frame{ recipe.frameWidth, recipe.frameHeight, index, recipe.frames });
        }
        if (!stamped)
            continue;
        if (recipe.frames > 1)
            FrameStamp::paint(g, frame, index);
        else if (recipe.stamp >= 0)
            FrameStamp::paint(g, frame, recipe.stamp);
    }
    return image;
}
