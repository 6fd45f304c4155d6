#include "processor/dsp/BiquadSection.h"
#include "processor/dsp/Crossover3.h"
#include "processor/dsp/DelayedDry.h"
#include "processor/dsp/SectionChain.h"
#include "processor/dsp/TwoStepBiquadLanes.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using xelo::BiquadCoeffs;
using xelo::BiquadSection;
using xelo::EqType;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

BiquadCoeffs design (EqType type, double fs, double f, double q, double gain)
{
    BiquadCoeffs c;
    c.make (type, fs, f, q, gain);
    return c;
}

void expectSameCoeffs (const BiquadCoeffs& a, const BiquadCoeffs& b)
{
    EXPECT_DOUBLE_EQ (a.b0, b.b0);
    EXPECT_DOUBLE_EQ (a.b1, b.b1);
    EXPECT_DOUBLE_EQ (a.b2, b.b2);
    EXPECT_DOUBLE_EQ (a.a1, b.a1);
    EXPECT_DOUBLE_EQ (a.a2, b.a2);
}

bool isPassThrough (const BiquadCoeffs& c)
{
    return c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0;
}

// Magnitude in dB of a finite response at one frequency, by direct correlation.
double responseDb (const std::vector<float>& impulseResponse, double frequency, double fs)
{
    std::complex<double> sum;
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += (double) impulseResponse[n] * std::polar (1.0, -2.0 * pi * frequency * (double) n / fs);
    return 20.0 * std::log10 (std::abs (sum));
}
}

TEST (BiquadCoeffs, DesignLimitsAndDegenerateInputs)
{
    const double fs = 48000.0;

    // A flat bell is a pass-through: numerator and denominator agree.
    const auto flat = design (EqType::bell, fs, 1000.0, 0.7, 0.0);
    EXPECT_DOUBLE_EQ (flat.b0, 1.0);
    EXPECT_DOUBLE_EQ (flat.b1, flat.a1);
    EXPECT_DOUBLE_EQ (flat.b2, flat.a2);

    // Frequencies above 0.49 fs, and a NaN frequency, design at 0.49 fs; q below 0.05 or NaN at 0.05.
    const auto atLimit = design (EqType::highCut, fs, 0.49 * fs, 0.7, 0.0);
    expectSameCoeffs (design (EqType::highCut, fs, 30000.0, 0.7, 0.0), atLimit);
    expectSameCoeffs (design (EqType::highCut, fs, notANumber, 0.7, 0.0), atLimit);
    const auto minimumQ = design (EqType::bell, fs, 1000.0, 0.05, 6.0);
    expectSameCoeffs (design (EqType::bell, fs, 1000.0, 0.0, 6.0), minimumQ);
    expectSameCoeffs (design (EqType::bell, fs, 1000.0, notANumber, 6.0), minimumQ);

    struct Case
    {
        const char* what;
        int type;
        double fs, f, gain;
    };
    const Case passThrough[] = {
        { "type 6", 6, fs, 1000.0, 6.0 },
        { "type -1", -1, fs, 1000.0, 6.0 },
        { "zero frequency", 3, fs, 0.0, 0.0 },
        { "negative frequency", 0, fs, -100.0, 6.0 },
        { "infinite frequency", 4, fs, infinity, 0.0 },
        { "minus infinite frequency", 1, fs, -infinity, 6.0 },
        { "NaN gain", 0, fs, 1000.0, notANumber },
        { "infinite gain", 2, fs, 1000.0, infinity },
        { "no sample rate", 0, 0.0, 1000.0, 6.0 },
    };
    for (const auto& c : passThrough)
    {
        BiquadCoeffs coeffs;
        coeffs.b0 = 0.5; // a previous design must not survive
        coeffs.make ((EqType) c.type, c.fs, c.f, 0.7, c.gain);
        EXPECT_TRUE (isPassThrough (coeffs)) << c.what;
    }
}

