/*
 * Runs the cabinet page: five knobs, a microphone and pointer that picture its position, and a
 * cabinet selector with step buttons. The knobs are bound to parameters, and each refresh reads
 * the parameters back to move and fade the pictures. The shown values remember what was last
 * displayed, so the pictures are moved and the selector refilled only after a change. Selector
 * refills also wait while its popup is open.
 */
#include "editor/CabViewComponent.h"

#include "editor/MicrophonePad.h"
#include "editor/PluginResourceLoader.h"
#include "plugin/PluginProcessor.h"

namespace
{
namespace Index = ProcessorParameters;

// The five knobs in member order: parameter, centre, reset value, read-out centre and text.
const struct
{
    int parameter;
    juce::Point<int> centre;
    double resetValue;
    juce::Point<int> readOut;
    ControlBindings::TextFormat text;
} knobPlaces[] = {
    { Index::cabMicZ, { 106, 86 }, 0.0, { 153, 83 }, CabViewComponent::percentText },
    { Index::cabMicW, { 106, 128 }, 0.0, { 153, 125 }, CabViewComponent::angleText },
    { Index::cabResonance, { 106, 169 }, 0.0, { 153, 166 }, CabViewComponent::percentText },
    { Index::cabHpf, { 106, 211 }, 0.0, { 153, 208 }, CabViewComponent::highPassText },
    { Index::cabLpf, { 106, 252 }, 1.0, { 153, 249 }, CabViewComponent::lowPassText },
};

constexpr float knobScale = 0.33f;
constexpr float fadedAlpha = 0.4f;

juce::Image image(const char* name)
{
    return PluginResourceLoader::getImage(name);
}
} // namespace

// The fixed size matters for layout, since the pointer is afterwards moved by its centre alone.
PointerComponent::PointerComponent(const juce::String& componentName) : juce::Component(componentName)
{
    setSize(80, 80);
}

void PointerComponent::paint(juce::Graphics& g)
{
    g.drawImage(image("PointerMicrophone.png"), getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit,
                false);
}

CabViewComponent::CabViewComponent(OrvoSonorumVxAudioProcessor& owner, int, const juce::String&)
    : processor(owner), selector({}), microphone(image("KnobMicrophone.png"), 16, true, {}),
      pointer("PointerComponent"), bindings(owner)
{
    // Fills both arrays in table order, so index i means the same row in knobPlaces, knobs and
    // readOuts throughout the page.
    for (size_t i = 0; i < std::size(knobPlaces); ++i)
    {
        knobs.add(new FilmStripKnob(image("KnobSilver.png"), 129, false, {}));
        readOuts.add(new KnobListeningValueLabel());
    }
    // Without its picture the microphone keeps its place, so that it can still be dragged.
    if (microphone.getBounds().isEmpty())
        microphone.setSize(MicrophonePad::pictureWidth, MicrophonePad::pictureHeight);

    addAndMakeVisible(nextButton);
    addAndMakeVisible(previousButton);
    for (auto* knob : knobs)
        addAndMakeVisible(knob);
    for (auto* readOut : readOuts)
        addChildComponent(readOut);
    // Children added later are drawn in front, so the pointer and microphone cover the knobs and
    // read-outs, and the selector lies above them all.
    addAndMakeVisible(pointer);
    addAndMakeVisible(microphone);
    addAndMakeVisible(selector);

    for (size_t i = 0; i < std::size(knobPlaces); ++i)
    {
        const auto& place = knobPlaces[i];
        bindings.bindKnob(*knobs[static_cast<int>(i)], place.parameter, readOuts[static_cast<int>(i)], place.text);
        knobs[static_cast<int>(i)]->setDoubleClickReturnValue(true, place.resetValue, juce::ModifierKeys::altModifier);
    }
    selector.addListener(this);

    // The pad's pictures leave the mouse to the page.
    pointer.setInterceptsMouseClicks(false, true);
    microphone.setInterceptsMouseClicks(false, false);

    nextButton.setButtonText(">");
    previousButton.setButtonText("<");
    // These callbacks capture this, which is sound because the controls are members and go with
    // the page.
    nextButton.onClick = [this] { selectAdjacentCabinet(+1); };
    previousButton.onClick = [this] { selectAdjacentCabinet(-1); };
    // Refilling at the click as well as in updateFromParameters means the list is brought up to
    // date when the user turns to it.
    selector.clickCallback = [this] { populateCabinetSelector(); };
    setDialogs({}, {});

    populateCabinetSelector();
    // Calls resized, which reads the parameters and places the children, so it follows their
    // creation.
    setSize(949, 338);
}

void CabViewComponent::paint(juce::Graphics& g)
{
    g.drawImage(image("CabView.png"), getLocalBounds().toFloat(), juce::RectanglePlacement::centred, false);
}

