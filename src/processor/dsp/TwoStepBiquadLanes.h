#pragma once

#include "processor/dsp/BiquadSection.h"
#include "processor/dsp/Simd.h"

namespace xelo
{
// Four sections side by side, two samples a step: the states two samples on are worked out
// from the states now, so each sample waits on half as long a chain of sums as in
// BiquadSection. The same filter, its sums regrouped: the outputs differ from BiquadSection's
// only in the rounding of doubles. For measurements, not for the audio, which keeps the exact
// sums of BiquadSection.
struct TwoStepBiquadLanes
{
    using Doubles = simd::Double4;

    Doubles b0 {}, c1 {}, c2 {}, a1 {};
    Doubles m11 {}, m12 {}, m21 {}, m22 {}, q1 {}, q2 {};
    Doubles z1 {}, z2 {};

    void take (const BiquadSection& s0, const BiquadSection& s1, const BiquadSection& s2, const BiquadSection& s3) noexcept
    {
        const BiquadSection* s[] { &s0, &s1, &s2, &s3 };
        for (int i = 0; i < 4; ++i)
        {
            const auto& c = s[i]->coeffs;
            // One step: y = b0 x + z1; z1' = c1 x - a1 z1 + z2; z2' = c2 x - a2 z1.
            const double first = c.b1 - c.a1 * c.b0, second = c.b2 - c.a2 * c.b0;
            b0[i] = c.b0;
            c1[i] = first;
            c2[i] = second;
            a1[i] = c.a1;
            m11[i] = c.a1 * c.a1 - c.a2;
            m12[i] = -c.a1;
            m21[i] = c.a1 * c.a2;
            m22[i] = -c.a2;
            q1[i] = second - c.a1 * first;
            q2[i] = -c.a2 * first;
            z1[i] = s[i]->z1;
            z2[i] = s[i]->z2;
        }
    }

    void handBack (BiquadSection& s0, BiquadSection& s1, BiquadSection& s2, BiquadSection& s3) const noexcept
    {
        BiquadSection* s[] { &s0, &s1, &s2, &s3 };
        for (int i = 0; i < 4; ++i)
        {
            s[i]->z1 = z1[i];
            s[i]->z2 = z2[i];
        }
    }

    // x0 then x1 in, their outputs out; float in and out, double inside, like BiquadSection.
    void process (simd::Float4 in0, simd::Float4 in1, simd::Float4& out0, simd::Float4& out1) noexcept
    {
        const Doubles x0 = simd::toDoubles (in0), x1 = simd::toDoubles (in1);
        const Doubles y0 = b0 * x0 + z1;
        const Doubles y1 = b0 * x1 + (c1 * x0 - a1 * z1 + z2);
        const Doubles next1 = (m11 * z1 + m12 * z2) + (c1 * x1 + q1 * x0);
        z2 = (m21 * z1 + m22 * z2) + (c2 * x1 + q2 * x0);
        z1 = next1;
        out0 = __builtin_convertvector (y0, simd::Float4);
        out1 = __builtin_convertvector (y1, simd::Float4);
    }
};
}
