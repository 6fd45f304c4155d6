#pragma once

#include "processor/dsp/BiquadSection.h"

namespace xelo
{
// Two sections run side by side in one register, with exactly the sums of BiquadSection.
// The states are taken at the start of a run and handed back at its end, so that they stay
// in registers in between.
struct BiquadPair
{
    using Pair = double __attribute__ ((vector_size (16)));
    using FloatPair = float __attribute__ ((vector_size (8)));

    Pair b0, b1, b2, a1, a2, z1, z2;

    void take (const BiquadSection& first, const BiquadSection& second) noexcept
    {
        takeCoefficients (first, second);
        z1 = Pair { first.z1, second.z1 };
        z2 = Pair { first.z2, second.z2 };
    }

    // A redesign in the middle of a run: new coefficients, the running states carry on.
    void takeCoefficients (const BiquadSection& first, const BiquadSection& second) noexcept
    {
        b0 = Pair { first.coeffs.b0, second.coeffs.b0 };
        b1 = Pair { first.coeffs.b1, second.coeffs.b1 };
        b2 = Pair { first.coeffs.b2, second.coeffs.b2 };
        a1 = Pair { first.coeffs.a1, second.coeffs.a1 };
        a2 = Pair { first.coeffs.a2, second.coeffs.a2 };
    }

    void handBack (BiquadSection& first, BiquadSection& second) const noexcept
    {
        first.z1 = z1[0];
        second.z1 = z1[1];
        first.z2 = z2[0];
        second.z2 = z2[1];
    }

    // Float in and out, double inside, like BiquadSection.
    FloatPair process (FloatPair input) noexcept
    {
        const Pair x = __builtin_convertvector (input, Pair);
        const Pair y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return __builtin_convertvector (y, FloatPair);
    }
};
}
