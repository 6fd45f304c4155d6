#pragma once

#include <cmath>

namespace xelo
{
// Level of a detector value in dB, never below -120 (silence and NaN read -120).
inline float detectorLevelDb (float detector) noexcept
{
    if (! (detector > 0.0f))
        return -120.0f;
    const float db = 20.0f * std::log10 (detector);
    return db > -120.0f ? db : -120.0f;
}

// Gain reduction in dB (0 or more) of a soft-knee compressor at a level in dB; the
// quadratic knee is centred on the threshold and meets the straight line at its edges.
inline float softKneeReductionDb (float levelDb, float thresholdDb, float ratio, float kneeDb) noexcept
{
    const float over = levelDb - thresholdDb;
    const float slope = 1.0f - 1.0f / ratio;
    if (kneeDb > 0.0f && kneeDb >= 2.0f * std::abs (over))
    {
        const float x = over + 0.5f * kneeDb;
        return slope * x * x / (2.0f * kneeDb);
    }
    return over > 0.0f ? slope * over : 0.0f;
}

// Gain factor of a reduction in dB; 100 dB or more is silence.
inline float reductionToGain (float reductionDb) noexcept
{
    return reductionDb >= 100.0f ? 0.0f : std::pow (10.0f, -0.05f * reductionDb);
}
}
