/*
 * Subtracts the mean of octaves 3 to 6 from all ten, so a uniform gain cancels out.
 */
#include "assistant/ReferenceCurve.h"

namespace xelo::bands
{
OctaveLevels referenceCurve (const OctaveLevels& octaves) noexcept
{
    const float mids = (octaves[3] + octaves[4] + octaves[5] + octaves[6]) / 4.0f;
    OctaveLevels curve {};
    for (int j = 0; j < octaveCount; ++j)
        curve[(size_t) j] = octaves[(size_t) j] - mids;
    return curve;
}
}
