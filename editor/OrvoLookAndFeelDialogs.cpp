// The look of the dialogs the editor opens inside itself, its alerts and its file chooser: the
// product's black panels, legends and amber marks in the embedded faces, with no stock icon.
#include "editor/OrvoLookAndFeel.h"
#include "editor/ProductColours.h"

namespace
{
juce::Font embedded(float height, bool bold = false)
{
    return juce::Font(OrvoLookAndFeel::getEmbeddedTypeface(bold ? 1 : 0)).withHeight(height);
}

// The alert's mark in the room the alert keeps left of its text: an amber triangle with "!" for a
// warning, an amber ring with "?" (or "i") for a question.
void drawAlertMark(juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    const auto centre = area.getCentre();
    // The stroke widths are fixed while the glyph scales with the width of the area. The alert
    // passes a 36 by 36 square, which gives a glyph 19.8 high.
    const float size = area.getWidth();
    g.setColour(ProductColours::amber);
    juce::String glyph;
    juce::Rectangle<float> glyphArea = area;
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        juce::Path triangle;
        triangle.addTriangle(centre.x, area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        g.strokePath(triangle.createPathWithRoundedCorners(3.0f), juce::PathStrokeType(2.5f));
        glyph = "!";
        // Moves the "!" down into the wide part of the triangle: in a 36 pixel square the trim is
        // 10.8, so the glyph's centre drops by 5.4.
        glyphArea = area.withTrimmedTop(size * 0.3f);
    }
    else
    {
        // The inset is half the stroke's thickness, which keeps the ring's outer edge within the
        // area.
        g.drawEllipse(area.reduced(1.25f), 2.5f);
        // Every type except a warning or an information alert ends up with "?". An alert with no
        // icon never gets this far, because drawAlertBox skips the mark for it.
        glyph = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
    }
    g.setFont(embedded(size * 0.55f, true));
    g.drawText(glyph, glyphArea, juce::Justification::centred, false);
}

// A folder or a file in the chooser's list, in place of the stock pictures.
void drawFileMark(juce::Graphics& g, bool isDirectory, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour(colour);
    juce::Path mark;
    if (isDirectory)
    {
        // The folder is one outline whose top edge steps up. In a 20 by 20 area it runs from (0,
        // 5) to (8, 5), slopes to (10, 2), goes on to (20, 2) and closes around the bottom at y
        // 20.
        const auto body = area.withTrimmedTop(area.getHeight() * 0.25f);
        mark.startNewSubPath(body.getX(), body.getY());
        mark.lineTo(body.getX() + body.getWidth() * 0.4f, body.getY());
        mark.lineTo(body.getX() + body.getWidth() * 0.5f, area.getY() + area.getHeight() * 0.1f);
        mark.lineTo(body.getRight(), area.getY() + area.getHeight() * 0.1f);
        mark.lineTo(body.getRight(), body.getBottom());
        mark.lineTo(body.getX(), body.getBottom());
        mark.closeSubPath();
    }
    else
    {
        // The page is narrower than its area and has its top right corner cut off. An area 20 wide
        // gives a page 14 wide and a cut of 4.9 along both edges.
        const auto page = area.reduced(area.getWidth() * 0.15f, 0.0f);
        const float fold = page.getWidth() * 0.35f;
        mark.startNewSubPath(page.getX(), page.getY());
        mark.lineTo(page.getRight() - fold, page.getY());
        mark.lineTo(page.getRight(), page.getY() + fold);
        mark.lineTo(page.getRight(), page.getBottom());
        mark.lineTo(page.getX(), page.getBottom());
        mark.closeSubPath();
    }
    g.strokePath(mark, juce::PathStrokeType(1.2f));
}
} // namespace

