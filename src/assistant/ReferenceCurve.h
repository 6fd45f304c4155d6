#pragma once

#include "assistant/OctaveLevels.h"

namespace xelo::bands
{
// A reference's tonal balance: its octave levels relative to the mean of the 250 Hz, 500 Hz,
// 1 kHz and 2 kHz octaves, so that only the shape counts, never the loudness.
OctaveLevels referenceCurve (const OctaveLevels& octaves) noexcept;
}
