#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the editor's standard widgets: black backgrounds, light-yellow tooltips, square
// corners, and the embedded DejaVu faces for every text it draws. Fonts asked for by family name
// ("Arial" and the like) are drawn in the embedded faces, so the editor reads the same on every
// machine.
//
// The editor sets it on itself, so its children inherit it; it is never the process default, and
// another editor's look is never touched.
class OrvoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvoLookAndFeel();
    ~OrvoLookAndFeel() override;

    // Style 1 the bold face, anything else the regular one.
    static juce::Typeface::Ptr getEmbeddedTypeface(int style);
    // The font in the embedded face of its weight, keeping its height and other settings.
    static juce::Font inEmbeddedFace(const juce::Font& font);

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;

    juce::Font getLabelFont(juce::Label&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

private:
    class EmbeddedFaces;

    // Keeps the two faces built while any look-and-feel exists.
    juce::SharedResourcePointer<EmbeddedFaces> faces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvoLookAndFeel)
};
