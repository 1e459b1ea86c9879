#pragma once

#include "editor/BarDialogs.h"
#include "editor/ControlBindings.h"
#include "editor/EditorFileChooser.h"
#include "editor/FilmStripControls.h"
#include "foundation/Array.h"
#include "foundation/File.h"
#include "foundation/String.h"
#include "foundation/Variant.h"

#include <functional>

class OrvoSonorumVxAudioProcessor;

// The microphone seen from the front, on the speaker: it marks "Cab Mic X" and "Cab Mic Y".
class PointerComponent : public juce::Component
{
public:
    explicit PointerComponent(const juce::String& componentName);
    void paint(juce::Graphics&) override;
};

// The cabinet page: the selector of the built-in cabinets and the user's impulse-response files
// with its "<" and ">" steps, the microphone's distance and angle, the resonance and the high- and
// low-pass knobs, and the microphone pad, where the microphone is dragged over the speaker (X, Y)
// and beside it (X, distance Z), or turned with the right button (angle W).
//
// The selector writes the current program's "InternalCabinet", "IRPath" and "AmpCabinetLocked"
// and the parameter "Cab Model"; a file the processor refuses is answered with an alert and
// changes nothing. The file chooser and the alert open inside the editor holding the page (or the
// page itself, alone), in its look.
class CabViewComponent : public juce::Component, private juce::ComboBox::Listener
{
public:
    // Asks for a file to load, starting in a folder, and calls back with it (or with no file).
    using FileChooser = std::function<void(const juce::File& start, std::function<void(const juce::File&)> chosen)>;
    // Tells that a file cannot be used, and calls back once the message is closed.
    using ErrorMessage = std::function<void(std::function<void()> closed)>;

    static constexpr int loadItemId = 1, firstCabinetItemId = 100, firstFileItemId = 1000;

    CabViewComponent(OrvoSonorumVxAudioProcessor& processor, int unused, const juce::String& componentName);

    void paint(juce::Graphics&) override;
    void resized() override;
    void updateFromParameters();

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

    // The list rebuilt from the current program, the folder of its impulse-response file and the
    // built-in cabinets; its selection, colour and tooltip.
    void populateCabinetSelector();
    void selectBuiltInCabinet(int itemId);
    // The next (+1) or previous (-1) built-in cabinet or file of the list, wrapping round.
    void selectAdjacentCabinet(int direction);
    void showInvalidAudioFileError();

    // The dialogs, the editor's own unless a test puts others in.
    void setDialogs(FileChooser chooser, ErrorMessage error);
    // The chooser open or last opened, and the alert's; null before the first.
    EditorFileChooser* getFileChooser() const { return openChooser.get(); }
    AlertWindowDialogs* getAlerts() const { return alerts.get(); }

    // The knobs' read-outs for a knob value 0 to 1.
    static juce::String percentText(double value);
    static juce::String angleText(double value);
    static juce::String highPassText(double value);
    static juce::String lowPassText(double value);

    const ControlBindings& getBindings() const { return bindings; }
    ComboBoxWithClickCallback& getSelector() { return selector; }
    juce::TextButton& getPreviousButton() { return previousButton; }
    juce::TextButton& getNextButton() { return nextButton; }
    FilmStripKnob& getKnob(int index) { return *knobs[index]; }
    FilmStripKnob& getMicrophonePicture() { return microphone; }
    PointerComponent& getPointer() { return pointer; }
    const Vantor::Array<Vantor::File>& getExternalFiles() const { return externalFiles; }

private:
    void comboBoxChanged(juce::ComboBox*) override;
    void loadFromFileChooser();
    void useChosenFile(const juce::File& file);
    void selectExternalFile(int index);

    juce::String metadataText(const Vantor::String& key);
    bool setMetadata(const Vantor::String& key, const Vantor::Variant& value);
    float parameterValue(int index) const;
    void setCabinetModel(float value);
    void writeParameter(int index, float value);
    void placeMicrophone(juce::Point<float> shownPosition, float distance);
    // Where the dialogs open: the editor holding the page, or the page alone.
    juce::Component& dialogOwner();

    OrvoSonorumVxAudioProcessor& processor;
    ComboBoxWithClickCallback selector;
    juce::TextButton previousButton, nextButton;
    juce::OwnedArray<FilmStripKnob> knobs;
    FilmStripKnob microphone;
    juce::OwnedArray<KnobListeningValueLabel> readOuts;
    PointerComponent pointer;

    bool microphoneDrag = false, pointerDrag = false, angleDragging = false;
    juce::Point<float> shownPointer{ -1.0f, -1.0f };
    float startX = 0.0f, startY = 0.0f, startZ = 0.0f, startW = 0.0f;
    float shownDistance = -1.0f;

    Vantor::Array<Vantor::File> externalFiles{ 16 };
    Vantor::String shownIrPath, shownCabinet;
    float shownModel = -1.0f;

    FileChooser chooseFile;
    ErrorMessage showError;
    std::unique_ptr<EditorFileChooser> openChooser;
    std::unique_ptr<AlertWindowDialogs> alerts;
    ControlBindings bindings;
};
