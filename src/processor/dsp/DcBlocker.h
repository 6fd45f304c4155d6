#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace xelo
{
// Takes away the DC that an asymmetric curve leaves behind: a one-pole, one-zero high-pass,
// y = c·y[n-1] + x - x[n-1]. Sample is a float, or a pair of floats run side by side with exactly
// the sums of one at a time.
template <typename Sample>
struct DcBlocker
{
    float coefficient = 0.999f;
    Sample lastInput {}, lastOutput {};

    void prepare (double cornerHz, double sampleRate) noexcept
    {
        coefficient = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * cornerHz / sampleRate);
        reset();
    }

    void reset() noexcept
    {
        lastInput = Sample {};
        lastOutput = Sample {};
    }

    Sample process (Sample x) noexcept
    {
        const Sample y = coefficient * lastOutput + (x - lastInput);
        lastInput = x;
        lastOutput = y;
        return y;
    }
};
}
