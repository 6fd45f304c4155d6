#pragma once

#include <cmath>

namespace xelo
{
// One step of a one-pole follower toward a target, in single precision.
inline float onePoleStep (float value, float target, float coefficient) noexcept
{
    return (value - target) * coefficient + target;
}

// Coefficient of a one-pole follower with the given time constant.
inline float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}
}
