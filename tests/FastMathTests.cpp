#include "processor/dsp/FastMath.h"
#include "processor/dsp/GainComputer.h"
#include "processor/modules/Exciter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

// The approximations against the C library in double precision, over every input the callers
// can give: each sweep steps through the floats of its range by their bit patterns (densely
// where an approximation changes its form, with a prime stride across the rest) and asserts the
// largest error.
namespace
{
using xelo::simd::Float8;

float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

std::uint32_t toBits (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// The largest error of f against reference over the floats from `from` to `to` (same sign),
// every stride-th float. error (approximation, exact) measures one point.
double largestError (float from, float to, std::uint32_t stride, const std::function<Float8 (Float8)>& f,
                     const std::function<double (double)>& reference, const std::function<double (float, double)>& error,
                     float* worstAt = nullptr)
{
    const bool negative = to <= 0.0f;
    std::uint32_t a = toBits (std::abs (from)), b = toBits (std::abs (to));
    if (a > b)
        std::swap (a, b);

    double worst = 0.0;
    alignas (32) float in[8];
    int filled = 0;
    const auto flush = [&]
    {
        const Float8 out = f (xelo::simd::load (in));
        for (int i = 0; i < filled; ++i)
        {
            const double e = error (out[i], reference ((double) in[i]));
            if (! (e <= worst))
            {
                worst = e;
                if (worstAt != nullptr)
                    *worstAt = in[i];
            }
        }
        filled = 0;
    };
    for (std::uint64_t bits = a; bits <= b; bits += stride)
    {
        const float x = fromBits ((std::uint32_t) bits);
        in[filled++] = negative ? -x : x;
        if (filled == 8)
            flush();
    }
    if (filled > 0)
    {
        for (int i = filled; i < 8; ++i)
            in[i] = in[0];
        flush();
    }
    return worst;
}

double relative (float approximation, double exact)
{
    return exact == 0.0 ? std::abs ((double) approximation) : std::abs ((double) approximation - exact) / std::abs (exact);
}

// dB between two levels given as log10 values.
double decibelsApartOfLogs (float approximation, double exact)
{
    return 20.0 * std::abs ((double) approximation - exact);
}

// dB between two gains.
double decibelsApart (float approximation, double exact)
{
    return 20.0 * std::abs (std::log10 ((double) approximation / exact));
}

constexpr float largestFloat = std::numeric_limits<float>::max();
constexpr float smallestNormal = std::numeric_limits<float>::min();
constexpr float infinity = std::numeric_limits<float>::infinity();
// Near every float where a form changes; a prime stride across whole ranges.
constexpr std::uint32_t dense = 3, sparse = 509;

Float8 tanhOf (Float8 x) { return xelo::fastmath::tanh (x); }
Float8 atanOf (Float8 x) { return xelo::fastmath::atan (x); }
Float8 exp10Of (Float8 x) { return xelo::fastmath::exp10 (x); }
Float8 log10Of (Float8 x) { return xelo::fastmath::log10 (x); }
}

// The saturation curves need 1e-6 relative; these stay within a few units in the last place.
TEST (FastMath, TanhAndAtanHoldTheirRelativeErrorEverywhere)
{
    struct Sweep
    {
        const char* name;
        Float8 (*f) (Float8);
        double (*reference) (double);
        float from, to;
        std::uint32_t stride;
    };
    const Sweep sweeps[] = {
        { "tanh", tanhOf, [] (double x) { return std::tanh (x); }, smallestNormal, largestFloat, sparse },
        { "tanh", tanhOf, [] (double x) { return std::tanh (x); }, -smallestNormal, -largestFloat, sparse },
        { "tanh near its switch", tanhOf, [] (double x) { return std::tanh (x); }, 0.3f, 1.2f, dense },
        { "tanh near its switch", tanhOf, [] (double x) { return std::tanh (x); }, -0.3f, -1.2f, dense },
        { "atan", atanOf, [] (double x) { return std::atan (x); }, smallestNormal, largestFloat, sparse },
        { "atan", atanOf, [] (double x) { return std::atan (x); }, -smallestNormal, -largestFloat, sparse },
        { "atan near its reductions", atanOf, [] (double x) { return std::atan (x); }, 0.2f, 5.0f, 11 },
    };
    for (const auto& s : sweeps)
    {
        float at = 0.0f;
        EXPECT_LT (largestError (s.from, s.to, s.stride, s.f, s.reference, relative, &at), 3.0e-7) << s.name << " at " << at;
    }
}

TEST (FastMath, LevelConversionsStayWithinATenThousandthOfADecibel)
{
    float at = 0.0f;
    // The positive normal floats, and densely two binades of mantissas.
    const auto log10Reference = [] (double x) { return std::log10 (x); };
    EXPECT_LT (largestError (smallestNormal, largestFloat, sparse, log10Of, log10Reference, decibelsApartOfLogs, &at), 1.0e-4) << at;
    EXPECT_LT (largestError (0.5f, 2.0f, dense, log10Of, log10Reference, decibelsApartOfLogs, &at), 1.0e-5) << at;

    // 10^x over the exponents it takes (x = dB / 20 and more), and densely about one step of its reduction.
    const auto exp10Reference = [] (double x) { return std::pow (10.0, x); };
    EXPECT_LT (largestError (smallestNormal, 38.0f, sparse, exp10Of, exp10Reference, decibelsApart, &at), 1.0e-4) << at;
    EXPECT_LT (largestError (-smallestNormal, -37.0f, sparse, exp10Of, exp10Reference, decibelsApart, &at), 1.0e-4) << at;
    EXPECT_LT (largestError (0.01f, 0.16f, 7, exp10Of, exp10Reference, relative, &at), 3.0e-7) << at;
    EXPECT_LT (largestError (-0.01f, -0.16f, 7, exp10Of, exp10Reference, relative, &at), 3.0e-7) << at;
}

TEST (FastMath, SpecialValuesBehaveAsTheLibrarys)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Float8 specials { 0.0f, -0.0f, infinity, -infinity, nan, -1.0f, 1.0e-40f, 1.0f };

