#pragma once

#include <cmath>

namespace xelo
{
// One step of a one-pole follower toward a target, in single precision; Value is a float or
// a vector of them, lane by lane.
template <typename Value, typename Coefficient>
inline Value onePoleStep (Value value, Value target, Coefficient coefficient) noexcept
{
    return (value - target) * coefficient + target;
}

// Coefficient of a one-pole follower with the given time constant.
inline float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}
}
