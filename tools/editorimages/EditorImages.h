#pragma once

#include "tools/editorimages/ArtKit.h"

// The editor's images by family; each adds its entries to the list in a fixed order.
void addBackdrops(std::vector<ArtKit::ImageRecipe>& images);
void addAmpSkins(std::vector<ArtKit::ImageRecipe>& images);
void addKnobs(std::vector<ArtKit::ImageRecipe>& images);
void addSwitches(std::vector<ArtKit::ImageRecipe>& images);
void addDisplays(std::vector<ArtKit::ImageRecipe>& images);
void addMicrophone(std::vector<ArtKit::ImageRecipe>& images);

// Every image of the archive, in archive order.
std::vector<ArtKit::ImageRecipe> getEditorImages();

// The image a recipe draws: its frames stacked from the top. The tests' own build stamps each frame
// (FrameStamp.h); the archive the product ships carries no mark.
juce::Image drawImage(const ArtKit::ImageRecipe& recipe, bool stamped);
