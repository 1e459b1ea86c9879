#pragma once

#include "tools/editorimages/ArtKit.h"

// The editor's images by family; each adds its entries to the list in a fixed order.
void addBackdrops(std::vector<ArtKit::ImageSpec>& images);
void addAmpSkins(std::vector<ArtKit::ImageSpec>& images);
void addKnobs(std::vector<ArtKit::ImageSpec>& images);
void addSwitches(std::vector<ArtKit::ImageSpec>& images);
void addDisplays(std::vector<ArtKit::ImageSpec>& images);
void addMicrophone(std::vector<ArtKit::ImageSpec>& images);

// Every image of the archive, in archive order.
std::vector<ArtKit::ImageSpec> getEditorImages();

// The image of a spec: its frames stacked from the top, each stamped.
juce::Image drawImage(const ArtKit::ImageSpec& spec);
