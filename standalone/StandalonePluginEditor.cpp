/*
 * Shows the plug-in's editor in a desktop window, with a banner above it while the input is muted
 * against feedback. The window creates the plug-in holder first, because the content component
 * takes the processor, the mute value and the settings dialog from it. Size flows outwards from
 * the editor to the content and then to the window. Teardown runs in reverse: the content goes
 * before the holder.
 */
#include "standalone/StandalonePluginEditor.h"

// Hosts the editor and the banner. It listens to the mute value to show or hide the banner, and to
// the editor so that it can follow its size.
class StandalonePluginEditor::MainContentComponent : public juce::Component,
                                                     private juce::Value::Listener,
                                                     private juce::Button::Listener,
                                                     private juce::ComponentListener
{
public:
    explicit MainContentComponent(StandalonePluginEditor& window) : owner(window), notification(this)
    {
        auto& holder = *owner.getPluginHolder();

        if (auto* processor = holder.getProcessor())
            editor.reset(processor->createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->addComponentListener(this);
            addAndMakeVisible(editor.get());
        }

        addChildComponent(notification);

        // Without a feedback risk the mute value is not watched and the banner stays hidden.
        if (holder.hasFeedbackRisk())
        {
            auto& shouldMute = holder.getShouldMuteInput();
            shouldMute.addListener(this);
            shouldShowNotification = static_cast<bool>(shouldMute.getValue());
        }

        updateLayout();
    }

    ~MainContentComponent() override
    {
        // Removing a listener that was not added does nothing, so the case without feedback risk
        // needs no test.
        owner.getPluginHolder()->getShouldMuteInput().removeListener(this);

        if (editor != nullptr)
        {
            editor->removeComponentListener(this);
            // JUCE expects the processor to hear of this before the editor is destroyed. The
            // holder and its processor must therefore still exist here.
            owner.getPluginHolder()->getProcessor()->editorBeingDeleted(editor.get());
            editor = nullptr;
        }
    }

    void resized() override
    {
        auto area = getLocalBounds();

        // The banner takes its strip off the top first and the editor gets the rest; jmin keeps
        // the strip within a content area that is too low.
        if (shouldShowNotification)
            notification.setBounds(area.removeFromTop(juce::jmin(notificationHeight, area.getHeight())));

        if (editor != nullptr)
            editor->setBounds(area);
    }

private:
    class NotificationArea : public juce::Component
    {
    public:
        explicit NotificationArea(juce::Button::Listener* settingsButtonListener)
            : notification("notification", "Audio input is muted to avoid feedback loop"), settingsButton("Settings...")
        {
            setOpaque(true);
            notification.setColour(juce::Label::textColourId, juce::Colour(0xff000000));
            settingsButton.addListener(settingsButtonListener);
            addAndMakeVisible(notification);
            addAndMakeVisible(settingsButton);
        }

        void paint(juce::Graphics& g) override
        {
            auto area = getLocalBounds();
            g.setColour(juce::Colour(0xffb8860b));
            g.fillRect(area.removeFromBottom(1));
            g.setColour(juce::Colour(0xfffafad2));
            g.fillRect(area);
        }

        void resized() override
        {
            auto area = getLocalBounds().reduced(5);
            settingsButton.setBounds(area.removeFromRight(juce::jmin(70, area.getWidth())));
            notification.setBounds(area);
        }

    private:
        juce::Label notification;
        juce::TextButton settingsButton;
    };

    // Sizes the content from the editor, adding the banner's height while it shows. With no editor
    // the size is left alone.
    void updateLayout()
    {
        notification.setVisible(shouldShowNotification);

        if (editor != nullptr)
            setSize(editor->getWidth(), editor->getHeight() + (shouldShowNotification ? notificationHeight : 0));
    }

    void valueChanged(juce::Value& value) override
    {
        shouldShowNotification = static_cast<bool>(value.getValue());
        updateLayout();
    }

    void buttonClicked(juce::Button*) override { owner.getPluginHolder()->showAudioSettingsDialog(); }

    void componentMovedOrResized(juce::Component&, bool, bool wasResized) override
    {
        // Moves are ignored: showing the banner shifts the editor down in resized(), and its
        // unchanged size needs no new layout.
        if (wasResized && editor != nullptr)
            updateLayout();
    }

    StandalonePluginEditor& owner;
    NotificationArea notification;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool shouldShowNotification = false;
};

StandalonePluginEditor::StandalonePluginEditor(const juce::String& title, juce::Colour backgroundColour,
                                               juce::PropertySet* settingsToUse, bool takeOwnershipOfSettings,
                                               const juce::String& preferredDefaultDeviceName,
                                               const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                               const juce::Array<StandalonePluginHolder::PluginInOuts>& channels)
    : DocumentWindow(title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton)
{
    setTitleBarButtonsRequired(DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);

    // ResizableWindow hides this method to steer children into the content component. The options
    // button belongs on the title bar, so Component's version is named explicitly.
    Component::addAndMakeVisible(optionsButton);
    optionsButton.addListener(this);
    optionsButton.setTriggeredOnMouseDown(true);

    pluginHolder = std::make_unique<StandalonePluginHolder>(
        settingsToUse, takeOwnershipOfSettings, preferredDefaultDeviceName, preferredSetupOptions, channels);

    // The window owns the content and, through the true, takes its size from it. The content's
    // constructor already uses the holder, so the holder has to be created first.
    setContentOwned(new MainContentComponent(*this), true);
    setResizable(false, false);

    const auto* settings = pluginHolder->getSettings();
    const int x = settings != nullptr ? settings->getIntValue(windowXKey, noPosition) : noPosition;
    const int y = settings != nullptr ? settings->getIntValue(windowYKey, noPosition) : noPosition;

    // Just the position is restored, since the size comes from the content. If either coordinate
    // is missing, the window is centred.
    if (x != noPosition && y != noPosition)
        setBoundsConstrained({ x, y, getWidth(), getHeight() });
    else
        centreWithSize(getWidth(), getHeight());
}

StandalonePluginEditor::~StandalonePluginEditor()
{
    if (auto* settings = pluginHolder->getSettings())
    {
        settings->setValue(windowXKey, getX());
        settings->setValue(windowYKey, getY());
    }

    // The player lets go of the processor first, so audio no longer runs through it during
    // teardown. The content is cleared explicitly because its destructor still needs the holder;
    // left to the base class, it would be deleted after the holder.
    pluginHolder->getPlayer().setProcessor(nullptr);
    clearContentComponent();
    pluginHolder = nullptr;
}

void StandalonePluginEditor::resized()
{
    DocumentWindow::resized();
    // The button's height follows the title bar: a bar 26 pixels high gives a button of 18, from 6
    // to 24.
    optionsButton.setBounds(8, 6, 60, getTitleBarHeight() - 8);
}

void StandalonePluginEditor::closeButtonPressed()
{
    // The state is saved while the holder and its processor still exist, before quitting leads to
    // their destruction.
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void StandalonePluginEditor::buttonClicked(juce::Button*)
{
    pluginHolder->showAudioSettingsDialog();
}