TEST (BiquadCoeffs, MagnitudeAtCharacteristicPoints)
{
    const double fs = 48000.0;
    struct Case
    {
        const char* what;
        EqType type;
        double f, q, gain, at, expectedDb, tolerance;
    };
    const Case cases[] = {
        { "bell +6 at centre", EqType::bell, 1000.0, 1.0, 6.0, 1000.0, 6.0, 1e-9 },
        { "bell -12 at centre", EqType::bell, 250.0, 4.0, -12.0, 250.0, -12.0, 1e-9 },
        { "bell far away", EqType::bell, 1000.0, 2.0, 6.0, 20.0, 0.0, 0.01 },
        { "low shelf at DC", EqType::lowShelf, 200.0, 0.707, 6.0, 0.0, 6.0, 1e-9 },
        { "low shelf at Nyquist", EqType::lowShelf, 200.0, 0.707, 6.0, 24000.0, 0.0, 1e-9 },
        { "high shelf at Nyquist", EqType::highShelf, 5000.0, 0.707, -4.0, 24000.0, -4.0, 1e-9 },
        { "high shelf at DC", EqType::highShelf, 5000.0, 0.707, -4.0, 0.0, 0.0, 1e-9 },
        { "low cut at its edge", EqType::lowCut, 100.0, 0.70710678, 0.0, 100.0, -3.0103, 1e-3 },
        { "low cut ignores gain", EqType::lowCut, 100.0, 0.70710678, 12.0, 100.0, -3.0103, 1e-3 },
        { "high cut at its edge", EqType::highCut, 8000.0, 0.70710678, 0.0, 8000.0, -3.0103, 1e-3 },
        { "high cut floor at Nyquist", EqType::highCut, 100.0, 0.70710678, 0.0, 24000.0, -180.0, 1e-9 },
        { "notch floor at centre", EqType::notch, 3000.0, 2.0, 0.0, 3000.0, -180.0, 1e-9 },
        { "notch passes far away", EqType::notch, 3000.0, 2.0, 0.0, 30.0, 0.0, 0.01 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (design (c.type, fs, c.f, c.q, c.gain).magnitudeDb (c.at, fs), c.expectedDb, c.tolerance) << c.what;
}

TEST (BiquadSection, FiltersAsItsCoefficientsDescribe)
{
    xelo::BiquadSection idle;
    for (float x : { 0.25f, -1.0f, 1.0e-20f, 3.0f })
        EXPECT_EQ (idle.process (x), x);

    // A sine through the section comes out scaled by the designed magnitude, which catches a
    // sign slip in the recursion that the coefficient checks alone would miss.
    const double fs = 44100.0;
    struct Case
    {
        EqType type;
        double f, q, gain, probe;
    };
    const Case cases[] = {
        { EqType::bell, 1000.0, 1.0, 6.0, 1000.0 },
        { EqType::lowShelf, 100.0, 0.7, -8.0, 60.0 },
        { EqType::highShelf, 6000.0, 0.7, 5.0, 9000.0 },
        { EqType::lowCut, 500.0, 0.7, 0.0, 300.0 },
        { EqType::highCut, 2000.0, 2.0, 0.0, 2100.0 },
        { EqType::notch, 1000.0, 1.0, 0.0, 1300.0 },
    };
    for (const auto& c : cases)
    {
        xelo::BiquadSection section;
        section.coeffs.make (c.type, fs, c.f, c.q, c.gain);
        double in = 0.0, out = 0.0;
        const int total = 44100;
        for (int n = 0; n < total; ++n)
        {
            const float x = (float) std::sin (2.0 * pi * c.probe * n / fs);
            const float y = section.process (x);
            if (n >= total / 2)
            {
                in += (double) x * x;
                out += (double) y * y;
            }
        }
        EXPECT_NEAR (10.0 * std::log10 (out / in), section.coeffs.magnitudeDb (c.probe, fs), 0.02) << (int) c.type;
    }
}

TEST (TwoStepBiquadLanes, FiltersAsOneSampleAtATime)
{
    // Four different sections, a low one near the unit circle among them, two samples a step
    // against one at a time: only the rounding of the regrouped sums may differ, through a
    // hand-back in the middle.
    const double fs = 48000.0;
    BiquadSection one[4], two[4];
    one[0].coeffs.make (EqType::highShelf, fs, 1500.0, 0.7, 4.0);
    one[1].coeffs.make (EqType::lowCut, fs, 20.0, 0.5, 0.0);
    one[2].coeffs.make (EqType::bell, fs, 60.0, 4.0, -9.0);
    one[3].coeffs.make (EqType::highCut, fs, 18000.0, 0.7, 0.0);
    for (int i = 0; i < 4; ++i)
        two[i].coeffs = one[i].coeffs;

    juce::Random random (38);
    double largestError = 0.0;
    for (int run = 0; run < 2; ++run)
    {
        xelo::TwoStepBiquadLanes lanes;
        lanes.take (two[0], two[1], two[2], two[3]);
        for (int n = 0; n < 24000; n += 2)
        {
            xelo::simd::Float4 x[2], y[2];
            for (auto& v : x)
                for (int i = 0; i < 4; ++i)
                    v[i] = 2.0f * random.nextFloat() - 1.0f;
            lanes.process (x[0], x[1], y[0], y[1]);
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 4; ++i)
                    largestError = std::max (largestError, (double) std::abs (y[k][i] - one[i].process (x[k][i])));
        }
        lanes.handBack (two[0], two[1], two[2], two[3]);
    }
    EXPECT_LT (largestError, 1.0e-6);
    EXPECT_NEAR (two[1].z1, one[1].z1, 1.0e-9);
    EXPECT_NEAR (two[2].z2, one[2].z2, 1.0e-9);
}

namespace
{
struct SplitResponse
{
    std::vector<float> low, mid, high, sum;
};

SplitResponse impulseResponse (xelo::Crossover3& crossover, int channel, int length)
{
    SplitResponse r;
    for (int n = 0; n < length; ++n)
    {
        float low = 0.0f, mid = 0.0f, high = 0.0f;
        crossover.split (channel, n == 0 ? 1.0f : 0.0f, low, mid, high);
        r.low.push_back (low);
        r.mid.push_back (mid);
        r.high.push_back (high);
        r.sum.push_back (low + mid + high);
    }
    return r;
}
}

TEST (Crossover3, BandsSumToAllPassAndSeparate)
{
    struct Case
    {
        double fs;
        float lower, upper, upperInUse;
    };
    const Case cases[] = {
        { 44100.0, 200.0f, 2000.0f, 2000.0f },
        { 48000.0, 120.0f, 6000.0f, 6000.0f },
        { 48000.0, 1000.0f, 1000.0f, 1250.0f }, // equal edges, raised by the distance rule
    };
    for (const auto& c : cases)
    {
        xelo::Crossover3 crossover;
        crossover.prepare (c.fs);
        crossover.setFrequencies (c.lower, c.upper);
        EXPECT_EQ (crossover.upperEdge, c.upperInUse);

        for (int channel : { 0, 1 })
        {
            const auto r = impulseResponse (crossover, channel, 16384);
            for (double f : { 20.0, 60.0, 150.0, 400.0, 1000.0, 1250.0, 3000.0, 8000.0, 16000.0 })
                EXPECT_NEAR (responseDb (r.sum, f, c.fs), 0.0, 0.01) << c.lower << " " << f;

            // Deep in each band that band carries the signal alone.
            EXPECT_NEAR (responseDb (r.low, 20.0, c.fs), 0.0, 0.05);
            EXPECT_LT (responseDb (r.mid, 20.0, c.fs), -30.0);
            EXPECT_LT (responseDb (r.high, 20.0, c.fs), -30.0);
            EXPECT_NEAR (responseDb (r.high, 18000.0, c.fs), 0.0, 0.05);
            EXPECT_LT (responseDb (r.low, 18000.0, c.fs), -30.0);
            EXPECT_LT (responseDb (r.mid, 18000.0, c.fs), -30.0);
        }
    }
}

TEST (Crossover3, RedesignsOnlyWhatChangedAndKeepsStates)
{
    xelo::Crossover3 crossover;
    EXPECT_EQ (crossover.lowerEdge, -1.0f);
    crossover.prepare (48000.0);
    crossover.setFrequencies (1000.0f, 1100.0f);
    EXPECT_EQ (crossover.lowerEdge, 1000.0f); // the first design is at once
    EXPECT_EQ (crossover.upperEdge, 1250.0f);
    EXPECT_FALSE (crossover.gliding());

    BiquadCoeffs expected;
    expected.makeButterworth (false, 48000.0, 1250.0);
    expectSameCoeffs (crossover.sections[1][8].coeffs, expected);

    // Glides to their end; at most a second's worth of steps.
    const auto glideToRest = [&crossover]
    {
        for (int step = 0; step < 1500 && crossover.gliding(); ++step)
            crossover.glideStep();
        EXPECT_FALSE (crossover.gliding());
    };

    // Marked sections reveal a redesign: 1200 still gives an upper edge of 1250, so nothing
    // moves however far the glide goes.
    crossover.sections[0][4].coeffs.b0 = 123.0;
    crossover.sections[0][0].coeffs.b0 = 456.0;
    crossover.setFrequencies (1000.0f, 1200.0f);
    glideToRest();
    EXPECT_EQ (crossover.sections[0][4].coeffs.b0, 123.0);
    EXPECT_EQ (crossover.sections[0][0].coeffs.b0, 456.0);

    // A new lower edge waits for the glide's steps, each one a redesign of the lower sections
    // only, between the two edges; the states survive every redesign.
    crossover.setFrequencies (1000.0f, 2000.0f);
    glideToRest();
    EXPECT_EQ (crossover.upperEdge, 2000.0f);
    crossover.sections[0][4].coeffs.b0 = 123.0;
    crossover.sections[0][0].coeffs.b0 = 456.0;
    float low, mid, high;
    crossover.split (0, 0.5f, low, mid, high);
    const double state = crossover.sections[0][2].z1;
    crossover.setFrequencies (950.0f, 2000.0f);
    EXPECT_EQ (crossover.lowerEdge, 1000.0f);
    EXPECT_EQ (crossover.sections[0][0].coeffs.b0, 456.0);
    crossover.glideStep();
    EXPECT_GT (crossover.lowerEdge, 950.0f);
    EXPECT_LT (crossover.lowerEdge, 1000.0f);
    EXPECT_NE (crossover.sections[0][0].coeffs.b0, 456.0);
    glideToRest();
    EXPECT_EQ (crossover.lowerEdge, 950.0f);
    expected.makeButterworth (true, 48000.0, 950.0);
    expectSameCoeffs (crossover.sections[1][3].coeffs, expected);
    EXPECT_EQ (crossover.sections[0][4].coeffs.b0, 123.0);
    EXPECT_EQ (crossover.sections[0][2].z1, state);

    // prepare clears the states, keeps the coefficients and forces a full redesign, at once.
    crossover.prepare (44100.0);
    EXPECT_EQ (crossover.sections[0][2].z1, 0.0);
    EXPECT_EQ (crossover.sections[0][4].coeffs.b0, 123.0);
    EXPECT_EQ (crossover.lowerEdge, -1.0f);
    crossover.setFrequencies (900.0f, 1200.0f);
    EXPECT_NE (crossover.sections[0][4].coeffs.b0, 123.0);
    EXPECT_EQ (crossover.lowerEdge, 900.0f);
    EXPECT_FALSE (crossover.gliding());

    // reset puts a gliding crossover where it was set, the states cleared: nothing left to glide under.
    crossover.split (1, 0.5f, low, mid, high);
    crossover.setFrequencies (300.0f, 5000.0f);
    crossover.glideStep();
    crossover.reset();
    EXPECT_FALSE (crossover.gliding());
    EXPECT_EQ (crossover.lowerEdge, 300.0f);
    EXPECT_EQ (crossover.upperEdge, 5000.0f);
    EXPECT_EQ (crossover.sections[1][0].z1, 0.0);
}

TEST (DelayedDry, RingSizes)
{
    struct Case
    {
        int delay, maxBlock, ringSize, delayInUse;
    };
    const Case cases[] = {
        { 0, 512, 1024, 0 },
        { 600, 512, 2048, 600 },
        { 511, 1, 1024, 511 },   // 511 + 16 = 527
        { 0, 0, 32, 0 },         // never below 16 samples of block
        { -5, 512, 1024, 0 },
        { 1536, 512, 4096, 1536 }, // exactly 2048 needs the next size up
    };
    for (const auto& c : cases)
    {
        xelo::DelayedDry dry;
        dry.prepare (c.delay, c.maxBlock, 48000.0);
        EXPECT_EQ ((int) dry.leftRing.size(), c.ringSize) << c.delay << " " << c.maxBlock;
        EXPECT_EQ ((int) dry.rightRing.size(), c.ringSize);
        EXPECT_EQ (dry.mask, c.ringSize - 1);
        EXPECT_EQ (dry.delay, c.delayInUse);
        EXPECT_EQ (dry.leftMix, -1.0f);
    }
}

TEST (DelayedDry, DoesNothingBeforePrepare)
{
    xelo::DelayedDry dry;
    float left[64], right[64];
    for (int i = 0; i < 64; ++i)
        left[i] = right[i] = (float) i;

    dry.push (left, right, 64);
    dry.mix (left, right, 64, false, false);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (left[i], (float) i);
    EXPECT_EQ (dry.writePos, 0);
}

namespace
{
// Drives a dry path around a "module" that negates its input, as a user would; returns the output.
struct DryFixture
{
    xelo::DelayedDry dry;
    int delay;
    int block;
    int t = 0;
    bool moduleRan = false;

    DryFixture (int d, int b, double fs) : delay (d), block (b) { dry.prepare (d, b, fs); }

    static float input (int n) { return (float) (n % 1000) + 1.0f; }

    std::vector<float> run (int blocks, bool firstOn, bool secondOn, std::vector<float>* rightOut = nullptr)
    {
        std::vector<float> out;
        std::vector<float> l ((size_t) block), r ((size_t) block);
        moduleRan = false;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
                l[(size_t) i] = r[(size_t) i] = input (t + i);
            dry.push (l.data(), r.data(), block);
            if (! dry.isIdle (firstOn, secondOn))
            {
                moduleRan = true;
                for (int i = 0; i < block; ++i)
                {
                    // The processed signal is negated and, like the real module, late by the delay.
                    const int src = t + i - delay;
                    l[(size_t) i] = r[(size_t) i] = src >= 0 ? -input (src) : 0.0f;
                }
            }
            dry.mix (l.data(), r.data(), block, firstOn, secondOn);
            out.insert (out.end(), l.begin(), l.end());
            if (rightOut != nullptr)
                rightOut->insert (rightOut->end(), r.begin(), r.end());
            t += block;
        }
        return out;
    }

    float delayedInput (int n) const { return n - delay >= 0 ? input (n - delay) : 0.0f; }
};
}

