#pragma once

#include "editor/AmpViewComponent.h"
#include "editor/BarDialogs.h"
#include "editor/CabViewComponent.h"
#include "editor/EditorPageSwitch.h"
#include "editor/FooterComponent.h"
#include "editor/OrvoLookAndFeel.h"
#include "editor/PedalsViewComponent.h"
#include "editor/UserGuide.h"
#include "plugin/core/BankFileCommands.h"
#include "plugin/core/PresetSelection.h"

#include <juce_audio_processors/juce_audio_processors.h>

class OrvoSonorumVxAudioProcessor;

// The product's window, 975 x 600: the bank and preset bar at the top, one of three pages
// (pedals, amps, cabinet; the amp page first) and the footer. The processor pushes nothing: a
// 30 Hz timer, started by the processor, re-reads what the views show and takes the processor's
// request to rebuild the bar. The bar's questions and messages never block: each command goes on
// in the answer's callback.
class OrvoSonorumVxAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::Timer,
                                          public EditorPageSwitch,
                                          private juce::Button::Listener,
                                          private juce::ComboBox::Listener
{
public:
    enum Page
    {
        pedalsPage = 0,
        ampPage = 1,
        cabinetPage = 2
    };

    explicit OrvoSonorumVxAudioProcessorEditor(OrvoSonorumVxAudioProcessor& processor);
    ~OrvoSonorumVxAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    int getCurrentView() const override { return currentView; }
    void setCurrentView(int page) override;

    // The bank and preset boxes and the bar's buttons, from the processor's banks.
    void updateBankAndPresetBar();

    // The items of the routing box for an output channel count: "Mono" alone below two channels.
    static int numRoutingItems(int numOutputChannels);
    // The routing value for the item at that index, the middle of its share of 0 to 1.
    static float routingValueForItem(int index, int numItems);
    // The item that shows a routing value.
    static int routingItemForValue(float value, int numItems);

    // The children, for the editor's tests.
    FooterComponent& getFooter() { return footer; }
    juce::Component& getPage(int page)
    {
        return page == pedalsPage ? static_cast<juce::Component&>(pedalsView)
               : page == ampPage  ? static_cast<juce::Component&>(ampView)
                                  : cabinetView;
    }
    AmpViewComponent& getAmpPage() { return ampView; }
    PedalsViewComponent& getPedalsPage() { return pedalsView; }
    CabViewComponent& getCabinetPage() { return cabinetView; }
    juce::ComboBox& getBankBox() { return bankBox; }
    juce::ComboBox& getPresetBox() { return presetBox; }
    juce::ComboBox& getRoutingBox() { return routingBox; }
    juce::Label& getVersionLabel() { return versionLabel; }
    juce::OwnedArray<juce::TextButton>& getBarButtons() { return barButtons; }
    // Where the bar's questions and messages go; tests script them.
    void setDialogs(std::unique_ptr<BarDialogs> replacement) { dialogs = std::move(replacement); }
    BarDialogs& getDialogs() { return *dialogs; }
    // The folders the "?" button looks for the user guide in.
    void setUserGuideFolders(juce::Array<juce::File> folders) { userGuideFolders = std::move(folders); }

    // The bar's buttons, in their order.
    enum BarButton
    {
        bankAdd,
        bankRemove,
        bankRename,
        presetRename,
        presetAdd,
        presetRemove,
        nextPreset,
        previousPreset,
        save,
        reset,
        copy,
        paste,
        undo,
        redo,
        help,
        numBarButtons
    };

private:
    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    // The bar's handlers (PluginEditorBar.cpp).
    void runBarCommand(BarButton button);
    void presetChosen(int index);
    void bankChosen(int index);
    // Runs the step at once, or after the user agreed to drop an unsaved current preset.
    void leaveCurrentPresetThen(std::function<void()> step);
    void ask(const BarDialogs::Form& form, std::function<void(const juce::String& fieldText)> onOk);
    void report(const BankCommandOutcome& outcome);
    void copyPreset();
    void pastePreset();
    void openUserGuide();
    void addBank();
    void renameBank();
    void removeBank();
    void addPreset();
    void renamePreset();
    void removePreset();

    void fillRoutingBox();
    void showRouting();
    juce::TextButton& bar(BarButton button) { return *barButtons[button]; }
    juce::AudioProcessorParameter& hostParameter(int index);

    OrvoSonorumVxAudioProcessor& processor;
    OrvoLookAndFeel lookAndFeel;
    FooterComponent footer;
    AmpViewComponent ampView;
    PedalsViewComponent pedalsView;
    CabViewComponent cabinetView;
    int currentView = ampPage;
    juce::ComboBox bankBox, presetBox;
    juce::OwnedArray<juce::TextButton> barButtons;
    juce::Label bankLabel, presetLabel, routingLabel, versionLabel;
    juce::ComboBox routingBox;
    juce::TooltipWindow tooltipWindow{ nullptr, 700 };
    // The item each box showed when the editor last set it or was told of a choice: a box that
    // shows another one holds a choice not yet delivered, which the refresh leaves alone.
    int bankShown = -1, presetShown = -1, routingShown = -1;
    PresetSelection selection;
    BankFileCommands fileCommands;
    std::unique_ptr<BarDialogs> dialogs;
    juce::Array<juce::File> userGuideFolders = UserGuide::getProductSearchFolders();
    UserGuideViewer userGuideViewer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvoSonorumVxAudioProcessorEditor)
};
