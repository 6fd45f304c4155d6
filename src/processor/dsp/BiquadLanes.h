#pragma once

#include "processor/dsp/BiquadSection.h"
#include "processor/dsp/Simd.h"

#include <cstring>

namespace xelo
{
template <int N>
struct LaneVectors;

template <>
struct LaneVectors<2>
{
    using Doubles = simd::Double2;
    using Floats = simd::Float2;
};

template <>
struct LaneVectors<4>
{
    using Doubles = simd::Double4;
    using Floats = simd::Float4;
};

// N sections run side by side in one vector, each lane with exactly the sums of BiquadSection.
// The states are taken at the start of a run and handed back at its end, so that they stay
// in registers in between.
template <int N>
struct BiquadLanes
{
    using Doubles = typename LaneVectors<N>::Doubles;
    using Floats = typename LaneVectors<N>::Floats;

    Doubles b0 {}, b1 {}, b2 {}, a1 {}, a2 {}, z1 {}, z2 {};

    template <typename... Sections>
    void take (const Sections&... sections) noexcept
    {
        static_assert (sizeof... (sections) == (size_t) N, "one section per lane");
        takeCoefficients (sections...);
        z1 = lanes (sections.z1...);
        z2 = lanes (sections.z2...);
    }

    // A redesign in the middle of a run: new coefficients, the running states carry on.
    template <typename... Sections>
    void takeCoefficients (const Sections&... sections) noexcept
    {
        b0 = lanes (sections.coeffs.b0...);
        b1 = lanes (sections.coeffs.b1...);
        b2 = lanes (sections.coeffs.b2...);
        a1 = lanes (sections.coeffs.a1...);
        a2 = lanes (sections.coeffs.a2...);
    }

    template <typename... Sections>
    void handBack (Sections&... sections) const noexcept
    {
        BiquadSection* s[] { &sections... };
        for (int i = 0; i < N; ++i)
        {
            s[i]->z1 = z1[i];
            s[i]->z2 = z2[i];
        }
    }

    // Written whole, so the compiler never sees a vector filled a lane at a time.
    template <typename... Values>
    static Doubles lanes (Values... values) noexcept
    {
        const double v[] { values... };
        Doubles d;
        std::memcpy (&d, v, sizeof (d));
        return d;
    }

    // Float in and out, double inside, like BiquadSection.
    Floats process (Floats input) noexcept
    {
        const Doubles x = simd::toDoubles (input);
        const Doubles y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return __builtin_convertvector (y, Floats);
    }
};

using BiquadPair = BiquadLanes<2>;
}
