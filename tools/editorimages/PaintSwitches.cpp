// Two-frame switches and buttons (the frame showing "on" is given per image, as its control reads
// it), the bass amp's lever switches and its mode lamp.
#include "foundation/MathConstants.h"
#include "tools/editorimages/EditorImages.h"

using namespace ArtKit;

namespace
{
// A switch image of two frames, on drawn in the given frame.
ArtKit::Painter twoState(int onFrame, std::function<void(juce::Graphics&, const Frame&, bool)> paint)
{
    // The painter keeps its own copies of the frame number and the paint function, because it runs
    // after this call has returned. Any frame other than onFrame is painted as off: with onFrame
    // 1, frame 0 gets false and frame 1 gets true.
    return [onFrame, paint](juce::Graphics& g, const Frame& f) { paint(g, f, f.index == onFrame); };
}

// Shared by the amp, page and labelled buttons. The shadow goes down first, 2 px lower, so the
// bevelled face covers all but its bottom edge. Callers inset the face by 4 or 5 px, which keeps
// the shadow inside the frame.
void buttonFace(juce::Graphics& g, juce::Rectangle<float> face, bool on)
{
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(face.translated(0.0f, 2.0f), 7.0f);
    bevel(g, face, 7.0f, on ? juce::Colour(0xff3a3e47) : juce::Colour(0xff24262c), 2.0f);
}

ArtKit::Painter ampButton(int number, const juce::String& caption)
{
    // The caption is captured by value since the painter outlives the argument. The text heights
    // and positions are fixed for an 80 by 80 frame and do not scale: the face spans 5 to 75, the
    // lamp 12 to 17 down, with the number centred at 40 and the caption at 62.
    return twoState(0,
                    [number, caption](juce::Graphics& g, const Frame& f, bool on)
                    {
                        const auto face = f.bounds().reduced(5.0f);
                        buttonFace(g, face, on);
                        const juce::Rectangle<float> lamp(face.getX() + 14.0f, face.getY() + 7.0f,
                                                          face.getWidth() - 28.0f, 5.0f);
                        if (on)
                        {
                            // The halo reaches 3 px beyond the lamp and must be painted before it,
                            // or it would tint the lamp itself.
                            g.setColour(Colours::amber.withAlpha(0.3f));
                            g.fillRoundedRectangle(lamp.expanded(3.0f), 4.0f);
                        }
                        g.setColour(on ? Colours::amber : Colours::amber.withMultipliedBrightness(0.25f));
                        g.fillRoundedRectangle(lamp, 2.0f);
                        legend(g, juce::String(number), { f.centre().x, 40.0f }, 30.0f, true,
                               on ? Colours::amber : Colours::legend, 0.0f);
                        legend(g, caption, { f.centre().x, 62.0f }, 11.0f, true,
                               on ? Colours::amber.withAlpha(0.85f) : Colours::legendDim, 0.04f);
                    });
}

ArtKit::Painter pageButton(const juce::String& caption)
{
    return twoState(0,
                    [caption](juce::Graphics& g, const Frame& f, bool on)
                    {
                        const auto face = f.bounds().reduced(5.0f);
                        buttonFace(g, face, on);
                        // The caption sits 5 px above the middle to leave room for the lamp bar
                        // below. In a frame 72 high it is centred at 31, and the lamp spans 54 to
                        // 59.
                        legend(g, caption, { f.centre().x, f.centre().y - 5.0f }, 19.0f, true,
                               on ? Colours::amber : Colours::legend);
                        const juce::Rectangle<float> lamp(face.getX() + 24.0f, face.getBottom() - 13.0f,
                                                          face.getWidth() - 48.0f, 5.0f);
                        g.setColour(on ? Colours::amber : Colours::amber.withMultipliedBrightness(0.25f));
                        g.fillRoundedRectangle(lamp, 2.0f);
                    });
}

// An illuminated rocker: glowing red while on.
void paintRocker(juce::Graphics& g, const Frame& f, bool on)
{
    const auto housing = f.bounds().reduced(3.0f);
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(housing, 5.0f);
    const auto rocker = housing.reduced(5.0f);
    const juce::Colour red = on ? Colours::ledRed : juce::Colour(0xff4a1613);
    // The shading flips with the state: dark to bright going down while on, bright to dark while
    // off, so the rocker seems to tip as well as light up.
    g.setGradientFill(juce::ColourGradient(on ? red.darker(0.3f) : red.brighter(0.3f), rocker.getX(), rocker.getY(),
                                           on ? red.brighter(0.4f) : red.darker(0.4f), rocker.getX(),
                                           rocker.getBottom(), false));
    g.fillRoundedRectangle(rocker, 3.0f);
    if (on)
    {
        // A pale sheen over the lower 45 percent of the rocker, at the end the gradient has
        // already brightened.
        g.setColour(juce::Colours::white.withAlpha(0.25f));
        g.fillRoundedRectangle(rocker.withTrimmedTop(rocker.getHeight() * 0.55f).reduced(3.0f, 2.0f), 2.0f);
    }
    // The upright mark on the rocker, 40 percent of its height, stays visible but dimmer while
    // off.
    g.setColour(juce::Colours::white.withAlpha(on ? 0.85f : 0.35f));
    const float x = rocker.getCentreX();
    g.fillRoundedRectangle(
        juce::Rectangle<float>(2.5f, rocker.getHeight() * 0.4f).withCentre({ x, rocker.getCentreY() }), 1.0f);
}

// A padlock, closed while on. Off raises the arc and the right leg by 6 px but leaves the foot of
// the left leg in the body, so the shackle looks swung open.
void paintLock(juce::Graphics& g, const Frame& f, bool on)
{
    const auto c = f.centre();
    const juce::Colour colour = on ? Colours::amber : Colours::legendDim.withMultipliedBrightness(0.7f);
    juce::Path shackle;
    const float lift = on ? 0.0f : 6.0f;
    // JUCE measures arc angles clockwise from the top, so this runs from the left end over to the
    // right end, and the following lineTo continues down the right leg.
    shackle.addCentredArc(c.x, c.y - 4.0f - lift, 8.0f, 9.0f, 0.0f, -Vantor::halfPi<float>, Vantor::halfPi<float>,
                          true);
    // In a frame 44 high the body's top is at 22. This leg ends at 24 while on, hidden in the
    // body, and at 18 while off, leaving a visible gap.
    shackle.lineTo(c.x + 8.0f, c.y + 2.0f - (on ? 0.0f : lift));
    g.setColour(colour);
    g.strokePath(shackle, juce::PathStrokeType(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The left leg is a separate line because the path starts at the arc's left end. It grows by
    // the lift, always ending 2 px inside the body.
    g.drawLine(c.x - 8.0f, c.y - 4.0f - lift, c.x - 8.0f, c.y + 2.0f, 4.0f);
    // Painted after the shackle so that it covers the ends of the legs.
    const auto body = juce::Rectangle<float>(26.0f, 18.0f).withCentre({ c.x, c.y + 9.0f });
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRoundedRectangle(body.translated(0.0f, 1.5f), 3.0f);
    g.setColour(colour);
    g.fillRoundedRectangle(body, 3.0f);
    g.setColour(Colours::ink);
    g.fillEllipse(juce::Rectangle<float>(5.0f, 5.0f).withCentre({ c.x, body.getCentreY() - 1.0f }));
    g.fillRect(c.x - 1.0f, body.getCentreY(), 2.0f, 5.0f);
}

ArtKit::Painter labelledButton(const juce::String& caption, juce::Colour lampColour, float textHeight)
{
    return twoState(0,
                    [caption, lampColour, textHeight](juce::Graphics& g, const Frame& f, bool on)
                    {
                        const auto face = f.bounds().reduced(4.0f);
                        buttonFace(g, face, on);
                        // The lamp scales with the face, and the caption's place follows from it.
                        // For a 104 by 56 frame the face is 48 high, the radius 7.68 and the
                        // lamp's centre at x 19.68.
                        const float lampRadius = face.getHeight() * 0.16f;
                        const float lampX = face.getX() + lampRadius + 8.0f;
                        led(g, { lampX, f.centre().y }, lampRadius, lampColour, on);
                        // The caption centred in the room right of the lamp.
                        const float textLeft = lampX + lampRadius + 3.0f;
                        // With the 104 px frame the room runs from 30.36 to 97, so the caption is
                        // centred at 63.68. The text is not shrunk to fit, so textHeight has to
                        // suit the caption and the frame.
                        legend(g, caption, { (textLeft + face.getRight() - 3.0f) * 0.5f, f.centre().y }, textHeight,
                               true, on ? Colours::legend : Colours::legendDim, 0.04f);
                    });
}

void paintLampSwitch(juce::Graphics& g, const Frame& f, bool on)
{
    led(g, f.centre(), static_cast<float>(f.width) * 0.3f, Colours::ledRed, on);
}

// A metal footswitch under its status lamp (lit in its second frame).
void paintFootswitch(juce::Graphics& g, const Frame& f, bool on)
{
    // Positions here are absolute, for a 112 by 112 frame: the lamp spans 6 to 22 down, and the
    // nut, of radius 34 about y 70, stays between 36 and 104.
    led(g, { f.centre().x, 14.0f }, 8.0f, Colours::ledRed, on);
    const juce::Point<float> c(f.centre().x, 70.0f);
    dropShadow(g, c, 32.0f, 4.0f);
    juce::Path nut;
    for (int i = 0; i < 6; ++i)
    {
        const auto p = polar(c, 34.0f, Vantor::twoPi<float> * static_cast<float>(i) / 6.0f);
        i == 0 ? nut.startNewSubPath(p) : nut.lineTo(p);
    }
    nut.closeSubPath();
    g.setGradientFill(juce::ColourGradient(Colours::chrome, c.x - 30.0f, c.y - 30.0f, Colours::chrome.darker(1.0f),
                                           c.x + 30.0f, c.y + 30.0f, false));
    g.fillPath(nut);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(nut, juce::PathStrokeType(1.5f));
    // The cap is slightly smaller and darker while on, which reads as pressed in.
    metalCap(g, c, on ? 20.0f : 21.0f, Colours::chrome.darker(on ? 0.35f : 0.15f));
}

// A lever in a slot, up in its first frame.
void paintPlasticLever(juce::Graphics& g, const Frame& f, bool up)
{
    const auto slot = f.bounds().reduced(12.0f, 4.0f);
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(slot, 5.0f);
    g.setColour(juce::Colours::white.withAlpha(0.15f));
    g.drawRoundedRectangle(slot, 5.0f, 1.0f);
    // The lever is wider than the slot and covers under half the frame's height, so the slot shows
    // at the end it has left. In a 44 by 68 frame it is 34 wide and centred at 20.4 when up, 47.6
    // when down.
    const auto lever = juce::Rectangle<float>(static_cast<float>(f.width) - 10.0f, static_cast<float>(f.height) * 0.44f)
                           .withCentre({ f.centre().x, up ? static_cast<float>(f.height) * 0.3f
                                                          : static_cast<float>(f.height) * 0.7f });
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffefe8d8), lever.getX(), lever.getY(),
                                           juce::Colour(0xffa79f8c), lever.getX(), lever.getBottom(), false));
    g.fillRoundedRectangle(lever, 4.0f);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    // Three grip grooves at the quarter points of the lever, so they move with it.
    for (int i = 1; i <= 3; ++i)
    {
        const float y = lever.getY() + lever.getHeight() * static_cast<float>(i) / 4.0f;
        g.fillRect(lever.getX() + 5.0f, y - 0.75f, lever.getWidth() - 10.0f, 1.5f);
    }
}

