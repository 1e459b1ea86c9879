#pragma once

class OrvoSonorumVxAudioProcessor;

// What the footer's tuner display shows: the tuning, 0 (flat) to 1 (sharp) with 0.5 in tune, and
// the note in the octave, 0 (A) to 11 (G sharp).
struct TunerReadout
{
    float tuning = 0.0f;
    int noteInOctave = 0;
};

// The tuner's latest reading, as the audio thread left it.
TunerReadout readTuner(OrvoSonorumVxAudioProcessor& processor);
