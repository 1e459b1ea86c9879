// The cabinet page's microphone pad: drags over the pointer and the microphone picture.
#include "editor/CabViewComponent.h"

#include "editor/MicrophonePad.h"
#include "plugin/PluginProcessor.h"

namespace
{
namespace Index = ProcessorParameters;
}

// Keeps the four parameter values of the press, so that mouseDrag can work from them and the whole
// distance moved instead of adding up small steps. A press outside both pictures returns before
// any flag is set, so the drag after it writes nothing.
void CabViewComponent::mouseDown(const juce::MouseEvent& e)
{
    const juce::Point<int> p = e.getPosition();
    // The pointer first: where the two overlap, the press is the pointer's.
    const bool onPointer = pointer.getBoundsInParent().contains(p);
    const bool onMicrophone = !onPointer && microphone.getBoundsInParent().contains(p);
    if (!onPointer && !onMicrophone)
        return;
    startX = parameterValue(Index::cabMicX);
    startY = parameterValue(Index::cabMicY);
    startZ = parameterValue(Index::cabMicZ);
    startW = parameterValue(Index::cabMicW);
    if (e.mods.isLeftButtonDown())
    {
        // At most one of the two becomes true, since onMicrophone already excludes the pointer.
        // With both buttons down the left one decides, and no turn starts.
        pointerDrag = onPointer;
        microphoneDrag = onMicrophone;
    }
    else if (e.mods.isRightButtonDown())
        angleDragging = true;
}

void CabViewComponent::mouseDrag(const juce::MouseEvent& e)
{
    const int dx = e.getDistanceFromDragStartX(), dy = e.getDistanceFromDragStartY();
    if (microphoneDrag)
    {
        writeParameter(Index::cabMicZ, MicrophonePad::microphoneDragDistance(startZ, dy));
        // The horizontal move may yield no position; X then keeps its value while Z has still been
        // written.
        if (const auto x = MicrophonePad::microphoneDragX(startX, startY, dx))
            writeParameter(Index::cabMicX, *x);
    }
    else if (angleDragging)
        writeParameter(Index::cabMicW, MicrophonePad::angleDrag(startW, dy));
    else if (pointerDrag)
    {
        // The pointer follows the mouse's place on the page, press position plus distance, so the
        // start values play no part here.
        const juce::Point<float> position =
            MicrophonePad::pointerDragPosition(e.getMouseDownPosition() + juce::Point<int>(dx, dy));
        writeParameter(Index::cabMicX, position.x);
        writeParameter(Index::cabMicY, position.y);
    }
}

void CabViewComponent::mouseUp(const juce::MouseEvent&)
{
    // All three go down together: mouseDown doesn't clear them, and a flag left up would let a
    // later drag that began outside both pictures move the microphone.
    microphoneDrag = pointerDrag = angleDragging = false;
}

void CabViewComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    const juce::Point<int> p = e.getPosition();
    if (!pointer.getBoundsInParent().contains(p) && !microphone.getBoundsInParent().contains(p))
        return;
    writeParameter(Index::cabMicX, 0.3f);
    writeParameter(Index::cabMicY, 0.5f);
    writeParameter(Index::cabMicZ, 0.0f);
    writeParameter(Index::cabMicW, 0.0f);
}