    const Float8 logs = xelo::fastmath::log10 (specials);
    EXPECT_EQ (logs[0], -infinity);
    EXPECT_EQ (logs[1], -infinity);
    EXPECT_EQ (logs[2], infinity);
    EXPECT_TRUE (std::isnan (logs[3]));
    EXPECT_TRUE (std::isnan (logs[4]));
    EXPECT_TRUE (std::isnan (logs[5]));
    EXPECT_EQ (logs[6], -infinity); // a denormal counts as zero
    EXPECT_EQ (logs[7], 0.0f);

    const Float8 tanhs = xelo::fastmath::tanh (specials);
    EXPECT_EQ (toBits (tanhs[0]), toBits (0.0f));
    EXPECT_EQ (toBits (tanhs[1]), toBits (-0.0f));
    EXPECT_EQ (tanhs[2], 1.0f);
    EXPECT_EQ (tanhs[3], -1.0f);
    EXPECT_TRUE (std::isnan (tanhs[4]));

    const Float8 atans = xelo::fastmath::atan (specials);
    EXPECT_EQ (atans[2], (float) (0.5 * 3.14159265358979323846));
    EXPECT_EQ (atans[3], -(float) (0.5 * 3.14159265358979323846));
    EXPECT_TRUE (std::isnan (atans[4]));

    EXPECT_TRUE (std::isnan (xelo::fastmath::exp10 (specials)[4]));
    EXPECT_EQ (xelo::fastmath::exp10 (specials)[0], 1.0f);
}

// What the modules compute from the functions: the exciter's curves and the compressors' level
// and gain, approximated against the library, over what reaches them.
TEST (FastMath, CurvesAndGainComputerFollowTheLibrary)
{
    using xelo::ApproximateFunctions;
    using xelo::LibraryFunctions;
    for (int curve = 0; curve < 4; ++curve)
    {
        const auto approximated = [curve] (Float8 h) { return xelo::Exciter::shape<ApproximateFunctions> (curve, h); };
        const auto exact = [curve] (double h) { return (double) xelo::Exciter::shape<LibraryFunctions> (curve, (float) h); };
        for (const float limit : { 64.0f, -64.0f })
            EXPECT_LT (largestError (limit > 0.0f ? smallestNormal : -smallestNormal, limit, 2053, approximated, exact, relative), 1.0e-6)
                << "curve " << curve;
    }

    const auto levelApproximated = [] (Float8 d) { return xelo::detectorLevelDb<ApproximateFunctions> (d); };
    const auto levelExact = [] (double d) { return (double) xelo::detectorLevelDb<LibraryFunctions> ((float) d); };
    EXPECT_LT (largestError (1.0e-7f, 1000.0f, 211, levelApproximated, levelExact,
                             [] (float a, double e) { return std::abs ((double) a - e); }),
               1.0e-4);

    const auto gainApproximated = [] (Float8 r) { return xelo::reductionToGain<ApproximateFunctions> (r); };
    const auto gainExact = [] (double r) { return (double) xelo::reductionToGain<LibraryFunctions> ((float) r); };
    EXPECT_LT (largestError (1.0e-30f, 99.99f, 1021, gainApproximated, gainExact, decibelsApart), 1.0e-4);
    EXPECT_EQ (xelo::reductionToGain<ApproximateFunctions> (xelo::simd::broadcast (100.0f))[0], 0.0f);
    EXPECT_EQ (xelo::reductionToGain<ApproximateFunctions> (xelo::simd::broadcast (0.0f))[0], 1.0f);
}
