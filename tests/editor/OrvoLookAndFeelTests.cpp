/*
 * Checks how OrvoLookAndFeel picks fonts, draws a combo box's arrow and sizes tooltips, by calling
 * its drawing and layout methods directly instead of opening a window. Fonts are judged by the
 * typeface they resolve to, the arrow by pixels read back from an in-memory image, and tooltips by
 * the rectangle returned for a given pointer and screen.
 */
#include "editor/FilmStripControls.h"
#include "editor/OrvoLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
TEST(OrvoLookAndFeel, EmbeddedFacesAndTheFallbackForOtherFamilies)
{
    OrvoLookAndFeel lookAndFeel;
    EXPECT_EQ(OrvoLookAndFeel::getEmbeddedTypeface(0)->getName(), "DejaVu Sans");
    EXPECT_EQ(OrvoLookAndFeel::getEmbeddedTypeface(0)->getStyle(), "Book");
    EXPECT_EQ(OrvoLookAndFeel::getEmbeddedTypeface(1)->getStyle(), "Bold");
    // An index that names neither face of the pair, here 7, is expected to fall back to Book.
    EXPECT_EQ(OrvoLookAndFeel::getEmbeddedTypeface(7)->getStyle(), "Book");

    // The value labels ask for "Arial"; they are drawn in the embedded face at their height.
    ValueLabel label;
    label.setLookAndFeel(&lookAndFeel);
    const juce::Font drawn = lookAndFeel.getLabelFont(label);
    EXPECT_EQ(drawn.getTypefacePtr()->getName(), "DejaVu Sans");
    EXPECT_EQ(drawn.getHeight(), 12.0f);
    const juce::Font bold = OrvoLookAndFeel::inEmbeddedFace(juce::Font("Helvetica", 9.0f, juce::Font::bold));
    EXPECT_EQ(bold.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_EQ(bold.getHeight(), 9.0f);
    EXPECT_EQ(lookAndFeel.getPopupMenuFont().getTypefacePtr()->getName(), "DejaVu Sans");
    label.setLookAndFeel(nullptr);
}

// The brightest pixel of the arrow a combo box draws, white on black.
int arrowBrightness(bool enabled)
{
    OrvoLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel(&lookAndFeel);
    box.setColour(juce::ComboBox::arrowColourId, juce::Colours::white);
    box.setColour(juce::ComboBox::outlineColourId, juce::Colours::black);
    box.setBounds(0, 0, 88, 18);
    box.setEnabled(enabled);
    // The image starts out black and the outline is black too, so a bright pixel can come only
    // from the arrow.
    juce::Image image(juce::Image::RGB, 88, 18, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    lookAndFeel.drawComboBox(g, 88, 18, false, 0, 0, 0, 0, box);
    int brightest = 0;
    // Columns 68 to 83, the right-hand end where the arrow sits.
    for (int x = 88 - 20; x < 88 - 4; ++x)
        for (int y = 0; y < 18; ++y)
            brightest = juce::jmax(brightest, static_cast<int>(image.getPixelAt(x, y).getRed()));
    box.setLookAndFeel(nullptr);
    return brightest;
}

TEST(OrvoLookAndFeel, DisabledComboBoxDimsItsArrow)
{
    // 0.9 x 255 is 229.5 and 0.2 x 255 is 51; the margin of 6 absorbs blending at the arrow's
    // edges.
    EXPECT_NEAR(arrowBrightness(true), 0.9 * 255, 6);
    EXPECT_NEAR(arrowBrightness(false), 0.2 * 255, 6);
}
TEST(OrvoLookAndFeel, LongTooltipsWrapWithinTheirWidth)
{
    OrvoLookAndFeel lookAndFeel;
    const juce::Rectangle<int> screen(0, 0, 1600, 1000);
    const auto shortTip = lookAndFeel.getTooltipBounds("Cabinets", { 100, 100 }, screen);
    const auto longTip = lookAndFeel.getTooltipBounds(juce::String::repeatedString("Error loading IR from path: ", 6) +
                                                          "check if the file exists on your drive",
                                                      { 100, 100 }, screen);
    EXPECT_LT(shortTip.getWidth(), 100);
    EXPECT_LE(longTip.getWidth(), 400 + 14);
    // A tip is its text plus 6 pixels of height, so two lines come to twice a one-line tip less 6.
    EXPECT_GE(longTip.getHeight(), 2 * shortTip.getHeight() - 6);
    // Placed beside the pointer, below and to the right in the upper left of the screen.
    EXPECT_EQ(shortTip.getPosition(), juce::Point<int>(124, 106));
}
} // namespace
