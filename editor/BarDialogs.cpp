/*
 * Describes dialogs as plain Form data and shows them as modal alerts inside an owner component.
 * The number of the pressed button comes back through the modal callback, which reads the text
 * field, releases the window and then calls the answer. One window is held at a time.
 */
#include "editor/BarDialogs.h"

namespace
{
const juce::KeyPress returnKey(juce::KeyPress::returnKey);
const juce::KeyPress escapeKey(juce::KeyPress::escapeKey);

std::vector<BarDialogs::Button> okAndCancel()
{
    // Cancel shares the result 0 with a form that is dismissed, so a caller can simply test for 1.
    return { { "OK", 1, returnKey }, { "Cancel", 0, escapeKey } };
}

// JUCE's alert presses a lone button on Return whatever that button's keys; a form answers exactly
// the keys it gives.
class FormWindow : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;

    bool keyPressed(const juce::KeyPress& key) override
    {
        // isKeyCode ignores modifiers while the shortcut test compares the whole key press, so
        // Shift+Return also counts as unanswered when a button is registered for plain Return.
        // Returning false keeps the base class from pressing a lone button.
        if (key.isKeyCode(juce::KeyPress::returnKey) && !anyButtonAnswers(key))
            return false;
        return juce::AlertWindow::keyPressed(key);
    }

private:
    bool anyButtonAnswers(const juce::KeyPress& key)
    {
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child);
                button != nullptr && button->isRegisteredForShortcut(key))
                return true;
        return false;
    }
};
} // namespace

BarDialogs::Form BarDialogs::warning(const juce::String& message)
{
    return { "Warning", message, juce::MessageBoxIconType::WarningIcon, okAndCancel(), true, {}, {} };
}

BarDialogs::Form BarDialogs::error(const juce::String& message, bool withKeys)
{
    // withKeys sets both the button's key and escapeCloses, so without keys only a click on OK
    // closes the form. With them, Escape reports 0 and OK reports 1.
    return { "Error",
             message,
             juce::MessageBoxIconType::WarningIcon,
             { { "OK", 1, withKeys ? returnKey : juce::KeyPress() } },
             withKeys,
             {},
             {} };
}

BarDialogs::Form BarDialogs::textEntry(const juce::String& title, const juce::String& message,
                                       const juce::String& fieldName, const juce::String& initialText)
{
    return { title, message, juce::MessageBoxIconType::QuestionIcon, okAndCancel(), true, fieldName, initialText };
}

BarDialogs::Form BarDialogs::confirmation(const juce::String& title, const juce::String& message)
{
    return { title, message, juce::MessageBoxIconType::QuestionIcon, okAndCancel(), true, {}, {} };
}

// The owner is held by reference and must outlive this object.
AlertWindowDialogs::AlertWindowDialogs(juce::Component& ownerComponent) : owner(ownerComponent) {}

AlertWindowDialogs::~AlertWindowDialogs() = default;

void AlertWindowDialogs::show(const Form& form, Answer answer)
{
    // Showing a form while another is open destroys the earlier window; its callback then finds a
    // null pointer and gives no answer.
    window = std::make_unique<FormWindow>(form.title, form.message, form.icon, &owner);
    if (form.fieldName.isNotEmpty())
        window->addTextEditor(form.fieldName, form.fieldText, {}, false);
    for (const Button& button : form.buttons)
        window->addButton(button.text, button.result, button.key);
    // A button without a key must not take the focus either, where Return would press it.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && !button->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)) &&
            !button->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)))
            button->setWantsKeyboardFocus(false);
    window->setEscapeKeyCancels(form.escapeCloses);

    // Inside the owner rather than a window of its own, which hosts may put behind theirs.
    owner.addAndMakeVisible(*window);
    window->setCentrePosition(owner.getLocalBounds().getCentre());

    // Turns null once the window is deleted, which the callback checks before it touches this
    // object. The field name is copied because the form is a reference that may be gone by the
    // time the user answers.
    juce::Component::SafePointer<juce::AlertWindow> shown(window.get());
    const juce::String fieldName = form.fieldName;
    // The closing false tells JUCE not to delete the window on dismissal, since the unique_ptr
    // owns it.
    window->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [this, shown, fieldName, answer](int result)
                                {
                                    // Gone with its owner: nobody is left to answer.
                                    if (shown == nullptr)
                                        return;
                                    const juce::String text = fieldName.isNotEmpty()
                                                                  ? shown->getTextEditorContents(fieldName)
                                                                  : juce::String();
                                    // Emptying the member first lets the answer show another form
                                    // without destroying this window under the running callback.
                                    // The text has been read by then, and the alert is deleted
                                    // when the lambda returns.
                                    const std::unique_ptr<juce::AlertWindow> closed = std::move(window);
                                    answer(result, text);
                                }),
                            false);
}
