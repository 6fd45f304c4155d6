#pragma once

#include "processor/dsp/Simd.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
// The limiter's last word: plus and minus the ceiling (a linear gain). Something that is not a
// number would pass a plain clamp, so it becomes silence.
inline float limitToCeiling (float y, float ceiling) noexcept
{
    return std::isnan (y) ? 0.0f : std::clamp (y, -ceiling, ceiling);
}

// Four samples, each as the one above.
inline simd::Float4 limitToCeiling (simd::Float4 y, simd::Float4 ceiling) noexcept
{
    y = y == y ? y : simd::Float4 {};
    return y < -ceiling ? -ceiling : (ceiling < y ? ceiling : y);
}

// n samples in place.
inline void limitToCeiling (float* samples, int n, float ceiling) noexcept
{
    const simd::Float4 top = simd::broadcast<simd::Float4> (ceiling);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        simd::store (samples + i, limitToCeiling (simd::load<simd::Float4> (samples + i), top));
    for (; i < n; ++i)
        samples[i] = limitToCeiling (samples[i], ceiling);
}
}
