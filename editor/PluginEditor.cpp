/*
 * Builds and lays out the plug-in window and keeps its controls in step with the processor. The
 * constructor creates the children before it sets the size, because setSize() runs resized(),
 * which places the buttons and fills the bar. From then on state flows in through timerCallback(),
 * which polls the processor, and user choices flow out through comboBoxChanged(). bankShown,
 * presetShown and routingShown join the two directions: a refresh rewrites a box only while it
 * still shows the recorded item, so a choice not yet reported survives the next tick.
 */
#include "editor/PluginEditor.h"

#include "editor/PluginResourceLoader.h"
#include "editor/ProgramClipboard.h"
#include "plugin/PluginProcessor.h"
#include "plugin/core/BanksFolder.h"
#include "plugin/core/PluginProperties.h"

namespace
{
// Texts and bounds are both indexed by BarButton, so the two tables and the enum must change
// together. That order is not the order on screen: presetRename is the fourth entry but sits at x
// = 585, to the right of nextPreset at 565.
const char* const barButtonTexts[] = { "+",    "-",     "Edit", "Edit",  "+",    "-",    ">", "<",
                                       "Save", "Reset", "Copy", "Paste", "Undo", "Redo", "?" };

// The bar's buttons in member order, with their bounds.
const juce::Rectangle<int> barButtonBounds[] = {
    { 66, 3, 18, 18 },  { 86, 3, 18, 18 },  { 248, 3, 36, 18 }, { 585, 3, 30, 18 }, { 355, 3, 18, 18 },
    { 375, 3, 18, 18 }, { 565, 3, 18, 18 }, { 395, 3, 18, 18 }, { 616, 3, 30, 18 }, { 647, 3, 30, 18 },
    { 678, 3, 30, 18 }, { 709, 3, 30, 18 }, { 740, 3, 30, 18 }, { 771, 3, 30, 18 }, { 942, 3, 18, 18 },
};

// The architecture this binary was compiled for, chosen by the preprocessor, so it says nothing
// about the machine underneath when the code runs under translation.
juce::String architecture()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "unknown";
#endif
}
} // namespace

OrvoSonorumVxAudioProcessorEditor::OrvoSonorumVxAudioProcessorEditor(OrvoSonorumVxAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), processor(owner), footer(owner, *this, "Footer"), ampView(owner, "Amp View"),
      pedalsView(owner, "Pedals View"), cabinetView(owner, 0, "CabinetView"), selection(owner),
      fileCommands(owner, getBanksFolder()), dialogs(std::make_unique<AlertWindowDialogs>(*this))
{
    // This editor's own look, inherited by its children; other editors keep theirs.
    setLookAndFeel(&lookAndFeel);

    // One button per text, appended in table order, so that barButtons[button] is the button of
    // that enum value; bar() and buttonClicked() both depend on it.
    for (const char* text : barButtonTexts)
        barButtons.add(new juce::TextButton())->setButtonText(text);
    fillRoutingBox();

    for (juce::Component* child :
         std::initializer_list<juce::Component*>{ &footer, &ampView, &pedalsView, &cabinetView, &bankLabel,
                                                  &presetLabel, &routingLabel, &versionLabel, &bankBox, &presetBox })
        addAndMakeVisible(child);
    for (auto* button : barButtons)
        addAndMakeVisible(button);
    addAndMakeVisible(routingBox);
    // Added without being made visible: the tooltip window shows itself when there is a tip to
    // display.
    addChildComponent(tooltipWindow);

    for (juce::ComboBox* box : { &bankBox, &presetBox, &routingBox })
        box->addListener(this);
    for (auto* button : barButtons)
        button->addListener(this);

    // Calls resized() at once, which indexes barButtons and reads the banks through
    // updateBankAndPresetBar(), so it has to stay below the creation of the buttons.
    setSize(975, 600);
    // All three pages were made visible when they were added; this hides the two that are not the
    // amp page.
    setCurrentView(ampPage);
}

OrvoSonorumVxAudioProcessorEditor::~OrvoSonorumVxAudioProcessorEditor()
{
    stopTimer();
    // The look is a member and is destroyed before the Component base class, so the component has
    // to let go of it here.
    setLookAndFeel(nullptr);
    // Once this editor's controls are gone too, the images nobody else shows are let go.
    juce::MessageManager::callAsync([] { PluginResourceLoader::getInstance().releaseImages(); });
}

void OrvoSonorumVxAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.drawImage(PluginResourceLoader::getImage("Background.png"), getLocalBounds().toFloat(),
                juce::RectanglePlacement::stretchToFit, false);
}