TEST (DelayedDry, StartsAtTargetThenFadesOverEightMilliseconds)
{
    const double fs = 48000.0; // 8 ms = 384 samples
    DryFixture fixture (600, 256, fs);

    // Both on from the start: the processed signal, no fade in.
    auto out = fixture.run (4, true, true);
    for (int n = 0; n < (int) out.size(); ++n)
        ASSERT_EQ (out[(size_t) n], -fixture.delayedInput (n)) << n;
    EXPECT_EQ (fixture.dry.leftMix, 1.0f);

    // The first path goes off: it reaches the delayed dry signal after 384 samples, through a
    // cross-fade, while the second path stays processed.
    const int start = fixture.t;
    std::vector<float> right;
    out = fixture.run (8, false, true, &right);
    EXPECT_TRUE (fixture.moduleRan);
    const float mid = out[192];
    const float dryMid = fixture.delayedInput (start + 192);
    EXPECT_GT (mid, -dryMid);
    EXPECT_LT (mid, dryMid);
    for (int n = 384; n < (int) out.size(); ++n)
        ASSERT_EQ (out[(size_t) n], fixture.delayedInput (start + n)) << n;
    for (int n = 0; n < (int) right.size(); ++n)
        ASSERT_EQ (right[(size_t) n], -fixture.delayedInput (start + n)) << n;

    // Both off: once both mixes are dry the module stops running and the output is the input
    // delayed by exactly the latency, across many wraps of the ring.
    fixture.run (2, false, false);
    EXPECT_EQ (fixture.dry.rightMix, 0.0f);
    const int quiet = fixture.t;
    out = fixture.run (40, false, false);
    EXPECT_FALSE (fixture.moduleRan);
    for (int n = 0; n < (int) out.size(); ++n)
        ASSERT_EQ (out[(size_t) n], fixture.delayedInput (quiet + n)) << n;
}