// A bat-handle toggle on its nut, the lever leaning by the given angle (radians from upright).
void batToggle(juce::Graphics& g, const Frame& f, float lean)
{
    // The pivot sits below the middle to make room for the handle. In a 64 by 52 frame it is at
    // (32, 32); an upright tip is at y 10 and its 12 px ball reaches up to 4.
    const auto c = f.centre().translated(0.0f, 6.0f);
    juce::Path nut;
    for (int i = 0; i < 6; ++i)
    {
        const auto p = polar(c, 13.0f, Vantor::twoPi<float> * static_cast<float>(i) / 6.0f + 0.5f);
        i == 0 ? nut.startNewSubPath(p) : nut.lineTo(p);
    }
    nut.closeSubPath();
    g.setGradientFill(juce::ColourGradient(Colours::chrome, c.x - 12.0f, c.y - 12.0f, Colours::chrome.darker(0.9f),
                                           c.x + 12.0f, c.y + 12.0f, false));
    g.fillPath(nut);
    const auto tip = polar(c, 22.0f, lean);
    // The handle's shadow, offset and a little wider, has to come before the handle. The ball is
    // painted last to cover the handle's end.
    pointerLine(g, c.translated(1.5f, 2.0f), 0.0f, 22.0f, lean, 7.0f, juce::Colours::black.withAlpha(0.4f));
    pointerLine(g, c, 0.0f, 22.0f, lean, 6.0f, Colours::chrome.darker(0.2f));
    g.setGradientFill(juce::ColourGradient(juce::Colours::white, tip.x - 4.0f, tip.y - 4.0f,
                                           Colours::chrome.darker(0.6f), tip.x + 5.0f, tip.y + 5.0f, false));
    g.fillEllipse(juce::Rectangle<float>(12.0f, 12.0f).withCentre(tip));
}

