#pragma once

#include <cmath>

namespace xelo
{
// Gain factor of a level in dB, in single precision; -100 dB and below is silence.
inline float decibelsToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}
}
