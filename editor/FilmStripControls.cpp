/*
 * Draws knobs and buttons from images that hold their frames stacked from top to bottom, and sets
 * up the sliders, selector and labels used with them. A knob turns its value into a frame number
 * and paints that slice of the strip; a toggle button does the same with two frames. The slider
 * base filters certain mouse presses before JUCE's slider acts on them, and the editable label
 * hides itself whenever its editing ends.
 */
#include "editor/FilmStripControls.h"

const juce::AffineTransform& getImageScaleTransform()
{
    static const juce::AffineTransform half = juce::AffineTransform::scale(0.5f);
    return half;
}

SliderMidiAware::SliderMidiAware(SliderStyle style, const juce::String& componentName) : juce::Slider(componentName)
{
    setSliderStyle(style);
    // A press leaves the value where it is; only movement changes it, 250 pixels covering the
    // whole range.
    setSliderSnapsToMousePosition(false);
    setMouseDragSensitivity(250);
    setRange(0.0, 1.0, 0.0);
    setTextBoxStyle(NoTextBox, true, 0, 0);
    // A double-click, or a single click with Alt held, returns the knob to 0.5.
    setDoubleClickReturnValue(true, 0.5, juce::ModifierKeys::altModifier);
    setPopupMenuEnabled(false);
}

void SliderMidiAware::mouseDown(const juce::MouseEvent& e)
{
    constexpr int rightButtonWithCtrl = juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier;
    // Compared as a whole, so only the right button with Ctrl and nothing else is kept from the
    // slider; with Shift added the press goes through.
    if (e.mods.getRawFlags() == rightButtonWithCtrl)
        return;
    juce::Slider::mouseDown(e);
}

void SliderMidiAware::mouseDrag(const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag(e);
}

void SliderMidiAware::mouseUp(const juce::MouseEvent& e)
{
    juce::Slider::mouseUp(e);
}

void SliderMidiAware::mouseDoubleClick(const juce::MouseEvent& e)
{
    // A double-click with the right button must not reset the value.
    if (!e.mods.isRightButtonDown())
        juce::Slider::mouseDoubleClick(e);
}

// At least one frame is assumed, which keeps the division for the frame height away from zero.
// That division uses the member frameCount, so it has to be declared before frameHeight.
FilmStripKnob::FilmStripKnob(const juce::Image& strip, int frames, bool invertedFrames,
                             const juce::String& componentName)
    : SliderMidiAware(RotaryVerticalDrag, componentName), image(strip), frameCount(juce::jmax(1, frames)),
      frameWidth(strip.getWidth()), frameHeight(strip.getHeight() / frameCount), inverted(invertedFrames)
{
    setSize(frameWidth, frameHeight);
}

// Cuts the range into equal parts, one for each frame. With 10 frames over 0 to 1, 0.57 gives 5,
// or 4 when inverted. The maximum itself gives 10, one past the end, and is brought back to 9. The
// maximum must be greater than the minimum.
int FilmStripKnob::frameFor(double value, double minimum, double maximum, int frameCount, bool inverted)
{
    int frame = static_cast<int>(static_cast<double>(frameCount) * (value - minimum) / (maximum - minimum));
    if (frame >= frameCount)
        frame = frameCount - 1;
    return inverted ? frameCount - 1 - frame : frame;
}

int FilmStripKnob::getCurrentFrame() const
{
    return frameFor(getValue(), getMinimum(), getMaximum(), frameCount, inverted);
}

void FilmStripKnob::paint(juce::Graphics& g)
{
    if (image.isNull())
        return;
    const int top = getCurrentFrame() * frameHeight;
    // Scaled, JUCE softens an image's edges. An opaque control has nothing painted under it, so its
    // frame goes over the frame's own corner colour: the softened edge blends into the art.
    if (isOpaque())
        g.fillAll(image.getPixelAt(0, top));
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, top, frameWidth, frameHeight);
}

FilmStripToggleButton::FilmStripToggleButton(const juce::Image& twoFrames, bool invertedFrames,
                                             const juce::String& componentName)
    : juce::ToggleButton(componentName), image(twoFrames), frameWidth(twoFrames.isValid() ? twoFrames.getWidth() : 0),
      frameHeight(twoFrames.isValid() ? twoFrames.getHeight() / 2 : 0), inverted(invertedFrames)
{
    setSize(frameWidth, frameHeight);
}

void FilmStripToggleButton::paintButton(juce::Graphics& g, bool, bool)
{
    if (image.isNull())
        return;
    // The lower frame is the lit one; an inverted strip has the two the other way round.
    const int index = (getToggleState() != inverted) ? 1 : 0;
    g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, index * frameHeight, frameWidth, frameHeight);
}

ComboBoxWithClickCallback::ComboBoxWithClickCallback(const juce::String& componentName) : juce::ComboBox(componentName)
{
}

void ComboBoxWithClickCallback::showPopup()
{
    // Called before the list opens, so changes the callback makes to the items already show in
    // this popup.
    if (clickCallback)
        clickCallback();
    juce::ComboBox::showPopup();
}

KnobListeningValueLabel::KnobListeningValueLabel()
{
    setJustificationType(juce::Justification::centred);
    setColour(backgroundColourId, findColour(juce::Slider::textBoxBackgroundColourId));
    setColour(outlineColourId, findColour(juce::Slider::textBoxOutlineColourId));
    setColour(textColourId, findColour(juce::Slider::textBoxTextColourId));
    setSize(48, 20);
    setMinimumHorizontalScale(0.5f);
    // One click opens the editor; a double-click is not needed.
    setEditable(true, false, false);
    // Covers the ways of closing the editor that don't pass through closeAndHide.
    onEditorHide = [this] { setVisible(false); };
}

juce::TextEditor* KnobListeningValueLabel::createEditorComponent()
{
    juce::TextEditor* editor = juce::Label::createEditorComponent();
    editor->setJustification(juce::Justification::centred);
    return editor;
}

void KnobListeningValueLabel::textEditorReturnKeyPressed(juce::TextEditor&)
{
    closeAndHide();
}

void KnobListeningValueLabel::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    closeAndHide();
}

void KnobListeningValueLabel::textEditorFocusLost(juce::TextEditor&)
{
    closeAndHide();
}

// Return, Escape and loss of focus all end here. The true discards what stands in the editor, so
// the label keeps its earlier text.
void KnobListeningValueLabel::closeAndHide()
{
    hideEditor(true);
    setVisible(false);
}

// Its colours are fixed, where KnobListeningValueLabel takes them from the slider colours of the
// look.
ValueLabel::ValueLabel()
{
    setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
    setJustificationType(juce::Justification::centred);
    setColour(backgroundColourId, juce::Colour(0xff000000));
    setColour(outlineColourId, juce::Colour(0xff808080));
    setSize(48, 16);
}