TEST (DelayedDry, FirstMixOffGoesStraightToDryAndEmptyBlocksOnlySettle)
{
    DryFixture fixture (3, 64, 44100.0);
    fixture.dry.mix (nullptr, nullptr, 0, true, false);
    EXPECT_EQ (fixture.dry.leftMix, 1.0f);
    EXPECT_EQ (fixture.dry.rightMix, 0.0f);
    EXPECT_EQ (fixture.dry.writePos, 0);

    DryFixture offAtStart (3, 64, 44100.0);
    const auto out = offAtStart.run (3, false, false);
    EXPECT_FALSE (offAtStart.moduleRan);
    for (int n = 0; n < (int) out.size(); ++n)
        ASSERT_EQ (out[(size_t) n], offAtStart.delayedInput (n)) << n;
}

namespace
{
// Runs a kernel once with the portable instructions and, where the machine has them, once with AVX2.
template <typename Kernel>
void withEachInstructionSet (Kernel&& kernel)
{
    for (const bool portable : { true, false })
    {
        xelo::simd::forcePortableKernels (portable);
        if (! portable && ! xelo::simd::wideKernels())
            break;
        xelo::simd::run (kernel, portable);
    }
    xelo::simd::forcePortableKernels (false);
}
}

// The crossover's lanes split both channels as split() does one sample at a time, bit for bit,
// through runs of every length, and leave the same states behind.
TEST (Crossover3, LanesSplitExactlyAsOneSampleAtATime)
{
    withEachInstructionSet ([] (bool portable)
    {
        xelo::Crossover3 lanesCrossover, reference;
        for (auto* c : { &lanesCrossover, &reference })
        {
            c->prepare (48000.0);
            c->setFrequencies (180.0f, 3500.0f);
        }

        juce::Random random (5);
        xelo::Crossover3::Bands bands;
        float first[xelo::Crossover3::Bands::capacity], second[xelo::Crossover3::Bands::capacity];
        {
            xelo::Crossover3::Lanes lanes (lanesCrossover);
            for (int round = 0; round < 200; ++round)
            {
                const int n = 1 + round % xelo::Crossover3::Bands::capacity;
                for (int i = 0; i < n; ++i)
                {
                    first[i] = random.nextFloat() * 2.0f - 1.0f;
                    second[i] = random.nextFloat() * 2.0f - 1.0f;
                }
                lanes.split (first, second, n, bands, std::false_type {});
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < 2; ++c)
                    {
                        float expected[3];
                        reference.split (c, c == 0 ? first[i] : second[i], expected[0], expected[1], expected[2]);
                        for (int b = 0; b < 3; ++b)
                            ASSERT_EQ (bands.bands[b][c][i], expected[b]) << "portable " << portable << ", round " << round;
                    }
            }
        }
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 12; ++k)
            {
                EXPECT_EQ (lanesCrossover.sections[c][k].z1, reference.sections[c][k].z1);
                EXPECT_EQ (lanesCrossover.sections[c][k].z2, reference.sections[c][k].z2);
            }
    });
}

