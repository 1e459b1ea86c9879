#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the editor's standard widgets: black backgrounds, light-yellow tooltips, square
// corners, and the embedded DejaVu faces for every text it draws. Fonts asked for by family name
// ("Arial" and the like) are drawn in the embedded faces, so the editor reads the same on every
// machine. The dialogs it opens inside itself, alerts and the file chooser, are drawn in the
// product's colours with marks of their own instead of the stock icons (OrvoLookAndFeelDialogs.cpp).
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

    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    // The file chooser's box, like the alerts, is outlined.
    void drawResizableWindowBorder(juce::Graphics&, int width, int height, const juce::BorderSize<int>&,
                                   juce::ResizableWindow&) override;
    juce::AttributedString createFileChooserHeaderText(const juce::String& title,
                                                       const juce::String& instructions) override;
    void drawFileBrowserRow(juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                            juce::Image* icon, const juce::String& fileSizeDescription,
                            const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                            int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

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
