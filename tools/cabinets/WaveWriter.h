#pragma once

#include <cstdint>
#include <vector>

namespace CabinetData
{
// A mono RIFF/WAVE file in the extensible format: 24-bit PCM with a "fact" chunk. Samples are
// rounded to the nearest step and held within full scale.
std::vector<uint8_t> waveFile(const std::vector<double>& samples, uint32_t sampleRate);
} // namespace CabinetData