// While the edges glide, the lanes split as split() does one sample at a time with a glide step
// before every 32nd sample since the move began: the new coefficients come in between the steps
// and the states run on through them, whatever the lengths of the runs, and a new target in the
// middle of a glide keeps the steps' pace. The upper edge keeps its distance all the way.
TEST (Crossover3, LanesGlideExactlyAsOneSampleAtATimeWithAStepEvery32)
{
    withEachInstructionSet ([] (bool portable)
    {
        xelo::Crossover3 lanesCrossover, reference;
        for (auto* c : { &lanesCrossover, &reference })
        {
            c->prepare (48000.0);
            c->setFrequencies (180.0f, 3500.0f);
            c->setFrequencies (900.0f, 12000.0f);
        }
        ASSERT_TRUE (lanesCrossover.gliding());
        EXPECT_EQ (lanesCrossover.lowerEdge, 180.0f) << "nothing moves before the first step";

        juce::Random random (8);
        xelo::Crossover3::Bands bands;
        float first[xelo::Crossover3::Bands::capacity], second[xelo::Crossover3::Bands::capacity];
        int sinceMove = 0;
        for (int round = 0; round < 300; ++round)
        {
            if (round == 120)
                for (auto* c : { &lanesCrossover, &reference })
                    c->setFrequencies (300.0f, 2000.0f);

            const int n = 1 + (round * 37) % xelo::Crossover3::Bands::capacity;
            for (int i = 0; i < n; ++i)
            {
                first[i] = random.nextFloat() * 2.0f - 1.0f;
                second[i] = random.nextFloat() * 2.0f - 1.0f;
            }
            lanesCrossover.withGlide ([&] (auto glide)
            {
                xelo::Crossover3::Lanes lanes (lanesCrossover);
                lanes.split (first, second, n, bands, glide);
            });
            for (int i = 0; i < n; ++i, ++sinceMove)
            {
                if (sinceMove % 32 == 0 && reference.gliding())
                {
                    reference.glideStep();
                    ASSERT_GE (reference.upperEdge, 1.25f * reference.lowerEdge);
                }
                for (int c = 0; c < 2; ++c)
                {
                    float expected[3];
                    reference.split (c, c == 0 ? first[i] : second[i], expected[0], expected[1], expected[2]);
                    for (int b = 0; b < 3; ++b)
                        ASSERT_EQ (bands.bands[b][c][i], expected[b]) << "portable " << portable << ", round " << round;
                }
            }
        }
        EXPECT_FALSE (lanesCrossover.gliding());
        EXPECT_EQ (lanesCrossover.lowerEdge, 300.0f);
        EXPECT_EQ (lanesCrossover.upperEdge, 2000.0f);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 12; ++k)
            {
                EXPECT_EQ (lanesCrossover.sections[c][k].z1, reference.sections[c][k].z1);
                EXPECT_EQ (lanesCrossover.sections[c][k].z2, reference.sections[c][k].z2);
            }
    });
}

