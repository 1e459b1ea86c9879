#include "dsp/amps/AmpSimulator.h"

namespace {
constexpr float half = 0.5f;
constexpr Vantor::UnitParameterSpec knob(const char* name) { return { name, half, 0.0f, 1.0f }; }

#define AMP_CONTROLS(n) knob("Amp" #n " Mode"), knob("Amp" #n " Gain"), knob("Amp" #n " Bass"), \
    knob("Amp" #n " Mids"), knob("Amp" #n " Treble"), knob("Amp" #n " Presence"), knob("Amp" #n " Volume")

const Vantor::UnitParameterSpec ampParameters[] = {
    knob("OD Status"), knob("OD Model"), knob("Amp Status"), knob("Amp Model"),
    knob("OD1 Drive"), knob("OD1 Tone"), knob("OD1 Level"),
    AMP_CONTROLS(1), AMP_CONTROLS(2), AMP_CONTROLS(3), AMP_CONTROLS(4), AMP_CONTROLS(5),
    knob("Amp6 Mode"), knob("Amp6 Gain"), knob("Amp6 UL"), knob("Amp6 UH"), knob("Amp6 Bass"),
    knob("Amp6 Mids"), knob("Amp6 Midrange"), knob("Amp6 Treble"), knob("Amp6 Volume"),
};
#undef AMP_CONTROLS

static_assert(sizeof(ampParameters) / sizeof(ampParameters[0]) == 51, "the amp slot has 51 parameters");

// The amp and overdrive switches act inside the slot, never on its own state.
constexpr int noStatusParameter = -1;
} // namespace

AmpSimulator::AmpSimulator(float sampleRate)
    : Vantor::PassThroughUnit<double>("AmpSimulator", ampParameters, 1, 1, sampleRate, noStatusParameter)
{
}

void AmpSimulator::setOverdrivesActive(bool active)
{
    overdriveOverrideState = active ? Vantor::AudioProcessor::Active : Vantor::AudioProcessor::Bypassed;
}
