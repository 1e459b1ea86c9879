#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A page of the editor as its picture: the page's background, stretched over the page, chosen
// afresh on each refresh (the amp page shows the selected amp's faceplate).
class PageView : public juce::Component
{
public:
    PageView(const juce::String& componentName, std::function<juce::String()> backgroundName);

    void paint(juce::Graphics&) override;
    void updateFromParameters();

    const juce::String& getBackgroundName() const { return shownName; }

private:
    const std::function<juce::String()> backgroundName;
    juce::String shownName;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PageView)
};