// The widest moves of both edges, at every rate: within 0.1 % in 0.2 s and exactly there, the
// glide over, by 0.25 s; never a jump at the first block.
TEST (Crossover3, EdgesArriveInBoundedTime)
{
    struct Case
    {
        double fs;
        float fromLower, fromUpper, toLower, toUpper;
    };
    const Case cases[] = {
        { 44100.0, 40.0f, 500.0f, 2000.0f, 16000.0f },
        { 48000.0, 2000.0f, 16000.0f, 40.0f, 500.0f },
        { 96000.0, 40.0f, 16000.0f, 2000.0f, 2500.0f },
        { 192000.0, 2000.0f, 2500.0f, 40.0f, 16000.0f },
    };
    for (const auto& c : cases)
    {
        xelo::Crossover3 crossover;
        crossover.prepare (c.fs);
        crossover.setFrequencies (c.fromLower, c.fromUpper);
        crossover.setFrequencies (c.toLower, c.toUpper);

        const int block = 512;
        float silence[block] {};
        xelo::Crossover3::Bands bands;
        double close = -1.0, there = -1.0;
        for (int b = 0; there < 0.0 && b < (int) c.fs / block; ++b)
        {
            crossover.withGlide ([&] (auto glide)
            {
                xelo::Crossover3::Lanes lanes (crossover);
                for (int start = 0; start < block; start += xelo::Crossover3::Bands::capacity)
                    lanes.split (silence + start, silence + start, xelo::Crossover3::Bands::capacity, bands, glide);
            });
            const double seconds = (b + 1) * block / c.fs;
            const bool near = std::abs (crossover.lowerEdge / c.toLower - 1.0f) < 1.0e-3f
                              && std::abs (crossover.upperEdge / c.toUpper - 1.0f) < 1.0e-3f;
            if (b == 0)
            {
                EXPECT_FALSE (near) << c.fs;
            }
            if (near && close < 0.0)
                close = seconds;
            if (! crossover.gliding())
                there = seconds;
        }
        EXPECT_GT (close, 0.0) << c.fs;
        EXPECT_LE (close, 0.2) << c.fs;
        EXPECT_GT (there, 0.0) << c.fs;
        EXPECT_LE (there, 0.25) << c.fs;
        EXPECT_EQ (crossover.lowerEdge, c.toLower);
        EXPECT_EQ (crossover.upperEdge, c.toUpper);
    }
}

