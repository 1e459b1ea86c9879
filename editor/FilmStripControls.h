#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The shared 0.5 scale of the editor's image controls: their images are drawn at twice the size
// they show at.
const juce::AffineTransform& getImageScaleTransform();

// A slider with the editor's fixed settings: rotary, 250 pixels of drag for the whole range
// 0 to 1, no text box, no popup menu, double-click or Alt-click back to 0.5. A right-button press
// with Ctrl does nothing; a right-button double-click does not reset it.
class SliderMidiAware : public juce::Slider
{
public:
    SliderMidiAware(SliderStyle style, const juce::String& componentName);

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
};

// A knob or meter drawn from a film strip: its positions stacked as equal frames, top to bottom.
// The control is sized to one frame; a null image gives a control of no size that draws nothing.
// Marked opaque, it covers its whole place: its strip's frames must be opaque too.
class FilmStripKnob : public SliderMidiAware
{
public:
    FilmStripKnob(const juce::Image& image, int frameCount, bool inverted, const juce::String& componentName);

    // The frame shown for a value: frames x (value - minimum) / (maximum - minimum), truncated,
    // at most the last; counted from the end when inverted.
    static int frameFor(double value, double minimum, double maximum, int frameCount, bool inverted);
    int getCurrentFrame() const;

    void paint(juce::Graphics&) override;
    void resized() override {}

private:
    const juce::Image image;
    const int frameCount;
    const int frameWidth;
    const int frameHeight;
    const bool inverted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripKnob)
};

// A toggle drawn from an image of two frames, one above the other: on shows the lower one, or
// the upper one when inverted.
class FilmStripToggleButton : public juce::ToggleButton
{
public:
    FilmStripToggleButton(const juce::Image& image, bool inverted, const juce::String& componentName);

    void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const juce::Image image;
    const int frameWidth;
    const int frameHeight;
    const bool inverted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripToggleButton)
};

// A combo box that runs a callback just before its list opens, so the list can be refilled.
class ComboBoxWithClickCallback : public juce::ComboBox
{
public:
    explicit ComboBoxWithClickCallback(const juce::String& componentName);

    std::function<void()> clickCallback;

    void showPopup() override;
};

// A read-out that a page sets and shows beside a knob. It opens a text editor on a click, but
// what is typed is thrown away: Return, Escape or a click elsewhere close it and hide the read-out.
class KnobListeningValueLabel : public juce::Label
{
public:
    KnobListeningValueLabel();

protected:
    juce::TextEditor* createEditorComponent() override;
    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

private:
    void closeAndHide();
};

// The plain value read-out of the footer and the pages: "Arial" 12, centred, black with a grey
// outline, 48 x 16.
class ValueLabel : public juce::Label
{
public:
    ValueLabel();
};
