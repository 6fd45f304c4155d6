/*
 * Reads an analyser's spectrum into a fixed array and reduces such an array to one level,
 * averaging the dB values themselves rather than their power.
 */
#include "assistant/BandLevels.h"

namespace xelo::bands
{
Levels bandLevels (const Analyzer& analyzer) noexcept
{
    Levels levels {};
    for (int band = 0; band < bandCount; ++band)
        levels[(size_t) band] = (float) analyzer.levelDb (band);
    return levels;
}

float alignmentMean (const Levels& levels) noexcept
{
    // Both ends count: 21 - 9 + 1 = 13 bands.
    constexpr float count = (float) (lastAlignmentBand - firstAlignmentBand + 1);
    float mean = 0.0f;
    for (int band = firstAlignmentBand; band <= lastAlignmentBand; ++band)
        mean += levels[(size_t) band] / count;
    return mean;
}
}
