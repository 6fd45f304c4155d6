#pragma once

#include "processor/dsp/Decibels.h"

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

// Largest detector value that certainly gets no reduction: its level lies below the knee's lower
// edge by a margin far wider than the rounding of the dB conversion, so the compressor can skip
// the logarithm there. 0 (nothing skipped) for an edge at -100 dB or below, where the -120 dB
// floor could come near the knee.
inline float quietDetectorBound (float thresholdDb, float kneeDb) noexcept
{
    return decibelsToGain (thresholdDb - 0.5f * (kneeDb > 0.0f ? kneeDb : 0.0f) - 0.001f);
}

// Reduction in dB of a detector value: softKneeReductionDb of its level, the logarithm skipped
// below the bound.
inline float detectorReductionDb (float detector, float quietBound, float thresholdDb, float ratio, float kneeDb) noexcept
{
    if (detector < quietBound)
        return 0.0f;
    return softKneeReductionDb (detectorLevelDb (detector), thresholdDb, ratio, kneeDb);
}

// Gain factor of a reduction in dB; 100 dB or more is silence.
inline float reductionToGain (float reductionDb) noexcept
{
    return reductionDb == 0.0f ? 1.0f : decibelsToGain (-reductionDb);
}
}
