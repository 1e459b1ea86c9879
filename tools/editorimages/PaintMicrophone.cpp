// The cabinet page's microphone seen from the side (tilted by its angle, 0 to 45 degrees, the
// last frame upright) and the pointer that marks its place on the speaker.
#include "foundation/MathConstants.h"
#include "tools/editorimages/EditorImages.h"

using namespace ArtKit;

namespace
{
void paintMicrophone(juce::Graphics& g, const Frame& f)
{
    // Frames run from the largest angle to none, as the strip is read inverted.
    const float tilt =
        juce::degreesToRadians(45.0f * static_cast<float>(f.count - 1 - f.index) / static_cast<float>(f.count - 1));
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::rotation(tilt, f.centre().x, f.centre().y));
    const float x = f.centre().x, top = f.centre().y - 50.0f;

    const juce::Rectangle<float> body(x - 13.0f, top + 26.0f, 26.0f, 66.0f);
    juce::ColourGradient metal(juce::Colour(0xff23252a), body.getX(), 0.0f, juce::Colour(0xff23252a), body.getRight(),
                               0.0f, false);
    metal.addColour(0.35, juce::Colour(0xff8d929b));
    g.setGradientFill(metal);
    g.fillRoundedRectangle(body, 4.0f);
    g.setColour(Colours::amber);
    g.fillRect(body.getX(), body.getY() + 8.0f, body.getWidth(), 3.0f);
    const juce::Rectangle<float> plug(x - 9.0f, body.getBottom() - 2.0f, 18.0f, 10.0f);
    g.setColour(juce::Colour(0xff9a9ea6));
    g.fillRoundedRectangle(plug, 2.0f);

    const juce::Rectangle<float> head(x - 17.0f, top, 34.0f, 32.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffc9ccd2), head.getX(), head.getY(), juce::Colour(0xff50545c),
                                           head.getRight(), head.getBottom(), false));
    g.fillRoundedRectangle(head, 12.0f);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    for (float y = head.getY() + 5.0f; y < head.getBottom() - 3.0f; y += 4.0f)
        g.fillRect(head.getX() + 4.0f, y, head.getWidth() - 8.0f, 1.2f);
    for (float gx = head.getX() + 5.0f; gx < head.getRight() - 3.0f; gx += 4.0f)
        g.fillRect(gx, head.getY() + 4.0f, 1.2f, head.getHeight() - 8.0f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawRoundedRectangle(head, 12.0f, 1.5f);
}

// A ring with a cross and a centre dot, amber on a soft dark halo.
void paintPointer(juce::Graphics& g, const Frame& f)
{
    const auto c = f.centre();
    const float r = static_cast<float>(f.width) * 0.36f;
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.drawEllipse(juce::Rectangle<float>(r * 2.0f, r * 2.0f).withCentre(c), 14.0f);
    g.setColour(Colours::amber.withAlpha(0.9f));
    g.drawEllipse(juce::Rectangle<float>(r * 2.0f, r * 2.0f).withCentre(c), 6.0f);
    for (int i = 0; i < 4; ++i)
    {
        const float a = Vantor::halfPi<float> * static_cast<float>(i);
        pointerLine(g, c, r * 0.45f, r * 1.25f, a, 5.0f, Colours::amber.withAlpha(0.9f));
    }
    g.setColour(Colours::amber);
    g.fillEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre(c));
}
} // namespace

void addMicrophone(std::vector<ImageRecipe>& images)
{
    images.push_back({ "KnobMicrophone.png", 96, 140, 16, paintMicrophone });
    images.push_back({ "PointerMicrophone.png", 160, 160, 1, paintPointer });
}
