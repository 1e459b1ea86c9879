#pragma once

// The oversampling factor for a host rate: about 176.4 kHz inside the amp
// simulators, ceil(4 * 44100 / rate), raised to the next power of two because the
// oversampler cascades 2x stages, and at most maximumFactor (a power of two).
int oversamplingFactorForRate(double sampleRate, int maximumFactor);
