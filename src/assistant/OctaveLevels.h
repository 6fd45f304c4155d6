#pragma once

#include "assistant/BandLevels.h"

namespace xelo::bands
{
inline constexpr int octaveCount = bandCount / 3;

// Ten octave levels in dB, octave j centred on band 3j + 1: 31.5 Hz to 16 kHz, the octaves of
// a target profile's curve.
using OctaveLevels = std::array<float, octaveCount>;

// Each octave is the power sum of its three third-octave bands.
OctaveLevels octaveLevels (const Levels& levels) noexcept;
}
