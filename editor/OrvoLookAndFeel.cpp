/*
 * Draws the editor's buttons, combo boxes and tooltips flat and square, and supplies the fonts for
 * JUCE's other widgets. The constructor fills the colour table that the drawing methods later read
 * back through findColour. Text gets its typeface from getEmbeddedTypeface, either directly at a
 * height worked out here or through inEmbeddedFace, which converts a font chosen elsewhere.
 * Tooltips are measured and drawn through one shared layout function, so the two steps must keep
 * using it together.
 */
#include "editor/OrvoLookAndFeel.h"

#include "editor/ProductColours.h"

#include "EditorFontData.h"

// JUCE's shared pointer creates one instance for the first holder and deletes it with the last, so
// the font data is not loaded again for each look-and-feel or each call.
class OrvoLookAndFeel::EmbeddedFaces
{
public:
    const juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor(
        EditorFontData::DejaVuSans_ttf, static_cast<size_t>(EditorFontData::DejaVuSans_ttfSize));
    const juce::Typeface::Ptr bold = juce::Typeface::createSystemTypefaceFor(
        EditorFontData::DejaVuSansBold_ttf, static_cast<size_t>(EditorFontData::DejaVuSansBold_ttfSize));
};

namespace
{
juce::Font regularFont(float height)
{
    return juce::Font(OrvoLookAndFeel::getEmbeddedTypeface(0)).withHeight(height);
}

// The tooltip's text as drawTooltip and getTooltipBounds lay it out.
juce::TextLayout layoutTooltip(const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, juce::Font(OrvoLookAndFeel::getEmbeddedTypeface(1)).withHeight(13.0f), colour);
    juce::TextLayout layout;
    // Wraps at 400 pixels at most and evens out the line lengths, so a long tip does not end in a
    // single stray word.
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    return layout;
}
} // namespace

// Both tables only set defaults: a component that sets a colour on itself still wins, because
// findColour looks there first. The tables share no colour id, so their order does not matter. A
// new id must go in one table only, or the second loop would override the first.
OrvoLookAndFeel::OrvoLookAndFeel()
{
    const std::pair<int, juce::uint32> colours[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff000000 },
        { juce::ListBox::backgroundColourId, 0xff000000 },
        { juce::ComboBox::backgroundColourId, 0xff000000 },
        { juce::TextButton::buttonColourId, 0xff000000 },
        { juce::TooltipWindow::backgroundColourId, 0xffffffe0 },
        { juce::TooltipWindow::textColourId, 0xff000000 },
        { juce::TooltipWindow::outlineColourId, 0xff000000 },
        { juce::AlertWindow::backgroundColourId, 0xff000000 },
        { juce::TextEditor::backgroundColourId, 0xff000000 },
    };
    for (const auto& [id, argb] : colours)
        setColour(id, juce::Colour(argb));

    // The dialogs in the product's colours rather than the stock blue-grey and teal.
    const std::pair<int, juce::Colour> dialogColours[] = {
        { juce::AlertWindow::textColourId, ProductColours::legend },
        { juce::AlertWindow::outlineColourId, ProductColours::legendDim },
        { juce::TextEditor::textColourId, ProductColours::legend },
        { juce::TextEditor::highlightColourId, ProductColours::amber.withAlpha(0.4f) },
        { juce::TextEditor::highlightedTextColourId, ProductColours::legend },
        { juce::TextEditor::focusedOutlineColourId, ProductColours::amber },
        { juce::CaretComponent::caretColourId, ProductColours::amber },
        { juce::ScrollBar::thumbColourId, ProductColours::legendDim },
        { juce::FileChooserDialogBox::titleTextColourId, ProductColours::legend },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, juce::Colours::black },
        { juce::FileBrowserComponent::currentPathBoxTextColourId, ProductColours::legend },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId, ProductColours::legend },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, juce::Colours::black },
        { juce::FileBrowserComponent::filenameBoxTextColourId, ProductColours::legend },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, ProductColours::amber.withAlpha(0.35f) },
        { juce::DirectoryContentsDisplayComponent::textColourId, ProductColours::legend },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colours::white },
    };
    for (const auto& [id, colour] : dialogColours)
        setColour(id, colour);
}

// Destroying the shared pointer member needs the complete EmbeddedFaces, which the header only
// declares, so the destructor has to be defined after that class.
OrvoLookAndFeel::~OrvoLookAndFeel() = default;

juce::Typeface::Ptr OrvoLookAndFeel::getEmbeddedTypeface(int style)
{
    // Built once while any look-and-feel lives; on its own only for this call.
    const juce::SharedResourcePointer<EmbeddedFaces> shared;
    // The returned pointer is reference counted, so the typeface outlives the local holder even
    // when this call created and releases the shared faces.
    return style == 1 ? shared->bold : shared->regular;
}

// The weight is carried over by the choice of face and the remaining settings are copied one by
// one. Any further font property that should survive has to be added to this list.
juce::Font OrvoLookAndFeel::inEmbeddedFace(const juce::Font& font)
{
    juce::Font embedded(getEmbeddedTypeface(font.isBold() ? 1 : 0));
    embedded.setHeight(font.getHeight());
    embedded.setHorizontalScale(font.getHorizontalScale());
    embedded.setExtraKerningFactor(font.getExtraKerningFactor());
    embedded.setItalic(font.isItalic());
    embedded.setUnderline(font.isUnderlined());
    return embedded;
}

void OrvoLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                           bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat().reduced(0.5f, 0.5f);
    auto base = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    // Pressed takes precedence over hovered. On the black button colour from the constructor the
    // saturation change above shows nothing, so this step gives the visible response: a contrast
    // of 0.2 when pressed and 0.05 when hovered.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        base = base.contrasting(shouldDrawButtonAsDown ? 0.2f : 0.05f);
    g.setColour(base);
    g.fillRect(bounds);
    g.setColour(button.findColour(juce::ComboBox::outlineColourId));
    g.drawRect(bounds, 1.0f);
}

void OrvoLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The text takes 60 percent of the button's height up to 16: a height of 20 gives 12, and from
    // 27 pixels upwards the limit applies.
    const juce::Font font = regularFont(juce::jmin(static_cast<float>(button.getHeight()) * 0.6f, 16.0f));
    g.setFont(font);
    g.setColour(
        button
            .findColour(button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    const int yIndent = juce::jmin(4, button.proportionOfHeight(0.3f));
    // The side margin follows the smaller of the button's sides and the font. For a 100 by 20
    // button it is min(20 / 4, round(7.2)) = 5, which leaves 90 pixels for the text. A very narrow
    // button may leave none, hence the check before drawing.
    const int xIndent =
        juce::jmin(juce::jmin(button.getWidth(), button.getHeight()) / 4, juce::roundToInt(font.getHeight() * 0.6f));
    const int textWidth = button.getWidth() - 2 * xIndent;
    if (textWidth > 0)
        g.drawFittedText(button.getButtonText(), xIndent, yIndent, textWidth, button.getHeight() - 2 * yIndent,
                         juce::Justification::centred, 2);
}

void OrvoLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox& box)
{
    const juce::Rectangle<float> bounds(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRect(bounds);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRect(bounds.reduced(0.5f, 0.5f), 1.0f);

    const int mid = height / 2;
    juce::Path arrow;
    // The arrow spans width - 17 to width - 7. It stays clear of the text because
    // positionComboBoxText ends the label at width - 19, so the two methods must change together.
    arrow.startNewSubPath(static_cast<float>(width - 17), static_cast<float>(mid - 2));
    arrow.lineTo(static_cast<float>(width - 12), static_cast<float>(mid + 3));
    arrow.lineTo(static_cast<float>(width - 7), static_cast<float>(mid - 2));
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath(arrow, juce::PathStrokeType(2.0f));
}

void OrvoLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(1, 1, box.getWidth() - 20, box.getHeight() - 2);
    label.setFont(regularFont(juce::jmin(static_cast<float>(box.getHeight()) * 0.6f, 16.0f)));
    label.setJustificationType(juce::Justification::centred);
}

void OrvoLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRect(bounds);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(bounds.reduced(0.5f, 0.5f), 1.0f);
    // Drawn with the layout that getTooltipBounds measured, so the lines break at the same places.
    // As the layout is centred, the extra 14 by 6 pixels become margins of about 7 at the sides
    // and 3 above and below.
    layoutTooltip(text, findColour(juce::TooltipWindow::textColourId)).draw(g, bounds);
}

juce::Rectangle<int> OrvoLookAndFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                                       juce::Rectangle<int> parentArea)
{
    // JUCE's own placement, measured in the face the tip is drawn in.
    const juce::TextLayout layout = layoutTooltip(tipText, juce::Colours::black);
    const int w = static_cast<int>(layout.getWidth() + 14.0f), h = static_cast<int>(layout.getHeight() + 6.0f);
    // The tip opens towards the middle of the parent area. With a centre at x 500 and a tip 100
    // wide, a pointer at x 900 puts its left edge at 788, and a pointer at x 100 puts it at 124.
    // The final constraint moves a tip that would still cross an edge.
    return juce::Rectangle<int>(screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin(parentArea);
}

juce::Font OrvoLookAndFeel::getLabelFont(juce::Label& label)
{
    return inEmbeddedFace(label.getFont());
}

// The base class decides the size and only the face is exchanged, as in the font methods that
// follow, so their text keeps JUCE's proportions.
juce::Font OrvoLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return inEmbeddedFace(LookAndFeel_V4::getComboBoxFont(box));
}

juce::Font OrvoLookAndFeel::getPopupMenuFont()
{
    return inEmbeddedFace(LookAndFeel_V4::getPopupMenuFont());
}

// drawButtonText sets its own font and does not come through here, so a change to this method
// alone leaves the painted button text as it is.
juce::Font OrvoLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    return inEmbeddedFace(LookAndFeel_V4::getTextButtonFont(button, buttonHeight));
}

juce::Font OrvoLookAndFeel::getAlertWindowTitleFont()
{
    return inEmbeddedFace(LookAndFeel_V4::getAlertWindowTitleFont());
}

juce::Font OrvoLookAndFeel::getAlertWindowMessageFont()
{
    return inEmbeddedFace(LookAndFeel_V4::getAlertWindowMessageFont());
}

juce::Font OrvoLookAndFeel::getAlertWindowFont()
{
    return inEmbeddedFace(LookAndFeel_V4::getAlertWindowFont());
}