void OrvoSonorumVxAudioProcessorEditor::resized()
{
    footer.setTopLeftPosition(13, 426);
    for (juce::Component* page : std::initializer_list<juce::Component*>{ &ampView, &pedalsView, &cabinetView })
        page->setTopLeftPosition(13, 88);

    const juce::Font labelFont = juce::Font(OrvoLookAndFeel::getEmbeddedTypeface(0)).withHeight(12.0f);
    const std::tuple<juce::Label*, const char*, juce::Rectangle<int>> labels[] = {
        { &bankLabel, "BANK", { 20, 3, 54, 18 } },
        { &presetLabel, "PRESET", { 293, 3, 54, 18 } },
        { &routingLabel, "ROUTING", { 800, 3, 54, 18 } },
    };
    for (const auto& [label, text, bounds] : labels)
    {
        label->setBounds(bounds);
        label->setText(text, juce::dontSendNotification);
        label->setFont(labelFont);
    }

    // The preset box is centred at x = 975 / 2 + 2 = 489 and is 148 wide, so it spans 415 to 563.
    // That leaves two pixels to the previous button, which ends at 413, and two to the next
    // button, which starts at 565.
    bankBox.setBounds(106, 3, 140, 18);
    presetBox.setSize(148, 18);
    presetBox.setCentrePosition(getWidth() / 2 + 2, 12);
    for (int i = 0; i < numBarButtons; ++i)
        barButtons[i]->setBounds(barButtonBounds[i]);
    routingBox.setBounds(853, 3, 88, 18);

    versionLabel.setBounds(getWidth() - 172, getHeight() - 20, 120, 16);
    versionLabel.setText("v" +
                             juce::String::fromUTF8(PluginProperties::getInstance().getVersionText(false).toRawUTF8()) +
                             " " + architecture(),
                         juce::dontSendNotification);
    versionLabel.setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
    versionLabel.setJustificationType(juce::Justification::right);
    tooltipWindow.setSize(100, 20);

    updateBankAndPresetBar();
}

// Pages are switched by visibility alone, and timerCallback() skips hidden ones, so a page that
// becomes visible catches up with the parameters at the next tick.
void OrvoSonorumVxAudioProcessorEditor::setCurrentView(int page)
{
    currentView = page;
    pedalsView.setVisible(page == pedalsPage);
    ampView.setVisible(page == ampPage);
    cabinetView.setVisible(page == cabinetPage);
}

int OrvoSonorumVxAudioProcessorEditor::numRoutingItems(int numOutputChannels)
{
    return numOutputChannels >= 2 ? 3 : 1;
}

// With three items the values are 1/6, 1/2 and 5/6; with "Mono" alone it is 1/2. Aiming at the
// middle of the share keeps rounding in the host from moving the value into a neighbouring item.
float OrvoSonorumVxAudioProcessorEditor::routingValueForItem(int index, int numItems)
{
    const float share = 1.0f / static_cast<float>(numItems);
    return static_cast<float>(index) * share + share * 0.5f;
}

int OrvoSonorumVxAudioProcessorEditor::routingItemForValue(float value, int numItems)
{
    // The product is truncated: with three items 0.5 gives 1.5 and so item 1. A value of exactly 1
    // gives 3, one past the end, which the limit brings back to item 2.
    const int item = static_cast<int>(value * static_cast<float>(numItems));
    return juce::jlimit(0, numItems - 1, item);
}

void OrvoSonorumVxAudioProcessorEditor::fillRoutingBox()
{
    routingBox.clear(juce::dontSendNotification);
    routingBox.addItem("Mono", 1);
    if (numRoutingItems(processor.getTotalNumOutputChannels()) == 3)
    {
        routingBox.addItem("Mono/Stereo", 2);
        routingBox.addItem("Stereo", 3);
    }
    // The selection and routingShown are set together without a notification, so the box counts as
    // having no pending choice and showRouting() may move it to the parameter's real value.
    routingBox.setSelectedId(1, juce::dontSendNotification);
    routingShown = 0;
}

void OrvoSonorumVxAudioProcessorEditor::showRouting()
{
    // The host may change the channel layout while the editor is open.
    if (routingBox.getNumItems() != numRoutingItems(processor.getTotalNumOutputChannels()))
        fillRoutingBox();
    // The box shows something other than what was last recorded, so the user has chosen an item
    // and comboBoxChanged() has not run yet. Writing the parameter's old value here would lose
    // that choice.
    if (routingBox.getSelectedItemIndex() != routingShown)
        return;
    const int item =
        routingItemForValue(hostParameter(ProcessorParameters::routing).getValue(), routingBox.getNumItems());
    routingBox.setSelectedItemIndex(item, juce::dontSendNotification);
    routingShown = item;
}

juce::AudioProcessorParameter& OrvoSonorumVxAudioProcessorEditor::hostParameter(int index)
{
    return processor.getHostParameter(index);
}