void paintThreeWay(juce::Graphics& g, const Frame& f)
{
    // Frames 0, 1 and 2 lean by -40, 0 and 40 degrees. The position comes straight from the index,
    // so this painter is used without twoState.
    batToggle(g, f, juce::degreesToRadians(-40.0f + 40.0f * static_cast<float>(f.index)));
}

// The bass amp's mode lamp: lit at the top of a tall transparent picture that the panel places
// beside the mode it marks.
void paintModeIndicator(juce::Graphics& g, const Frame&)
{
    // The picture has a single frame, so the lamp is always painted lit. It keeps to the top left,
    // within 26 to 46 across and 16 to 36 down.
    led(g, { 36.0f, 26.0f }, 10.0f, juce::Colour(0xffff6a2a), true);
}
} // namespace

// Appends one recipe per image: file name, frame width and height, number of frames, painter. The
// frame count has to agree with what the painter expects of the index.
void addSwitches(std::vector<ImageRecipe>& images)
{
    const char* const captions[] = { "MODERN", "CLASSIC", "LEAD", "CLEAN I", "CLEAN II", "BASS" };
    // The loop bound must match the number of captions. File names and button numbers count from
    // 1, so index 0 gives ButtonAmp1.png, showing 1 and MODERN.
    for (int i = 0; i < 6; ++i)
        images.push_back({ "ButtonAmp" + juce::String(i + 1) + ".png", 80, 80, 2, ampButton(i + 1, captions[i]) });
    images.push_back({ "ButtonStompModule.png", 128, 72, 2, pageButton("STOMPS") });
    images.push_back({ "ButtonAmpModule.png", 128, 72, 2, pageButton("AMPS") });
    images.push_back({ "ButtonCabModule.png", 128, 72, 2, pageButton("CABS") });
    // One painter serves both sizes because paintRocker takes its rectangles from the frame's
    // bounds.
    images.push_back({ "ButtonOnOffLarge.png", 72, 48, 2, twoState(0, paintRocker) });
    images.push_back({ "ButtonOnOffSmall.png", 52, 44, 2, twoState(0, paintRocker) });
    images.push_back({ "ButtonLock.png", 52, 44, 2, twoState(0, paintLock) });
    images.push_back({ "ButtonNoiseGate.png", 104, 56, 2, labelledButton("GATE", Colours::ledGreen, 15.0f) });
    images.push_back({ "ButtonTuner.png", 104, 56, 2, labelledButton("TUNER", Colours::ledGreen, 15.0f) });
    images.push_back({ "ButtonLed.png", 24, 24, 2, twoState(0, paintLampSwitch) });
    images.push_back({ "ButtonPre.png", 72, 40, 2, labelledButton("PRE", Colours::amber, 14.0f) });
    images.push_back({ "ButtonPost.png", 72, 40, 2, labelledButton("POST", Colours::amber, 14.0f) });
    // The one switch here whose on picture is the second frame; the other two-frame images have it
    // first.
    images.push_back({ "ButtonFootswitch.png", 112, 112, 2, twoState(1, paintFootswitch) });
    images.push_back({ "ButtonPlasticVertical.png", 44, 68, 2, twoState(0, paintPlasticLever) });
    images.push_back({ "Button3WayAmp6.png", 64, 52, 3, paintThreeWay });
    // On is frame 0 and leans by +40 degrees, so the frames run opposite to the three-way toggle,
    // whose frame 0 leans by -40.
    images.push_back({ "Button2WayAmp6.png", 64, 52, 2,
                       twoState(0, [](juce::Graphics& g, const Frame& f, bool on)
                                { batToggle(g, f, juce::degreesToRadians(on ? 40.0f : -40.0f)); }) });
    images.push_back({ "IndicatorAmp6Mode.png", 123, 471, 1, paintModeIndicator });
}
