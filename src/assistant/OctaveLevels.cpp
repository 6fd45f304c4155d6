/*
 * Adds up powers, not decibels: three bands at -20 dB give 0.03, or -15.2 dB. The tiny starting
 * power keeps the logarithm finite, at -200 dB.
 */
#include "assistant/OctaveLevels.h"

#include <cmath>

namespace xelo::bands
{
OctaveLevels octaveLevels (const Levels& levels) noexcept
{
    OctaveLevels octaves {};
    for (int j = 0; j < octaveCount; ++j)
    {
        double power = 1.0e-20;
        for (int k = 3 * j; k < 3 * j + 3; ++k)
            power += std::pow (10.0, (double) levels[(size_t) k] / 10.0);
        octaves[(size_t) j] = (float) (10.0 * std::log10 (power));
    }
    return octaves;
}
}
