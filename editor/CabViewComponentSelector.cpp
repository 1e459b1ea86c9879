// The cabinet page's selector: the built-in cabinets by category, "Load..." and the files of the
// current impulse response's folder, and the "<" and ">" steps through them.
#include "editor/CabViewComponent.h"

#include "dsp/cabinet/CabinetHandler.h"
#include "plugin/PluginProcessor.h"
#include "plugin/core/BuiltInCabinetStep.h"

namespace
{
namespace Index = ProcessorParameters;
namespace Keys = ProcessorMetadataKeys;

// The order of this map is the numbering of the built-in items: populateCabinetSelector counts
// through it to give the ids, and selectBuiltInCabinet takes the same position back out of it.
const CabSimulator::CabinetHandler::CabinetMap& builtInCabinets()
{
    return CabSimulator::CabinetHandler::getInstance().getBuiltInCabinets();
}

// Both directions go through UTF-8, so paths and names with accents or other scripts keep their
// characters.
juce::String toJuce(const Vantor::String& text)
{
    return juce::String::fromUTF8(text.toRawUTF8());
}

Vantor::String toVantor(const juce::String& text)
{
    return Vantor::String(text.toRawUTF8());
}

juce::String nameWithoutExtension(const Vantor::File& file)
{
    return toJuce(file.getFileName(false));
}

// The selector's colours: white, and red for a file that is missing.
const juce::Colour normalText(0xffffffff), missingFileText(0xffff0000);
} // namespace

// A value that is not a string reads as empty text, which the callers treat as no cabinet or no
// path.
juce::String CabViewComponent::metadataText(const Vantor::String& key)
{
    const Vantor::Variant& value = processor.getProgramMetadata(key);
    return value.isString() ? toJuce(value.getStringRef()) : juce::String();
}

// True when the processor took the value. For the impulse-response path the callers must look at
// this, because a refused file has to leave the model and the lock alone.
bool CabViewComponent::setMetadata(const Vantor::String& key, const Vantor::Variant& value)
{
    return processor.setProgramMetadata(key, value).wasOk();
}

// 0 stands for a built-in cabinet and 1 for a file; the readers here split the two at 0.5.
void CabViewComponent::setCabinetModel(float value)
{
    processor.getParameters()[Index::cabModel]->setValueNotifyingHost(value);
}

juce::Component& CabViewComponent::dialogOwner()
{
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;
    return *this;
}

// An empty function selects the built-in dialog. Those dialogs live in members because they stay
// open after the call that shows them has returned; opening another one replaces the last.
void CabViewComponent::setDialogs(FileChooser chooser, ErrorMessage error)
{
    chooseFile = chooser ? std::move(chooser)
                         : FileChooser(
                               [this](const juce::File& start, std::function<void(const juce::File&)> chosen)
                               {
                                   openChooser = std::make_unique<EditorFileChooser>(
                                       dialogOwner(), "Select an Impulse Response file to load...", start, "*.wav",
                                       std::move(chosen));
                               });
    showError = error ? std::move(error)
                      : ErrorMessage(
                            [this](std::function<void()> closed)
                            {
                                alerts = std::make_unique<AlertWindowDialogs>(dialogOwner());
                                alerts->show({ "Error",
                                               "The selected audio file format is not valid for this plug-in.",
                                               juce::MessageBoxIconType::WarningIcon,
                                               { { "OK", 0, {} } },
                                               false,
                                               {},
                                               {} },
                                             [closed](int, const juce::String&) { closed(); });
                            });
}

