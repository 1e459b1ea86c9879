#pragma once

namespace Vantor
{

// The filter that turns the grid's response at the reference position into a built-in cabinet:
// minimum phase, with the magnitude |cabinet| / |grid| at every bin but DC (which it removes),
// n samples long (n a power of two). Both responses are n samples. A grid bin far below the
// grid's peak counts as that far below, so that no bin divides by zero.
void computeCorrectionFilter(float* output, const float* gridResponse, const float* cabinetResponse, int n);

// The minimum-phase spectrum with the magnitudes of spectrum's bins (packed real FFT layout of n + 2
// values, bins 0 to n / 2) into result (the same layout): magnitudes more than floorDecibels below
// the largest are raised to that floor for the phase, and bin 0 becomes 0.
void makeMinimumPhase(const double* spectrum, double* result, int n, double floorDecibels);

} // namespace Vantor
