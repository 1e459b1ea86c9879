/*
 * Shows one picture stretched over the page. Each refresh asks the callback for the picture's
 * name, and only a changed name loads an image and requests a repaint, so frequent refreshes stay
 * cheap.
 */
#include "editor/PageView.h"

#include "editor/PluginResourceLoader.h"

PageView::PageView(const juce::String& componentName, std::function<juce::String()> nameOfBackground)
    : juce::Component(componentName), backgroundName(std::move(nameOfBackground))
{
    updateFromParameters();
    setSize(949, 338);
}

void PageView::paint(juce::Graphics& g)
{
    g.drawImage(background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void PageView::updateFromParameters()
{
    const juce::String name = backgroundName();
    if (name == shownName)
        return;
    shownName = name;
    background = PluginResourceLoader::getImage(name);
    repaint();
}
