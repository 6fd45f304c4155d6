#pragma once

#include "processor/dsp/Simd.h"

#include <cmath>

// Approximations of the transcendental functions the modules evaluate per sample, eight lanes at
// a time. Each is within a few units of the last place of the single-precision result (the
// bounds are asserted over the whole input range by the tests), far below what a level or a
// saturation curve can show, at a fraction of the C library's cost.
namespace xelo::fastmath
{
using simd::Float8;
using simd::Int8;

namespace detail
{
inline Float8 fromBits (Int8 bits) noexcept
{
    Float8 x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

inline Int8 toBits (Float8 x) noexcept
{
    Int8 bits;
    std::memcpy (&bits, &x, sizeof (x));
    return bits;
}

// Nearest integer, ties to even, for |x| below 2^22: adding and taking away 1.5 x 2^23 leaves
// only whole numbers.
inline Float8 roundToWhole (Float8 x) noexcept
{
    constexpr float shifter = 12582912.0f;
    return (x + shifter) - shifter;
}

// 2^n for whole-number lanes n from -126 to 127.
inline Float8 powerOfTwo (Float8 n) noexcept
{
    return fromBits ((__builtin_convertvector (n, Int8) + 127) << 23);
}

}

// e^x for x up to 88; below -87 the result is not meaningful (no lane here goes there).
inline Float8 exp (Float8 x) noexcept
{
    using namespace detail;
    // ln 2 in two parts: whole numbers of the first times n stay exact.
    constexpr float ln2High = 0.693359375f, ln2Low = -2.12194440e-4f;
    x = x > 88.0f ? 88.0f : x;
    const Float8 n = roundToWhole (x * 1.44269504f);
    const Float8 r = (x - n * ln2High) - n * ln2Low; // |r| <= ln 2 / 2
    const Float8 q = 4.999999345e-1f + r * (1.666652069e-1f + r * (4.166838736e-2f + r * (8.368709826e-3f + r * 1.381461322e-3f)));
    return (1.0f + (r + r * r * q)) * powerOfTwo (n);
}

// 10^x for x from -37 to 38.
inline Float8 exp10 (Float8 x) noexcept
{
    using namespace detail;
    // log10 2 in two parts, as for exp.
    constexpr float log2High = 0.301025390625f, log2Low = 4.605038981195e-6f;
    x = x > 38.0f ? 38.0f : (x < -37.0f ? -37.0f : x);
    const Float8 n = roundToWhole (x * 3.32192809f);
    const Float8 r = (x - n * log2High) - n * log2Low; // |r| <= log10 2 / 2
    const Float8 p = 2.302585207f + r * (2.650949286f + r * (2.034641819f + r * (1.171202039f + r * (5.423394692e-1f + r * 2.095645108e-1f))));
    return (1.0f + r * p) * powerOfTwo (n);
}

// log10 x; like the C library's, 0 gives -infinity and a negative or NaN lane NaN (a denormal
// counts as zero, as it does while the audio thread flushes them).
inline Float8 log10 (Float8 x) noexcept
{
    using namespace detail;
    const Int8 bits = toBits (x);
    Float8 e = __builtin_convertvector (((bits >> 23) & 0xff) - 127, Float8);
    Float8 m = fromBits ((bits & 0x007fffff) | 0x3f800000); // 1 <= m < 2
    const auto high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    e = high ? e + 1.0f : e;

    // ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.172.
    const Float8 s = (m - 1.0f) / (m + 1.0f);
    const Float8 u = s * s;
    const Float8 lnM = 2.0f * s + 2.0f * s * u * (3.333338804e-1f + u * (1.998878701e-1f + u * 1.493546863e-1f));

    // e log10 2 in two parts, so that the exponent's share stays exact.
    constexpr float log2High = 0.301025390625f, log2Low = 4.605038981195e-6f;
    const Float8 y = e * log2High + (e * log2Low + lnM * 0.434294482f);

    constexpr float infinity = __builtin_huge_valf();
    const Float8 positive = x == infinity ? infinity : -infinity;
    const Float8 special = x > 0.0f ? positive : (x == 0.0f ? -infinity : __builtin_nanf (""));
    return x >= 1.17549435e-38f && x < infinity ? y : special;
}

inline Float8 tanh (Float8 x) noexcept
{
    using namespace detail;
    const Float8 a = simd::abs (x);

    // Near zero an odd polynomial keeps the relative accuracy (and a zero its sign).
    const Float8 z = x * x;
    const Float8 small = x + x * z * (-3.333329800e-1f + z * (1.333192413e-1f + z * (-5.378383036e-2f + z * (2.079597191e-2f + z * -5.895158336e-3f))));

    // Elsewhere 1 - 2 / (e^2a + 1); from a = 10 on that is 1 in single precision. A NaN stays one.
    const Float8 e = exp (2.0f * (a > 10.0f ? 10.0f : a));
    const Float8 large = simd::copySign (1.0f - 2.0f / (e + 1.0f), x);
    return a < 0.6f ? (x == 0.0f ? x : small) : large;
}

inline Float8 atan (Float8 x) noexcept
{
    using namespace detail;
    const Float8 a = simd::abs (x);

    // Brought into |t| <= tan (pi / 8): atan a = pi/2 + atan (-1/a) or pi/4 + atan ((a-1)/(a+1)).
    const auto beyond = a > 2.41421356f;
    const auto between = a > 0.414213562f;
    const Float8 numerator = beyond ? -1.0f : (between ? a - 1.0f : a);
    const Float8 denominator = beyond ? a : (between ? a + 1.0f : 1.0f);
    const Float8 base = beyond ? 1.57079637f : (between ? 0.785398185f : 0.0f);
    const Float8 t = numerator / denominator;

    const Float8 z = t * t;
    const Float8 p = t + t * z * (-3.333331519e-1f + z * (1.999847152e-1f + z * (-1.424353336e-1f + z * (1.059381385e-1f + z * -6.078221681e-2f))));
    return simd::copySign (base + p, x);
}
}

namespace xelo
{
// The transcendental functions a kernel calls, lane by lane: the approximations above, or the C
// library's (what the chain computed before the approximations; kept to compare against).
// A single value goes through the first lane.
struct ApproximateFunctions
{
    static simd::Float8 exp10 (simd::Float8 x) noexcept { return fastmath::exp10 (x); }
    static simd::Float8 log10 (simd::Float8 x) noexcept { return fastmath::log10 (x); }
    static simd::Float8 tanh (simd::Float8 x) noexcept { return fastmath::tanh (x); }
    static simd::Float8 atan (simd::Float8 x) noexcept { return fastmath::atan (x); }

