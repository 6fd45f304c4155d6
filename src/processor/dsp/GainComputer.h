#pragma once

#include "processor/dsp/Decibels.h"

#include <type_traits>

namespace xelo
{
// The gain computer of the compressors. Value is a float or a vector of them (one sample per
// lane, computed as the float would be), Functions the source of the logarithm and the
// exponential (see FastMath.h); the float forms without Functions take the C library's.

// Level of a detector value in dB, never below -120 (silence and NaN read -120).
template <typename Functions, typename Value>
inline Value detectorLevelDb (Value detector) noexcept
{
    const Value db = 20.0f * Functions::log10 (detector);
    const Value floored = db > -120.0f ? db : -120.0f;
    return detector > 0.0f ? floored : -120.0f;
}

inline float detectorLevelDb (float detector) noexcept
{
    return detectorLevelDb<LibraryFunctions> (detector);
}

// Gain reduction in dB (0 or more) of a soft-knee compressor at a level in dB; the
// quadratic knee is centred on the threshold and meets the straight line at its edges.
template <typename Value>
inline Value softKneeReductionDb (Value levelDb, float thresholdDb, float ratio, float kneeDb) noexcept
{
    const Value over = levelDb - thresholdDb;
    const float slope = 1.0f - 1.0f / ratio;
    const Value straight = over > 0.0f ? slope * over : 0.0f;
    if (! (kneeDb > 0.0f))
        return straight;

    const Value x = over + 0.5f * kneeDb;
    const Value knee = slope * x * x / (2.0f * kneeDb);
    return kneeDb >= 2.0f * simd::abs (over) ? knee : straight;
}

// Largest detector value that certainly gets no reduction: its level lies below the knee's lower
// edge by a margin far wider than the rounding of the dB conversion, so the compressor can skip
// the logarithm there. 0 (nothing skipped) for an edge at -100 dB or below, where the -120 dB
// floor could come near the knee.
inline float quietDetectorBound (float thresholdDb, float kneeDb) noexcept
{
    return decibelsToGain (thresholdDb - 0.5f * (kneeDb > 0.0f ? kneeDb : 0.0f) - 0.001f);
}

// Reduction in dB of a detector value: softKneeReductionDb of its level, 0 below the bound.
template <typename Functions, typename Value>
inline Value detectorReductionDb (Value detector, float quietBound, float thresholdDb, float ratio, float kneeDb) noexcept
{
    if constexpr (std::is_same_v<Value, float>)
        if (detector < quietBound)
            return 0.0f; // one value: the logarithm is worth a branch

    const Value reduction = softKneeReductionDb (detectorLevelDb<Functions> (detector), thresholdDb, ratio, kneeDb);
    return detector < quietBound ? 0.0f : reduction;
}

// Gain factor of a reduction in dB; 100 dB or more is silence.
template <typename Functions, typename Value>
inline Value reductionToGain (Value reductionDb) noexcept
{
    if constexpr (std::is_same_v<Value, float>)
        if (reductionDb == 0.0f)
            return 1.0f;

    const Value gain = decibelsToGain<Functions> (-reductionDb);
    return reductionDb == 0.0f ? 1.0f : gain;
}

inline float reductionToGain (float reductionDb) noexcept
{
    return reductionToGain<LibraryFunctions> (reductionDb);
}
}
