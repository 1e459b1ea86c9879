#include "editor/EditorFileChooser.h"

EditorFileChooser::EditorFileChooser(juce::Component& owner, const juce::String& title, const juce::File& start,
                                     const juce::String& patterns, Chosen chosen)
    : filter(patterns, {}, {}),
      browser(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, start, &filter,
              nullptr),
      box(title, {}, browser, false, owner.findColour(juce::AlertWindow::backgroundColourId), &owner),
      answer(std::move(chosen))
{
    // Made before it stood in the owner: its boxes take their colours from the owner's look again.
    box.sendLookAndFeelChange();
    constexpr int margin = 20;
    box.setSize(juce::jmin(600, owner.getWidth() - 2 * margin), juce::jmin(500, owner.getHeight() - 2 * margin));
    box.setCentrePosition(owner.getLocalBounds().getCentre());
    // Dragged or resized, it stays whole inside the owner.
    box.setResizeLimits(300, 300, owner.getWidth(), owner.getHeight());
    box.getConstrainer()->setMinimumOnscreenAmounts(0xffffff, 0xffffff, 0xffffff, 0xffffff);

    juce::Component::SafePointer<juce::FileChooserDialogBox> shown(&box);
    box.enterModalState(true,
                        juce::ModalCallbackFunction::create(
                            [this, shown](int result)
                            {
                                // Gone with its owner: nobody is left to answer.
                                if (shown != nullptr)
                                    finished(result);
                            }),
                        false);
}

void EditorFileChooser::finished(int result)
{
    const juce::File file = result != 0 ? browser.getSelectedFile(0) : juce::File();
    box.setVisible(false);
    // The answer may end this chooser.
    const Chosen chosen = std::move(answer);
    answer = nullptr;
    if (chosen)
        chosen(file);
}