// A chain of sections run as a wavefront gives what the sections give one sample at a time, for
// every length of chain and blocks shorter than the chain, as long as it and longer.
TEST (SectionChain, RunsEverySectionExactlyAsOneAtATime)
{
    withEachInstructionSet ([] (bool portable)
    {
        constexpr int maxSections = 15;
        for (int count = 1; count <= maxSections; ++count)
        {
            BiquadSection chained[2][maxSections], alone[2][maxSections];
            for (int k = 0; k < count; ++k)
            {
                BiquadCoeffs coeffs;
                coeffs.make ((xelo::EqType) (k % 6), 48000.0, 40.0 * std::pow (1.6, k), 0.7 + 0.1 * k, k % 2 == 0 ? 4.0 : -3.0);
                for (int c = 0; c < 2; ++c)
                    chained[c][k].coeffs = alone[c][k].coeffs = coeffs;
            }
            BiquadSection* firsts[maxSections];
            BiquadSection* seconds[maxSections];
            for (int k = 0; k < count; ++k)
            {
                firsts[k] = &chained[0][k];
                seconds[k] = &chained[1][k];
            }
            xelo::SectionChain<maxSections> chain (firsts, seconds, count);

            juce::Random random (count);
            for (const int n : { 1, std::max (1, count - 1), count, count + 1, 64, 513 })
            {
                std::vector<float> samples[2], expected[2];
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        samples[c].push_back (random.nextFloat() * 2.0f - 1.0f);
                for (int c = 0; c < 2; ++c)
                {
                    expected[c] = samples[c];
                    for (auto& x : expected[c])
                        for (int k = 0; k < count; ++k)
                            x = alone[c][k].process (x);
                }
                chain.process (samples[0].data(), samples[1].data(), n);
                ASSERT_EQ (samples[0], expected[0]) << "portable " << portable << ", " << count << " sections, " << n;
                ASSERT_EQ (samples[1], expected[1]) << "portable " << portable << ", " << count << " sections, " << n;
            }
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < count; ++k)
                {
                    EXPECT_EQ (chained[c][k].z1, alone[c][k].z1);
                    EXPECT_EQ (chained[c][k].z2, alone[c][k].z2);
                }
        }
    });
}