void CabViewComponent::resized()
{
    // As with the knobs below, the transform must precede the centre, which JUCE maps through the
    // inverse: at 0.33, (106, 86) becomes about (321, 261) in the knob's own coordinates.
    microphone.setTransform(getImageScaleTransform());
    for (size_t i = 0; i < std::size(knobPlaces); ++i)
    {
        knobs[static_cast<int>(i)]->setTransform(juce::AffineTransform::scale(knobScale));
        knobs[static_cast<int>(i)]->setCentrePosition(knobPlaces[i].centre);
        readOuts[static_cast<int>(i)]->setCentrePosition(knobPlaces[i].readOut);
    }
    // Placed directly from the parameters, because the check in updateFromParameters skips the
    // move when only the size of the page has changed.
    placeMicrophone(MicrophonePad::projectOntoDisc({ parameterValue(Index::cabMicX), parameterValue(Index::cabMicY) }),
                    parameterValue(Index::cabMicZ));

    selector.setSize(240, 24);
    selector.setCentrePosition(getWidth() / 2, 28);
    previousButton.setSize(24, 24);
    // The selector has to be sized first. Half its width is 120, so the button's centre lies 136
    // left of the middle and its edge 4 pixels from the selector.
    previousButton.setCentrePosition(getWidth() / 2 - selector.getWidth() / 2 - 16, 28);
    nextButton.setSize(24, 24);
    nextButton.setCentrePosition(getWidth() / 2 + selector.getWidth() / 2 + 16, 28);
}

void CabViewComponent::placeMicrophone(juce::Point<float> shownPosition, float distance)
{
    // The pointer follows both coordinates on the disc, the microphone only the sideways one
    // together with the distance.
    pointer.setCentrePosition(MicrophonePad::pointerCentre(shownPosition));
    microphone.setCentrePosition(MicrophonePad::microphoneCentre(shownPosition.x, distance));
}

void CabViewComponent::updateFromParameters()
{
    bindings.updateFromParameters();

    const juce::Point<float> shown =
        MicrophonePad::projectOntoDisc({ parameterValue(Index::cabMicX), parameterValue(Index::cabMicY) });
    const float distance = parameterValue(Index::cabMicZ);
    // Without notification, since this only displays the parameter and must not be reported to
    // listeners as a user's change.
    microphone.setValue(parameterValue(Index::cabMicW), juce::dontSendNotification);
    // Exact comparison is enough here: it detects any change, and equal values need no move.
    if (distance != shownDistance || shown != shownPointer)
    {
        placeMicrophone(shown, distance);
        shownPointer = shown;
        shownDistance = distance;
    }

    // The microphone acts on the built-in cabinets only: faded while a user's response plays.
    const float model = parameterValue(Index::cabModel);
    const float alpha = model >= 0.5f ? fadedAlpha : 1.0f;
    // Relies on the order of knobPlaces: rows 0 and 1 are the microphone's distance and angle. The
    // other three knobs keep full opacity.
    for (juce::Component* faded : std::initializer_list<juce::Component*>{ knobs[0], knobs[1], &microphone, &pointer })
        faded->setAlpha(alpha);

    // Leaves the list alone while the user is choosing. The remembered values stay as they were,
    // so a change made meanwhile is picked up at the first refresh after the popup closes.
    if (selector.isPopupActive())
        return;
    const Vantor::Variant& cabinet = processor.getProgramMetadata(ProcessorMetadataKeys::internalCabinet());
    const Vantor::Variant& path = processor.getProgramMetadata(ProcessorMetadataKeys::irPath());
    // Metadata that is not a string counts as empty text.
    const Vantor::String cabinetText = cabinet.isString() ? cabinet.getStringRef() : Vantor::String();
    const Vantor::String pathText = path.isString() ? path.getStringRef() : Vantor::String();
    // The model is compared too, since it can change while both texts stay the same.
    if (cabinetText == shownCabinet && pathText == shownIrPath && model == shownModel)
        return;
    populateCabinetSelector();
    shownCabinet = cabinetText;
    shownIrPath = pathText;
    shownModel = model;
}

juce::String CabViewComponent::percentText(double value)
{
    // The cast truncates, so 0.999 reads 99% and 100% appears only at the full value.
    return juce::String(static_cast<int>(value * 100.0)) + "%";
}

juce::String CabViewComponent::angleText(double value)
{
    // Maps 0 to 1 onto 0 to 45, so 0.5 reads 22.5.
    return juce::String(value * 45.0, 1);
}

juce::String CabViewComponent::highPassText(double value)
{
    // Runs from 10 Hz at 0 to 400 Hz at 1, with 205 Hz in the middle. The knob's reset value of 0
    // is the lowest cutoff.
    return juce::String(static_cast<int>(value * 390.0 + 10.0)) + " Hz";
}

juce::String CabViewComponent::lowPassText(double value)
{
    // Runs from 6 at 0 up to 22.05 at 1, so 0.5 reads 14.0 KHz. The reset value of 1 is the
    // highest cutoff.
    return juce::String(value * 16.05 + 6.0, 1) + " KHz";
}

float CabViewComponent::parameterValue(int index) const
{
    // JUCE returns the normalised value, 0 to 1, and the index must be one of the processor's
    // parameters.
    return processor.getParameters()[index]->getValue();
}

void CabViewComponent::writeParameter(int index, float value)
{
    writeAsGesture(*processor.getParameters()[index], value);
}
