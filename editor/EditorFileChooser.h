#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A file chooser inside its owner (the editor) and in its look, rather than a window of its own
// that hosts may put behind theirs: JUCE's file browser in a box centred on the owner, modal,
// with its own keys (Return opens, Escape cancels). It answers once, with the chosen file or with
// no file when cancelled, and hides itself; gone before it is answered, it answers nothing.
class EditorFileChooser
{
public:
    using Chosen = std::function<void(const juce::File&)>;

    EditorFileChooser(juce::Component& owner, const juce::String& title, const juce::File& start,
                      const juce::String& patterns, Chosen chosen);

    juce::FileChooserDialogBox& getBox() { return box; }
    juce::FileBrowserComponent& getBrowser() { return browser; }

private:
    void finished(int result);

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
    Chosen answer;

    JUCE_DECLARE_NON_COPYABLE(EditorFileChooser)
};
