#pragma once

#include "processor/dsp/FastMath.h"

namespace xelo
{
// Gain factor of a level in dB, in single precision; -100 dB and below is silence. Value is a
// float or a vector of them, Functions the exponential's source (see FastMath.h).
// The exciter's and the tape's drive, the Maximizer's ceiling, the makeup gains and the resonance
// cuts divide by 20 instead (the vintage makeup in double): for some values that rounds one bit
// apart from the 0.05 factor here, so they keep their own form and their exact output.
template <typename Functions, typename Value>
inline Value decibelsToGain (Value db) noexcept
{
    return db > -100.0f ? Functions::exp10 (0.05f * db) : 0.0f;
}

// Settings and other values taken once per block, from the C library.
inline float decibelsToGain (float db) noexcept
{
    return decibelsToGain<LibraryFunctions> (db);
}
}