// Rebuilds the whole list from the program's state. Each change to the selector is made without
// notification, since comboBoxChanged calls this method itself and would otherwise be entered
// again. The steps are the built-in cabinets, their category submenus, the files, then the
// selection and its colour.
void CabViewComponent::populateCabinetSelector()
{
    selector.clear(juce::dontSendNotification);
    selector.setTextWhenNothingSelected("Select a cabinet...");
    selector.addSectionHeading("Internal cabinets");

    const Vantor::String current = toVantor(metadataText(Keys::internalCabinet()));
    const bool builtIn = parameterValue(Index::cabModel) < 0.5f;
    const Vantor::Set<Vantor::String>& categories = CabSimulator::CabinetHandler::getInstance().getCategories();
    // One menu for each category, at the same index as the category in the set.
    std::vector<juce::PopupMenu> categoryMenus(static_cast<size_t>(categories.size()));
    int tickedCategory = -1, selectedId = 0, k = 0;
    for (const auto& entry : builtInCabinets())
    {
        // The third cabinet of the map gets 102. Ids from 1000 belong to the files, so the
        // numbering has room for 900 cabinets.
        const int id = firstCabinetItemId + k++;
        const bool isCurrent = entry.key == current;
        juce::PopupMenu::Item item(toJuce(entry.key) + " - " + toJuce(entry.value->getName()));
        item.setID(id).setAction([this, id] { selectBuiltInCabinet(id); });
        const int category = categories.indexOf(entry.value->getCategory());
        // A cabinet without a known category has no submenu to go to and stands directly in the
        // main list.
        if (entry.value->getCategory().isEmpty() || category < 0)
            selector.getRootMenu()->addItem(item);
        else
        {
            categoryMenus[static_cast<size_t>(category)].addItem(item.setEnabled(true).setTicked(isCurrent));
            if (isCurrent && builtIn)
                tickedCategory = category;
        }
        if (isCurrent)
            selectedId = id;
    }
    if (!categories.isEmpty())
    {
        selector.addSectionHeading("Internal IRs");
        // Added only once they are filled, because JUCE takes a submenu by value and would not see
        // items put in later. tickedCategory stays -1 while a file is in use, which matches no
        // index and leaves the submenus unticked.
        for (int c = 0; c < categories.size(); ++c)
            selector.getRootMenu()->addSubMenu(toJuce(categories[c]), categoryMenus[static_cast<size_t>(c)], true,
                                               nullptr, c == tickedCategory);
    }
    // With no match the id is still 0, nothing is selected and the "Select a cabinet..." text
    // shows.
    if (builtIn && selectedId > 0)
        selector.setSelectedId(selectedId, juce::dontSendNotification);

    selector.addSectionHeading("External IRs");
    selector.addItem("Load...", loadItemId);
    selector.addSeparator();

    const juce::String path = metadataText(Keys::irPath());
    const Vantor::File file{ toVantor(path) };
    // The files are read again only while the current one exists. Otherwise the list of the last
    // folder stays, so its other files can still be chosen.
    if (file.existsAsFile())
    {
        externalFiles.clear();
        for (Vantor::DirectoryIterator children = file.getParentDirectory().iterateChildren(); children.hasNext();)
        {
            const Vantor::File child = children.next();
            // Compared without regard to case, so "Room.WAV" is listed as well.
            if (child.existsAsFile() && child.getFileExtension(true).equalsIgnoreCase(".wav"))
                externalFiles.add(child);
        }
        if (externalFiles.size() >= 2)
            Vantor::quickSortRange(externalFiles, Vantor::File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0,
                                   externalFiles.size() - 1, true);
    }
    // File i gets 1000 + i, the third one 1002, and comboBoxChanged subtracts the 1000 again. The
    // ids hold only as long as externalFiles keeps this order.
    for (int i = 0; i < externalFiles.size(); ++i)
        selector.addItem(nameWithoutExtension(externalFiles[i]), firstFileItemId + i);
    if (!builtIn)
        if (const int index = externalFiles.indexOf(file); index >= 0)
            selector.setSelectedId(firstFileItemId + index, juce::dontSendNotification);

    // A path whose file is gone still shows its name, in red, so the user can tell what the
    // program is asking for.
    if (!builtIn && path.isNotEmpty() && !file.existsAsFile())
    {
        selector.setTooltip("Error loading IR from path:\n" + toJuce(file.getPath()) +
                            ".\nCheck if the file exists on your drive");
        selector.setColour(juce::ComboBox::textColourId, missingFileText);
        selector.setText(nameWithoutExtension(file), juce::dontSendNotification);
    }
    else
    {
        // Both are put back here, or the red text and the error tooltip of an earlier missing file
        // would remain on a good selection.
        selector.setTooltip({});
        selector.setColour(juce::ComboBox::textColourId, normalText);
    }
}

// Item 102 is index 2 of the map. An id outside the map returns before anything is written. The
// list is not rebuilt here; comboBoxChanged does that when the selection moves to a built-in item.
void CabViewComponent::selectBuiltInCabinet(int itemId)
{
    const int index = itemId - firstCabinetItemId;
    if (index < 0 || index >= builtInCabinets().size())
        return;
    setCabinetModel(0.0f);
    setMetadata(Keys::internalCabinet(), builtInCabinets().getEntry(index).key);
    setMetadata(Keys::ampCabinetLocked(), Vantor::Variant(false));
}

