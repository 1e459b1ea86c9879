/*
 * Builds the guitar amps' control panels from layout tables, so that one constructor and one
 * resized serve every page. A layout names the skin, the knob strip, each knob's control and the
 * positions; the constructor creates the controls from it and binds them to the parameters of the
 * amp its panel belongs to. resized then places them by index, which works only because both walk
 * the layout in the same order. The page classes at the end do no more than choose a layout.
 */
#include "editor/GuitarAmpComponents.h"

#include "dsp/amps/AmpSlotTable.h"
#include "editor/OrvoLookAndFeel.h"
#include "editor/PluginResourceLoader.h"
#include "plugin/core/ProcessorParameters.h"

namespace
{
using namespace ProcessorParameters;
using AmpSlotControls::Panel;

// This amp has no switch: a seventh knob, CONTOUR, works ampMode, and the switch position and
// captions stay empty. The heights after the knobs are those of the names, the knobs and the
// read-outs, so here the names stand above the knobs and the read-outs below. The knobs' order in
// the list does not matter to the eye, as each has its own x.
const GuitarAmpLayout rhythm1 = { Panel::rhythmAmp1,
                                  "AmpSkin1.png",
                                  "KnobChickenhead.png",
                                  { { "GAIN", ampGain, 635, 635 },
                                    { "BASS", ampBass, 230, 230 },
                                    { "MIDDLE", ampMids, 308, 308 },
                                    { "TREBLE", ampTreble, 387, 387 },
                                    { "PRESENCE", ampPresence, 470, 470 },
                                    { "MASTER", ampVolume, 718, 718 },
                                    { "CONTOUR", ampMode, 554, 554 } },
                                  219,
                                  268,
                                  300,
                                  1,
                                  true,
                                  false,
                                  {},
                                  {},
                                  {},
                                  {} };

// Holds what the two layouts share: the four tone knobs, the switch and the heights of its
// captions. The GAIN and MASTER positions, the knob height, the images and the texts are left to
// the caller.
GuitarAmpLayout rhythmOrLead(Panel panel, const char* skin, const char* strip, int knobY, int gainX, int masterX,
                             bool blackNames, const char* title, const char* upper, const char* lower)
{
    return { panel,
             skin,
             strip,
             { { "GAIN", ampGain, gainX, gainX },
               { "BASS", ampBass, 276, 276 },
               { "MIDS", ampMids, 352, 352 },
               { "TREBLE", ampTreble, 433, 433 },
               { "PRESENCE", ampPresence, 517, 517 },
               { "MASTER", ampVolume, masterX, masterX } },
             224,
             knobY,
             300,
             1,
             blackNames,
             true,
             { 738, 264 },
             { title, 224 },
             { upper, 239 },
             { lower, 290 } };
}

const GuitarAmpLayout rhythm2 = rhythmOrLead(Panel::rhythmAmp2, "AmpSkin2.png", "KnobChickenhead.png", 268, 595, 672,
                                             false, "CHANNEL", "LEAD", "CLEAN");
const GuitarAmpLayout lead1 =
    rhythmOrLead(Panel::leadAmp1, "AmpSkin3.png", "KnobLead.png", 264, 596, 671, true, "MODE", "BRIGHT", "NORMAL");

// Both clean amps share one faceplate layout, their read-outs above the knobs and the names below.
GuitarAmpLayout clean(Panel panel, const char* skin)
{
    // The switch has no title here. The null text makes the constructor and resized both skip it,
    // so the two position names directly follow the knob names.
    return { panel,
             skin,
             "KnobVintage.png",
             { { "GAIN", ampGain, 598, 598 },
               { "BASS", ampBass, 254, 254 },
               { "MIDS", ampMids, 337, 338 },
               { "TREBLE", ampTreble, 424, 424 },
               { "PRESENCE", ampPresence, 513, 512 },
               { "MASTER", ampVolume, 682, 682 } },
             265,
             222,
             175,
             0,
             false,
             true,
             { 786, 224 },
             { nullptr, 0 },
             { "BRIGHT", 201 },
             { "NORMAL", 248 } };
}

const GuitarAmpLayout clean1 = clean(Panel::cleanAmp1, "AmpSkin4.png");
const GuitarAmpLayout clean2 = clean(Panel::cleanAmp2, "AmpSkin5.png");

// The caller takes ownership; the constructor hands each label straight to the names array.
juce::Label* makeName(const char* text)
{
    auto* label = new juce::Label();
    label->setText(text, juce::dontSendNotification);
    return label;
}
} // namespace

