// The knob film strips: each frame turns the knob one step further over its 270-degree sweep.
// The scales are printed on the pictures behind the knobs, so one strip serves several panels.
#include "foundation/MathConstants.h"
#include "tools/editorimages/EditorImages.h"

using namespace ArtKit;

namespace
{
// Paints rotary knobs for film strips, one frame per call. A painter turns the frame's position
// into an angle with sweepAngle and gives that angle to the parts that turn, while shadows and
// shading stay fixed to the frame, so the light seems to stand still as the knob moves. Sizes are
// fractions of a radius taken from the frame's width, which lets a strip change resolution without
// redrawing. Parts are laid from the shadow upwards, with pointer lines on top of the surface they
// mark. No state passes from one frame to the next.
const juce::Colour steel{ 0xffa9aeb6 };

// Silver knob of the footer and the cabinet page: knurled skirt, brushed cap, black pointer.
void silverKnob(juce::Graphics& g, juce::Point<float> c, float r, float angle)
{
    dropShadow(g, c, r, r * 0.12f);
    knurledRim(g, c, r, 40, angle, steel.darker(0.2f));
    metalCap(g, c, r * 0.8f, steel);
    // The black line ends at 0.76 r, inside the cap's edge at 0.8 r; the white mark below
    // continues it on the rim from 0.86 r.
    pointerLine(g, c, r * 0.22f, r * 0.76f, angle, r * 0.13f, Colours::ink);
    pointerLine(g, c, r * 0.86f, r * 0.99f, angle, r * 0.1f, juce::Colours::white);
}

void paintSilver(juce::Graphics& g, const Frame& f)
{
    silverKnob(g, f.centre(), static_cast<float>(f.width) * 0.4f, sweepAngle(f.position()));
}

// The level knobs of the footer: the silver knob inside a ring of yellow lamps that light up to
// the knob's position.
void paintSilverYellowLeds(juce::Graphics& g, const Frame& f)
{
    const auto c = f.centre();
    const float size = static_cast<float>(f.width);
    constexpr int lamps = 15;
    for (int i = 0; i < lamps; ++i)
    {
        // Spreads the lamps over the same sweep as the knob, from 0 for the first to 1 for the
        // last, so the pointer faces a lamp when both stand at the same value.
        const float at = static_cast<float>(i) / static_cast<float>(lamps - 1);
        // The small tolerance keeps rounding from leaving a lamp dark when the knob stands exactly
        // on it. The second test keeps the first lamp, at 0, dark while the knob is at zero. At a
        // position of 0.5, lamps 0 to 7 are lit, since 7 / 14 = 0.5.
        led(g, polar(c, size * 0.42f, sweepAngle(at)), size * 0.03f, Colours::ledYellow,
            f.position() >= at - 1.0e-4f && f.position() > 0.0f);
    }
    // At a width of 136 this gives a radius of about 42, close to the 41.6 of the plain silver
    // strip, so the knob is nearly the same size in both.
    silverKnob(g, c, size * 0.31f, sweepAngle(f.position()));
}

// Seven-sided black pedal knob with a white line.
void paintHeptagon(juce::Graphics& g, const Frame& f)
{
    const auto c = f.centre();
    const float r = static_cast<float>(f.width) * 0.42f, angle = sweepAngle(f.position());
    dropShadow(g, c, r * 0.95f, r * 0.1f);
    juce::Path body;
    // The first corner lies at the knob's angle, so the white line runs towards a corner. It ends
    // at 0.92 r, while the middle of a flat side is only about 0.9 r from the centre.
    for (int i = 0; i < 7; ++i)
    {
        const auto p = polar(c, r, angle + Vantor::twoPi<float> * static_cast<float>(i) / 7.0f);
        i == 0 ? body.startNewSubPath(p) : body.lineTo(p);
    }
    body.closeSubPath();
    // The path is closed first so that the corner where it starts and ends is rounded like the
    // other six.
    body = body.createPathWithRoundedCorners(r * 0.18f);
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff4a4d55), c.x, c.y - r, juce::Colour(0xff0d0e10), c.x, c.y + r, false));
    g.fillPath(body);
    g.setColour(juce::Colours::black);
    g.strokePath(body, juce::PathStrokeType(r * 0.04f));
    const auto top = juce::Rectangle<float>(r * 1.3f, r * 1.3f).withCentre(c);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a3d44), top.getX(), top.getY(), juce::Colour(0xff141518),
                                           top.getRight(), top.getBottom(), false));
    g.fillEllipse(top);
    pointerLine(g, c, r * 0.12f, r * 0.92f, angle, r * 0.14f, Colours::legend);
}

// Chickenhead pointer knob of the rhythm amps.
void paintChickenhead(juce::Graphics& g, const Frame& f)
{
    const auto c = f.centre();
    const float r = static_cast<float>(f.width) * 0.45f, angle = sweepAngle(f.position());
    dropShadow(g, c, r * 0.62f, r * 0.1f);
    const auto skirt = juce::Rectangle<float>(r * 1.25f, r * 1.25f).withCentre(c);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3b3d42), skirt.getX(), skirt.getY(),
                                           juce::Colour(0xff08090a), skirt.getRight(), skirt.getBottom(), false));
    g.fillEllipse(skirt);
    juce::Path head;
    // The head is drawn around the origin with its tip upwards, then turned and only after that
    // moved to the centre; moved first, it would swing around the frame's corner. At angle 0 the
    // tip lands at c.y - r.
    head.startNewSubPath(0.0f, -r);
    head.quadraticTo(r * 0.2f, -r * 0.7f, r * 0.3f, 0.0f);
    head.quadraticTo(r * 0.34f, r * 0.5f, 0.0f, r * 0.52f);
    head.quadraticTo(-r * 0.34f, r * 0.5f, -r * 0.3f, 0.0f);
    head.quadraticTo(-r * 0.2f, -r * 0.7f, 0.0f, -r);
    head.closeSubPath();
    head.applyTransform(juce::AffineTransform::rotation(angle).translated(c));
    // Set in frame coordinates after the head has been turned, so the shading does not rotate with
    // it.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a5d64), c.x - r * 0.3f, c.y - r * 0.5f,
                                           juce::Colour(0xff101113), c.x + r * 0.4f, c.y + r * 0.6f, false));
    g.fillPath(head);
    g.setColour(juce::Colours::black);
    g.strokePath(head, juce::PathStrokeType(r * 0.04f));
    pointerLine(g, c, r * 0.05f, r * 0.88f, angle, r * 0.1f, Colours::legend);
}