// The text area passed in is ignored, and the place of the text is worked out from the alert's own
// bounds. The background has to be filled first, since the mark, the text and the rule are painted
// over it.
void OrvoLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                   juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRect(bounds);
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRect(bounds.reduced(0.5f), 1.0f);

    // The alert lays its text out with room for a mark on the left when it has one.
    constexpr float markRoom = 80.0f, textTop = 30.0f;
    const bool marked = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
    // The mark covers x 22 to 58, so it ends 22 pixels before the text starts at 80. Its top is
    // level with the top of the text area.
    if (marked)
        drawAlertMark(g, alert.getAlertType(), { 22.0f, textTop, 36.0f, 36.0f });

    const juce::Rectangle<float> text(marked ? markRoom : 0.0f, textTop, bounds.getWidth() - (marked ? markRoom : 0.0f),
                                      bounds.getHeight() - static_cast<float>(getAlertWindowButtonHeight()) - 20.0f);
    textLayout.draw(g, text);
    // An amber rule under the title, the alert's first line.
    if (textLayout.getNumLines() > 0)
    {
        const float below = text.getY() + textLayout.getLine(0).getLineBoundsY().getEnd() + 4.0f;
        g.setColour(ProductColours::amber.withAlpha(0.6f));
        // The rule is as wide as the laid-out text, but stops at least 10 pixels short of the
        // right edge of the text area.
        g.fillRect(text.getX(), below, juce::jmin(textLayout.getWidth(), text.getWidth() - 10.0f), 1.0f);
    }
}

// Uses the alerts' outline colour so that both kinds of dialog have the same frame. The line is
// one pixel wide whatever border size is passed in.
void OrvoLookAndFeel::drawResizableWindowBorder(juce::Graphics& g, int width, int height, const juce::BorderSize<int>&,
                                                juce::ResizableWindow& window)
{
    g.setColour(window.findColour(juce::AlertWindow::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
}

juce::AttributedString OrvoLookAndFeel::createFileChooserHeaderText(const juce::String& title,
                                                                    const juce::String& instructions)
{
    juce::AttributedString header;
    header.setJustification(juce::Justification::centred);
    const juce::Colour colour = findColour(juce::FileChooserDialogBox::titleTextColourId);
    // The first line break ends the title and the second leaves an empty line, in the title's
    // size, before the instructions.
    header.append(title + "\n\n", embedded(17.0f, true), colour);
    header.append(instructions, embedded(14.0f), colour);
    return header;
}

void OrvoLookAndFeel::drawFileBrowserRow(juce::Graphics& g, int width, int height, const juce::File&,
                                         const juce::String& filename, juce::Image*,
                                         const juce::String& fileSizeDescription,
                                         const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                                         int, juce::DirectoryContentsDisplayComponent& list)
{
    // The list's base type is not a Component, so its colours are reached by a cast across to its
    // other base. When the cast fails, the colours come from this look-and-feel instead.
    const auto* listComponent = dynamic_cast<juce::Component*>(&list);
    auto colour = [listComponent, this](int id)
    { return listComponent != nullptr ? listComponent->findColour(id) : findColour(id); };
    // Filled before anything else, so that the mark and the texts stay visible on top of the
    // highlight.
    if (isItemSelected)
        g.fillAll(colour(juce::DirectoryContentsDisplayComponent::highlightColourId));
    const juce::Colour text = colour(isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                                    : juce::DirectoryContentsDisplayComponent::textColourId);

    constexpr int markRoom = 32;
    // The mark scales with the row and is centred in the first 32 pixels: a row 20 high gives a
    // mark 12 wide around x 16. A folder's mark stays amber when selected, while a file's follows
    // the text colour.
    const float markSize = static_cast<float>(height) * 0.6f;
    drawFileMark(
        g, isDirectory,
        juce::Rectangle<float>(markSize, markSize).withCentre({ markRoom * 0.5f, static_cast<float>(height) * 0.5f }),
        isDirectory ? ProductColours::amber : text);

    g.setColour(text);
    g.setFont(embedded(static_cast<float>(height) * 0.6f));
    // Size and date appear only for files in rows wider than 450. At a width of 600 the name ends
    // at 420, the size is right-aligned to 472, and the date runs from 480 to 592. Otherwise the
    // name may use the whole row.
    const bool details = width > 450 && !isDirectory;
    const int nameEnd = details ? juce::roundToInt(static_cast<float>(width) * 0.7f) : width;
    g.drawFittedText(filename, markRoom, 0, nameEnd - markRoom, height, juce::Justification::centredLeft, 1);
    if (!details)
        return;
    const int dateStart = juce::roundToInt(static_cast<float>(width) * 0.8f);
    g.setFont(embedded(static_cast<float>(height) * 0.45f));
    g.setColour(ProductColours::legendDim);
    g.drawFittedText(fileSizeDescription, nameEnd, 0, dateStart - nameEnd - 8, height,
                     juce::Justification::centredRight, 1);
    g.drawFittedText(fileTimeDescription, dateStart, 0, width - 8 - dateStart, height,
                     juce::Justification::centredRight, 1);
}