    static float exp10 (float x) noexcept { return fastmath::exp10 (simd::broadcast (x))[0]; }
    static float log10 (float x) noexcept { return fastmath::log10 (simd::broadcast (x))[0]; }
    static float tanh (float x) noexcept { return fastmath::tanh (simd::broadcast (x))[0]; }
    static float atan (float x) noexcept { return fastmath::atan (simd::broadcast (x))[0]; }
};

struct LibraryFunctions
{
    template <typename Function>
    static simd::Float8 eachLane (simd::Float8 x, Function&& f) noexcept
    {
        for (int i = 0; i < simd::floatLanes; ++i)
            x[i] = f (x[i]);
        return x;
    }

    static float exp10 (float x) noexcept { return std::pow (10.0f, x); }
    static float log10 (float x) noexcept { return std::log10 (x); }
    static float tanh (float x) noexcept { return std::tanh (x); }
    static float atan (float x) noexcept { return std::atan (x); }

    static simd::Float8 exp10 (simd::Float8 x) noexcept { return eachLane (x, [] (float v) { return exp10 (v); }); }
    static simd::Float8 log10 (simd::Float8 x) noexcept { return eachLane (x, [] (float v) { return log10 (v); }); }
    static simd::Float8 tanh (simd::Float8 x) noexcept { return eachLane (x, [] (float v) { return tanh (v); }); }
    static simd::Float8 atan (simd::Float8 x) noexcept { return eachLane (x, [] (float v) { return atan (v); }); }
};

// Tests only: the C library's functions in every kernel instead of the approximations, which is
// the chain computed exactly as before them, to measure what they change. Not while audio runs
// on another thread.
void useExactComputation (bool) noexcept;
bool usingExactComputation() noexcept;

// Runs kernel (functions) with the functions in use, compiled for the widest vectors the
// machine has. The kernel is a generic callable: it takes the functions' type as its argument.
template <typename Kernel>
void runKernel (Kernel&& kernel) noexcept
{
    if (usingExactComputation())
        simd::runPortable (kernel, LibraryFunctions {});
    else
        simd::run (kernel, ApproximateFunctions {});
}
}
