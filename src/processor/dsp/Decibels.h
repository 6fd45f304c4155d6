#pragma once

#include <cmath>

namespace xelo
{
// Gain factor of a level in dB, in single precision; -100 dB and below is silence.
// The exciter's and the tape's drive, the Maximizer's ceiling, the makeup gains and the resonance
// cuts divide by 20 instead (the vintage makeup in double): for some values that rounds one bit
// apart from the 0.05 factor here, so they keep their own form and their exact output.
inline float decibelsToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}
}