// The skin is taken from the argument because the base class is built before the layout member.
GuitarAmpComponent::GuitarAmpComponent(juce::AudioProcessor& processor, const juce::String& componentName,
                                       const GuitarAmpLayout& panelLayout)
    : BaseAmpComponent(processor, componentName, panelLayout.skin), layout(panelLayout)
{
    // Slots count from 0, but ampControl takes amps counted from 1.
    const int amp = AmpSlotTable::slotShowing(layout.panel) + 1;
    for (const auto& knob : layout.knobs)
    {
        addAndMakeVisible(knobs.add(makeKnob(layout.knobStrip)));
        addAndMakeVisible(names.add(makeName(knob.name)));
        readOuts.add(new ValueLabel());
        // The read-out is created just before this, as the binding is given both the knob and its
        // label.
        bindings.bindKnob(*knobs.getLast(), ampControl(amp, static_cast<AmpControl>(knob.control)), readOuts.getLast(),
                          oneDecimalText);
    }
    if (layout.hasSwitch)
    {
        // Captions go into names after all the knob names, in the order title, upper, lower.
        // resized counts on that order.
        for (const auto& caption : { layout.title, layout.upper, layout.lower })
            if (caption.text != nullptr)
                addAndMakeVisible(names.add(makeName(caption.text)));
        modeSwitch = std::make_unique<FilmStripToggleButton>(
            PluginResourceLoader::getImage("ButtonPlasticVertical.png"), true, juce::String());
        addAndMakeVisible(*modeSwitch);
        bindings.bindSwitch(*modeSwitch, ampControl(amp, ampMode));
    }
    // Added after everything else so that they lie in front of the knobs and names, and hidden at
    // first.
    for (auto* readOut : readOuts)
        addChildComponent(readOut);
    // Comes last because it calls resized, which needs the finished arrays and the switch.
    setSize(949, 338);
}

void GuitarAmpComponent::resized()
{
    const juce::Font face(OrvoLookAndFeel::getEmbeddedTypeface(layout.typefaceStyle));
    const juce::Font nameFont = face.withHeight(10.0f), captionFont = face.withHeight(9.0f);
    auto style = [&](juce::Label& label, const juce::Font& font, juce::Point<int> centre)
    {
        // The size must be set before the centre, which is worked out from it. PRESENCE is the
        // longest name and gets more room.
        label.setSize(label.getText() == "PRESENCE" ? 80 : 60, 12);
        label.setFont(font);
        label.setJustificationType(juce::Justification::centred);
        // Otherwise the label keeps the colour it already has.
        if (layout.blackNames)
            label.setColour(juce::Label::textColourId, juce::Colours::black);
        label.setCentrePosition(centre);
    };

    for (int i = 0; i < knobs.size(); ++i)
    {
        const auto& knob = layout.knobs[static_cast<size_t>(i)];
        placeScaled(*knobs[i], { knob.knobX, layout.knobY });
        style(*names[i], nameFont, { knob.nameX, layout.nameY });
        readOuts[i]->setCentrePosition(knob.knobX, layout.readOutY);
    }
    // Without a switch no captions were created, so going on would index past the end of names.
    if (modeSwitch == nullptr)
        return;
    placeScaled(*modeSwitch, layout.switchCentre);
    // The title has the names' size, the positions a smaller one.
    const std::pair<GuitarAmpLayout::Caption, const juce::Font*> captions[] = { { layout.title, &nameFont },
                                                                                { layout.upper, &captionFont },
                                                                                { layout.lower, &captionFont } };
    // Captions start right after the knob names. With six knobs, a titled layout uses entries 6, 7
    // and 8; a clean amp uses 6 and 7.
    int next = knobs.size();
    for (const auto& [caption, font] : captions)
        if (caption.text != nullptr)
            style(*names[next++], *font, { layout.switchCentre.x, caption.y });
}

// The one page here with seven knobs; modeSwitch stays null.
RhythmAmp1Component::RhythmAmp1Component(juce::AudioProcessor& processor, const juce::String& componentName)
    : GuitarAmpComponent(processor, componentName, rhythm1)
{
}

// Uses the same knob strip as the first rhythm amp, but ampMode is on a switch between LEAD and
// CLEAN.
RhythmAmp2Component::RhythmAmp2Component(juce::AudioProcessor& processor, const juce::String& componentName)
    : GuitarAmpComponent(processor, componentName, rhythm2)
{
}

LeadAmp1Component::LeadAmp1Component(juce::AudioProcessor& processor, const juce::String& componentName)
    : GuitarAmpComponent(processor, componentName, lead1)
{
}

// The two clean pages differ only in skin and panel; the panel decides which amp's parameters the
// controls move.
CleanAmp1Component::CleanAmp1Component(juce::AudioProcessor& processor, const juce::String& componentName)
    : GuitarAmpComponent(processor, componentName, clean1)
{
}

CleanAmp2Component::CleanAmp2Component(juce::AudioProcessor& processor, const juce::String& componentName)
    : GuitarAmpComponent(processor, componentName, clean2)
{
}