void CabViewComponent::comboBoxChanged(juce::ComboBox* box)
{
    // Tested from the highest range down, as a file's id is also above 0. A built-in item has its
    // own action to write the choice, so only the rebuild is left for it; id 0, nothing selected,
    // is ignored.
    const int id = box == &selector ? selector.getSelectedId() : 0;
    if (id >= firstFileItemId)
        selectExternalFile(id - firstFileItemId);
    else if (id == loadItemId)
        loadFromFileChooser();
    else if (id > 0)
        populateCabinetSelector();
}

void CabViewComponent::selectExternalFile(int index)
{
    if (index >= externalFiles.size())
        return;
    // The path goes first because it alone can be refused; the model turns to the file only after
    // that. On refusal the alert's closing rebuilds the list, which takes the selection back to
    // the cabinet in use.
    if (setMetadata(Keys::irPath(), externalFiles[index].getPath()))
    {
        setCabinetModel(1.0f);
        setMetadata(Keys::ampCabinetLocked(), Vantor::Variant(false));
    }
    else
        showInvalidAudioFileError();
}

void CabViewComponent::loadFromFileChooser()
{
    // The chooser opens beside the current file, or in the user's documents when that folder does
    // not exist.
    const Vantor::File folder = Vantor::File(toVantor(metadataText(Keys::irPath()))).getParentDirectory();
    const juce::File start = folder.existsAsDirectory()
                                 ? juce::File(toJuce(folder.getPath()))
                                 : juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    // The answer comes after this method has returned, when the page may already be deleted; the
    // safe pointer is null by then.
    juce::Component::SafePointer<CabViewComponent> page(this);
    chooseFile(start,
               [page](const juce::File& chosen)
               {
                   if (page != nullptr)
                       page->useChosenFile(chosen);
               });
}

void CabViewComponent::useChosenFile(const juce::File& file)
{
    if (file == juce::File())
    {
        // No file means the chooser was cancelled. The selector still stands on "Load...", and the
        // rebuild returns it to the current cabinet.
        populateCabinetSelector();
        return;
    }
    // Only a file the processor accepts becomes the response (it reads regular WAV and AIFF files
    // alone); anything else is answered with the alert and changes nothing.
    if (!setMetadata(Keys::irPath(), toVantor(file.getFullPathName())))
    {
        showInvalidAudioFileError();
        return;
    }
    selector.setText(file.getFileNameWithoutExtension(), juce::dontSendNotification);
    setCabinetModel(1.0f);
    setMetadata(Keys::ampCabinetLocked(), Vantor::Variant(false));
    // Last, because it reads the path and the model just written: it lists the new file's folder
    // and selects the file in it.
    populateCabinetSelector();
}

// Steps through the files while the model is at 0.5 or above, otherwise through the built-in
// cabinets. A file that is alone or not in the list stays as it is, but the lock is still released
// and the list rebuilt.
void CabViewComponent::selectAdjacentCabinet(int direction)
{
    if (parameterValue(Index::cabModel) >= 0.5f)
    {
        const Vantor::File file{ toVantor(metadataText(Keys::irPath())) };
        const int index = externalFiles.indexOf(file);
        const int count = externalFiles.size();
        if (index >= 0 && count >= 2)
        {
            // Going back adds count - 1 rather than subtracting 1, so the sum never turns
            // negative. With 5 files, back from 0 gives 4 % 5 = 4, and forward from 4 gives 5 % 5
            // = 0.
            const int next = (index + (direction > 0 ? 1 : count - 1)) % count;
            // A refused file changes nothing, the lock included; the alert rebuilds the list.
            if (!setMetadata(Keys::irPath(), externalFiles[next].getPath()))
            {
                showInvalidAudioFileError();
                return;
            }
            selector.setSelectedId(firstFileItemId + next, juce::dontSendNotification);
        }
    }
    else
    {
        const int number = BuiltInCabinetStep::adjacent(
            BuiltInCabinetStep::numberOf(processor.getProgramMetadata(Keys::internalCabinet())), direction,
            builtInCabinets().size());
        // The metadata holds the cabinet's key in the map, so the keys must have this form, "Cab
        // 7" for 7, for the rebuild to find and select the cabinet.
        setMetadata(Keys::internalCabinet(), toVantor("Cab " + juce::String(number)));
    }
    setMetadata(Keys::ampCabinetLocked(), Vantor::Variant(false));
    populateCabinetSelector();
}

// Closing the message rebuilds the list, which drops the refused choice from the selector. The
// page may be gone by then, hence the safe pointer.
void CabViewComponent::showInvalidAudioFileError()
{
    juce::Component::SafePointer<CabViewComponent> page(this);
    showError(
        [page]
        {
            if (page != nullptr)
                page->populateCabinetSelector();
        });
}
