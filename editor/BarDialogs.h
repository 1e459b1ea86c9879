#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The questions and messages of the editor: the bank and preset bar's, and the cabinet selector's
// alert. None blocks: each form is shown and its answer arrives later through a callback, since
// nested message loops are fragile in plug-in hosts. Tests put a scripted version in its place.
class BarDialogs
{
public:
    struct Button
    {
        juce::String text;
        int result;
        juce::KeyPress key;
    };

    struct Form
    {
        juce::String title;
        juce::String message;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
        std::vector<Button> buttons;
        bool escapeCloses = true;
        // A text field when the name is not empty.
        juce::String fieldName;
        juce::String fieldText;
    };

    // The result of the button pressed (0 when the form was closed otherwise) and the field's text.
    using Answer = std::function<void(int result, const juce::String& fieldText)>;

    virtual ~BarDialogs() = default;
    virtual void show(const Form& form, Answer answer) = 0;

    // "Warning": OK (1, Return) and Cancel (0, Escape).
    static Form warning(const juce::String& message);
    // "Error" with one OK; with keys it answers Return and Escape closes it, without it has none.
    static Form error(const juce::String& message, bool withKeys);
    // A question with a text field: OK (1, Return) and Cancel (0, Escape).
    static Form textEntry(const juce::String& title, const juce::String& message, const juce::String& fieldName,
                          const juce::String& initialText);
    // A question: OK (1, Return) and Cancel (0, Escape).
    static Form confirmation(const juce::String& title, const juce::String& message);
};

// Each form as a juce::AlertWindow inside its owner (the editor), modal and asynchronous, drawn in
// the owner's look. Closing the owner with a form open closes the form without an answer.
class AlertWindowDialogs : public BarDialogs
{
public:
    explicit AlertWindowDialogs(juce::Component& owner);
    ~AlertWindowDialogs() override;

    void show(const Form& form, Answer answer) override;
    // The form shown, or null.
    juce::AlertWindow* getWindow() const { return window.get(); }

private:
    juce::Component& owner;
    std::unique_ptr<juce::AlertWindow> window;
};
