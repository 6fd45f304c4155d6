#pragma once

#include "processor/dsp/BiquadCoeffs.h"

namespace xelo
{
// One second-order section in transposed direct form II: float in and out, double inside.
struct BiquadSection
{
    BiquadCoeffs coeffs;
    double z1 = 0.0, z2 = 0.0;

    float process (float input) noexcept
    {
        const double x = input;
        const double y = coeffs.b0 * x + z1;
        z1 = coeffs.b1 * x - coeffs.a1 * y + z2;
        z2 = coeffs.b2 * x - coeffs.a2 * y;
        return (float) y;
    }

    void reset() noexcept
    {
        z1 = 0.0;
        z2 = 0.0;
    }
};
}