// Black knob on a bright metal skirt, silver centre cap: the lead amp's knob.
void paintLead(juce::Graphics& g, const Frame& f)
{
    const auto c = f.centre();
    const float r = static_cast<float>(f.width) * 0.42f, angle = sweepAngle(f.position());
    dropShadow(g, c, r, r * 0.1f);
    knurledRim(g, c, r, 48, angle, Colours::chrome.darker(0.15f));
    // The size is a diameter, so the black body has a radius of 0.75 r. That leaves a black band
    // outside the 0.42 r cap for the white line, and the rim beyond it for the dark mark.
    const auto body = juce::Rectangle<float>(r * 1.5f, r * 1.5f).withCentre(c);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff45474d), body.getX(), body.getY(), juce::Colour(0xff0a0a0c),
                                           body.getRight(), body.getBottom(), false));
    g.fillEllipse(body);
    metalCap(g, c, r * 0.42f, Colours::chrome.darker(0.3f));
    pointerLine(g, c, r * 0.46f, r * 0.74f, angle, r * 0.14f, juce::Colours::white);
    pointerLine(g, c, r * 0.8f, r * 0.98f, angle, r * 0.09f, Colours::ink);
}

// Ridged brown knob of the clean amps with a cream line.
void paintVintage(juce::Graphics& g, const Frame& f)
{
    const auto c = f.centre();
    const float r = static_cast<float>(f.width) * 0.4f, angle = sweepAngle(f.position());
    const juce::Colour brown(0xff4a2c1c);
    dropShadow(g, c, r, r * 0.12f);
    knurledRim(g, c, r, 28, angle, brown);
    const auto face = juce::Rectangle<float>(r * 1.5f, r * 1.5f).withCentre(c);
    g.setGradientFill(juce::ColourGradient(brown.brighter(0.5f), face.getX(), face.getY(), brown.darker(0.5f),
                                           face.getRight(), face.getBottom(), false));
    g.fillEllipse(face);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawEllipse(face.reduced(r * 0.04f), r * 0.03f);
    pointerLine(g, c, r * 0.1f, r * 0.7f, angle, r * 0.13f, juce::Colour(0xfff1e6c8));
    // Centred at 0.88 r, the dot sits on the ridged rim, midway between the face's edge at 0.75 r
    // and the outside, in line with the pointer.
    const auto dot = polar(c, r * 0.88f, angle);
    g.setColour(juce::Colour(0xfff1e6c8));
    g.fillEllipse(juce::Rectangle<float>(r * 0.14f, r * 0.14f).withCentre(dot));
}

// Black rubber knob with an aluminium cap and an orange line: the bass amp's knob.
void paintBass(juce::Graphics& g, const Frame& f)
{
    const auto c = f.centre();
    const float r = static_cast<float>(f.width) * 0.41f, angle = sweepAngle(f.position());
    dropShadow(g, c, r, r * 0.1f);
    const auto body = juce::Rectangle<float>(r * 2.0f, r * 2.0f).withCentre(c);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff33353a), body.getX(), body.getY(), juce::Colour(0xff050506),
                                           body.getRight(), body.getBottom(), false));
    g.fillEllipse(body);
    // Faint marks 20 degrees apart at the edge. They are offset by the knob's angle, so they turn
    // with it.
    for (int i = 0; i < 18; ++i)
        pointerLine(g, c, r * 0.93f, r * 0.99f, angle + Vantor::twoPi<float> * static_cast<float>(i) / 18.0f, r * 0.05f,
                    juce::Colours::white.withAlpha(0.08f));
    metalCap(g, c, r * 0.5f, juce::Colour(0xffb4b8bf));
    // The amber line starts at 0.56 r, just outside the 0.5 r cap, and the dark one stays on the
    // cap; both must follow metalCap, or the cap would cover the dark one.
    pointerLine(g, c, r * 0.56f, r * 0.95f, angle, r * 0.14f, Colours::amber);
    pointerLine(g, c, r * 0.08f, r * 0.42f, angle, r * 0.09f, Colours::ink);
}
} // namespace

// The painters take their radius from the width alone, so the frames need to stay square.
void addKnobs(std::vector<ImageRecipe>& images)
{
    // An odd count has a true middle frame, 64 of 0 to 128; the strips of 128 frames have none.
    images.push_back({ "KnobSilverYellowLeds.png", 136, 136, 129, paintSilverYellowLeds });
    images.push_back({ "KnobSilver.png", 104, 104, 129, paintSilver });
    images.push_back({ "KnobHeptagon.png", 108, 108, 128, paintHeptagon });
    images.push_back({ "KnobChickenhead.png", 96, 96, 128, paintChickenhead });
    images.push_back({ "KnobLead.png", 96, 96, 128, paintLead });
    images.push_back({ "KnobVintage.png", 112, 112, 128, paintVintage });
    images.push_back({ "KnobBassAmp.png", 104, 104, 128, paintBass });
}
