#pragma once

#include "assistant/BandLevels.h"
#include "processor/modules/MatchEq.h"

#include <array>

namespace xelo::match
{
using Gains = std::array<float, MatchEq::numSections>;

// Peaking bells of the Match EQ: Q 1.6, each centred on every second third-octave band.
inline constexpr double bellQ = 1.6;

// Half-width in bands of the triangular smoothing for the "match_smooth" value in percent:
// 0 up to about 16.7 %, 2 at the default 50 %, 3 above about 83.3 %.
int smoothingHalfWidth (float smoothPercent) noexcept;

// The correction from the track's spectrum to the reference's: their difference, centred on
// its mean over the mid bands, smoothed and limited (±12 dB, ±6 dB in the two outer bands at
// either end, where the analysis is least certain).
bands::Levels curve (const bands::Levels& reference, const bands::Levels& source, float smoothPercent) noexcept;

// Summed level in dB at a frequency of the bells with these gains. Bells at or above 0.45 of
// the rate are left out, as the module leaves them out of the sound.
double bellsLevelDb (const Gains& gainsDb, double frequency, double sampleRate) noexcept;

// Gains of the fifteen bells whose summed response follows the curve at the bell centres.
Gains fitBells (const bands::Levels& correction, double sampleRate) noexcept;
}
