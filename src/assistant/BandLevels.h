#pragma once

#include "processor/meters/BandAnalyzer.h"

#include <array>

namespace xelo::bands
{
// Thirty third-octave levels in dB, band i centred at centreFrequency (i).
using Levels = std::array<float, bandCount>;

// Learned spectra are compared on the bands from 198 Hz to 3.17 kHz, where every track has
// energy, so that a louder reference does not read as a brighter or darker one.
inline constexpr int firstAlignmentBand = 9;
inline constexpr int lastAlignmentBand = 21;

// The mean level per band over the frames an analyser has added; a band that holds
// nothing reads about -200 dB instead of minus infinity.
Levels bandLevels (const Analyzer& analyzer) noexcept;

// The mean of bands 9 to 21, the level two learned spectra are aligned on.
float alignmentMean (const Levels& levels) noexcept;
}