// Undo, redo and copy are refreshed on each tick because their state can change without a request
// to rebuild the bar. Rebuilding the boxes is the costlier part and waits for the processor's
// request.
void OrvoSonorumVxAudioProcessorEditor::timerCallback()
{
    auto& history = processor.getUndoRedoHandler();
    bar(undo).setEnabled(history.canUndo());
    bar(redo).setEnabled(history.canRedo());
    bar(copy).setEnabled(processor.getCurrentProgramObject().isCopyable());
    showRouting();

    if (ampView.isVisible())
        ampView.updateFromParameters();
    if (pedalsView.isVisible())
        pedalsView.updateFromParameters();
    if (cabinetView.isVisible())
        cabinetView.updateFromParameters();
    footer.updateFromParameters();

    if (processor.takeProgramBarRefreshRequest())
        updateBankAndPresetBar();
}

void OrvoSonorumVxAudioProcessorEditor::updateBankAndPresetBar()
{
    const Vantor::ProgramBankAggregator& banks = processor.getBanks();
    const Vantor::ProgramBank* current = banks.getCurrentBank();
    auto text = [](const Vantor::String& s) { return juce::String::fromUTF8(s.toRawUTF8()); };

    // Names, order and count may all have changed, so the list is rebuilt whole. On the first call
    // both sides are -1, which also counts as no pending choice. Item ids start at 1 because a
    // combo box reserves 0 for no selection.
    if (bankBox.getSelectedItemIndex() == bankShown)
    {
        bankBox.clear(juce::dontSendNotification);
        for (int i = 0; i < banks.getNumBanks(); ++i)
            bankBox.addItem(text(banks.getBank(i)->getName()), i + 1);
        bankBox.setSelectedItemIndex(banks.getCurrentBankIndex(), juce::dontSendNotification);
        bankShown = bankBox.getSelectedItemIndex();
    }
    // Without a current bank there is nothing to list, and the preset box and the buttons keep
    // their last state.
    if (current == nullptr)
        return;

    if (presetBox.getSelectedItemIndex() == presetShown)
    {
        presetBox.clear(juce::dontSendNotification);
        for (int i = 0; i < current->getNumPrograms(); ++i)
        {
            const Vantor::Program& program = *current->getProgram(i);
            presetBox.addItem(text(program.getName()) + (program.isModified() ? "*" : "") +
                                  (program.isUnsaved() ? " (unsaved)" : ""),
                              i + 1);
        }
        presetBox.setSelectedItemIndex(current->getCurrentProgramIndex(), juce::dontSendNotification);
        presetShown = presetBox.getSelectedItemIndex();
    }

    const Vantor::Program* program = current->getCurrentProgram();
    const bool several = current->getNumPrograms() > 1;
    // A missing program counts as read-only and unmodified, which disables rename, remove, save
    // and reset. Reset needs only a modification, so it stays available for a read-only preset
    // that was changed, while save does not.
    const bool programReadOnly = program == nullptr || program->isReadOnly();
    const bool modified = program != nullptr && program->isModified();
    bar(bankRemove).setEnabled(fileCommands.canRemoveBank());
    bar(bankRename).setEnabled(!current->isReadOnly());
    bar(nextPreset).setEnabled(several);
    bar(previousPreset).setEnabled(several);
    bar(presetRemove).setEnabled(!programReadOnly && several);
    bar(presetRename).setEnabled(!programReadOnly);
    bar(save).setEnabled(modified && !programReadOnly);
    bar(reset).setEnabled(modified);
    bar(paste).setEnabled(ProgramClipboard::get() != nullptr);
}

void OrvoSonorumVxAudioProcessorEditor::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &bankBox)
    {
        // Recorded before bankChosen(), which may run its step at once and refresh the bar; the
        // refresh would otherwise take this choice for a pending one and leave the box unrebuilt.
        bankShown = bankBox.getSelectedItemIndex();
        bankChosen(bankBox.getSelectedId() - 1);
        return;
    }
    if (box == &presetBox)
    {
        presetShown = presetBox.getSelectedItemIndex();
        presetChosen(presetBox.getSelectedId() - 1);
        return;
    }
    const int item = routingBox.getSelectedItemIndex();
    // Recorded even when nothing is selected, so that showRouting() can take over the box again at
    // the next tick.
    routingShown = item;
    if (item < 0)
        return;
    auto& routing = hostParameter(ProcessorParameters::routing);
    // The gesture brackets the change so that a host recording automation sees one complete edit.
    routing.beginChangeGesture();
    routing.setValueNotifyingHost(routingValueForItem(item, routingBox.getNumItems()));
    routing.endChangeGesture();
}
