#include "FrozenGainStage.h"
#include "ProcessorTestSupport.h"

#include "params/ParameterIds.h"
#include "processor/dsp/Simd.h"
#include "processor/modules/Maximizer.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float ceilingDb = -1.0f;

struct Settings
{
    float ceilingDb = ::ceilingDb;
    float releaseMs = 100.0f;
    int mode = 0;
    bool truePeak = false;
    float linkPercent = 100.0f;
    int quality = 0;
};

void apply (xelo::Maximizer& m, const Settings& s)
{
    m.setParameters (s.ceilingDb, s.releaseMs, s.mode, s.truePeak, s.linkPercent, s.quality);
}

// Runs a whole stereo signal through in blocks, as the audio road does.
void run (xelo::Maximizer& m, std::vector<float>& left, std::vector<float>& right, bool on, int block = 512)
{
    for (size_t start = 0; start < left.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, left.size() - start);
        m.process (left.data() + start, right.data() + start, n, on);
    }
}

float ceilingGain (float db = ceilingDb) { return std::pow (10.0f, db / 20.0f); }

float maxAbs (const std::vector<float>& v)
{
    float peak = 0.0f;
    for (float x : v)
        peak = std::max (peak, std::abs (x));
    return peak;
}

// A sine at a quarter of the rate, shifted by 45 degrees: every sample sits at 0.707 of the
// waveform's peak, so only an interpolating detector sees how loud it really is.
std::vector<float> quarterRateSine (float amplitude, int length)
{
    std::vector<float> v ((size_t) length);
    for (int i = 0; i < length; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::halfPi * i + juce::MathConstants<double>::pi / 4);
    return v;
}

// Largest value of the band-limited waveform between the samples (32x windowed-sinc interpolation).
float interpolatedPeak (const std::vector<float>& v, int from)
{
    float peak = 0.0f;
    for (int i = from + 64; i < (int) v.size() - 64; ++i)
        for (int f = 0; f < 32; ++f)
        {
            const double t = i + f / 32.0;
            double sum = 0.0;
            for (int k = i - 63; k <= i + 64; ++k)
            {
                const double x = t - k;
                const double sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
                const double window = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * x / 65.0);
                sum += v[(size_t) k] * sinc * window;
            }
            peak = std::max (peak, (float) std::abs (sum));
        }
    return peak;
}
}

TEST (Maximizer, LatencyIsTheSameInEveryModeAndSwitchState)
{
    struct Case
    {
        double rate;
        int lookAhead;
        int delay;
    };
    // The gain stage's look-ahead and five, then the true-peak stage's 115 samples.
    for (const Case& c : { Case { 44100.0, 265, 385 }, Case { 48000.0, 288, 408 }, Case { 96000.0, 576, 696 } })
        for (int mode = 0; mode < xelo::Maximizer::modeCount; ++mode)
            for (bool on : { false, true })
                for (bool truePeak : { false, true })
                {
                    SCOPED_TRACE (juce::String (c.rate) + " Hz, mode " + juce::String (mode) + (on ? " on" : " off")
                                  + (truePeak ? ", true peak" : ""));
                    xelo::Maximizer m;
                    m.prepare (c.rate);
                    apply (m, { ceilingDb, 100.0f, mode, truePeak });
                    EXPECT_EQ (m.lookAhead, c.lookAhead);
                    EXPECT_EQ (m.getLatency(), c.delay);

                    // An impulse under the ceiling: delayed by exactly the latency and otherwise untouched.
                    std::vector<float> left (2000, 0.0f), right (2000, 0.0f);
                    left[10] = 0.5f;
                    right[10] = -0.25f;
                    run (m, left, right, on, 97);
                    for (size_t i = 0; i < left.size(); ++i)
                    {
                        const bool at = i == (size_t) (10 + c.delay);
                        ASSERT_EQ (left[i], at ? 0.5f : 0.0f) << i;
                        ASSERT_EQ (right[i], at ? -0.25f : 0.0f) << i;
                    }
                    EXPECT_EQ (m.gainReductionDb.peek(), 0.0f);
                }
}

TEST (Maximizer, WindowLengthsPerMode)
{
    struct Case
    {
        double rate;
        int mode;
        int window;
    };
    const Case cases[] {
        { 44100.0, 0, 88 }, { 44100.0, 1, 88 },  { 44100.0, 2, 88 }, { 44100.0, 3, 265 },
        { 44100.0, 4, 176 }, { 44100.0, 5, 31 }, { 16000.0, 5, 11 }, { 4000.0, 5, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, mode " + juce::String (c.mode));
        xelo::Maximizer m;
        m.prepare (c.rate);
        apply (m, { ceilingDb, 100.0f, c.mode });
        for (const auto& path : m.paths)
        {
            EXPECT_EQ (path.window, c.window);
            EXPECT_EQ (path.gainDelay, m.lookAhead - c.window);
        }
    }
}

TEST (Maximizer, SingleOverSampleComesOutExactlyAtTheCeiling)
{
    // Clean at 44.1 kHz: window 88, delay 270. A quiet carrier shows the gain around the peak.
    xelo::Maximizer m;
    m.prepare (44100.0);
    apply (m, {});
    const float c = m.ceiling;
    const int d = m.getLatency();
    const int w = m.paths[0].window;
    constexpr float carrier = 0.01f;
    constexpr int at = 1000;

    std::vector<float> left (30000, carrier), right (30000, carrier);
    left[at] = 2.0f * c;
    run (m, left, right, true);

    EXPECT_EQ (left[(size_t) (at + d)], c);
    EXPECT_LE (maxAbs (left), c);
    // The gain starts to fall W - 1 samples ahead of the peak, on both channels (full link).
    EXPECT_EQ (left[(size_t) (at + d - w)], carrier);
    EXPECT_LT (left[(size_t) (at + d - w + 1)], carrier);
    EXPECT_EQ (right[(size_t) (at + d - w)], carrier);
    EXPECT_LT (right[(size_t) (at + d - w + 1)], carrier);
    // Then it recovers along the release.
    for (int i = at + d + 1; i < at + d + 600; ++i)
        ASSERT_GE (left[(size_t) i + 1], left[(size_t) i]) << i;
    EXPECT_GT (left[(size_t) (at + d + 5 * 4410)], 0.99f * carrier);
    EXPECT_NEAR (m.gainReductionDb.take(), 6.0206f, 1e-3f);
}

TEST (Maximizer, StereoLink)
{
    // A peak on the left only; the right carries a quiet tone that shows its gain.
    struct Case
    {
        float linkPercent;
        float rightGain; // relative to the left channel's target of 0.5
    };
    for (const Case& c : { Case { 100.0f, 0.5f }, Case { 0.0f, 1.0f }, Case { 50.0f, std::sqrt (0.5f) } })
    {
        SCOPED_TRACE (c.linkPercent);
        xelo::Maximizer m;
        m.prepare (44100.0);
        apply (m, { ceilingDb, 100.0f, 0, false, c.linkPercent });
        const float ceiling = m.ceiling;
        constexpr float carrier = 0.01f;
        constexpr int at = 1000;
        std::vector<float> left (2000, 0.0f), right (2000, carrier);
        left[at] = 2.0f * ceiling;
        run (m, left, right, true);
        const size_t out = (size_t) (at + m.getLatency());
        EXPECT_FLOAT_EQ (left[out], ceiling);
        EXPECT_NEAR (right[out], carrier * c.rightGain, 1e-7f);
    }
}

TEST (Maximizer, SaturatingModesApproachTheirTopAndAreLimitedToTheCeiling)
{
    struct Case
    {
        int mode;
        float top;
        float knee;
    };
    for (const Case& c : { Case { 1, 1.41f, 0.6f }, Case { 2, 1.12f, 0.6f }, Case { 5, 1.06f, 0.8f } })
    {
        SCOPED_TRACE (c.mode);
        xelo::Maximizer m;
        m.prepare (44100.0);
        apply (m, { ceilingDb, 100.0f, c.mode });
        const float ceiling = m.ceiling;
        const float top = c.top * ceiling, knee = c.knee * top;
        const float saturated = knee + (top - knee) * std::tanh ((2.0f * ceiling - knee) / (top - knee));

        std::vector<float> left (20000, 2.0f * ceiling), right (20000, -2.0f * ceiling);
        run (m, left, right, true);
        EXPECT_GT (saturated, 0.95f * top);
        EXPECT_LT (saturated, top);
        EXPECT_NEAR (left.back(), ceiling, 1e-5f);
        EXPECT_NEAR (right.back(), -ceiling, 1e-5f);
        EXPECT_LE (maxAbs (left), ceiling);
        EXPECT_NEAR (m.gainReductionDb.peek(), 20.0f * std::log10 (saturated / ceiling), 1e-3f);
    }
}

TEST (Maximizer, TruePeakOptionCatchesPeaksBetweenSamples)
{
    // Samples at 0.707 of a waveform that peaks 1.5 dB over the ceiling.
    const float c = ceilingGain();
    const float amplitude = c * std::pow (10.0f, 1.5f / 20.0f);
    constexpr int length = 8000;
    const auto input = quarterRateSine (amplitude, length);
    ASSERT_LT (maxAbs (input), c);

    // The peak lies half way between two samples; with P phases the nearest one misses it by
    // 1/(2P) of a sample, a quarter of a period here, so what is left over shrinks with P.
    struct Case
    {
        int quality;
        int phases;
        float overshoot;
    };
    for (const Case& q : { Case { -1, 4, 1.025f }, Case { 0, 4, 1.025f }, Case { 1, 8, 1.008f }, Case { 2, 16, 1.004f } })
        for (bool truePeak : { false, true })
        {
            SCOPED_TRACE (juce::String ("quality ") + juce::String (q.quality) + (truePeak ? " true peak" : ""));
            xelo::Maximizer m;
            m.prepare (44100.0);
            apply (m, { ceilingDb, 100.0f, 0, truePeak, 100.0f, q.quality });
            EXPECT_EQ (m.detector.phases, q.phases);
            auto left = input, right = input;
            run (m, left, right, true);
            if (! truePeak)
            {
                EXPECT_EQ (m.gainReductionDb.peek(), 0.0f);
                EXPECT_EQ (left[4000], input[(size_t) (4000 - m.getLatency())]);
                continue;
            }
            EXPECT_GT (m.gainReductionDb.peek(), 1.0f);
            const std::vector<float> settled (left.begin() + 4000, left.end());
            EXPECT_LT (interpolatedPeak (settled, 0), c * q.overshoot);
        }
}

TEST (Maximizer, SwitchedOffItNeitherSaturatesNorLimitsAndTheGainReturnsToUnity)
{
    xelo::Maximizer m;
    m.prepare (44100.0);
    apply (m, { ceilingDb, 200.0f, 1 });
    const float c = m.ceiling;
    const int d = m.getLatency();

    std::vector<float> left (5000, 2.0f * c), right (5000, 2.0f * c);
    run (m, left, right, true);

    // Off: the same loud signal, delayed by D, comes back to full level along the release,
    // and all the way to unity, not a rounding step short of it.
    std::vector<float> offLeft (5 * 44100, 2.0f * c), offRight (5 * 44100, 2.0f * c);
    run (m, offLeft, offRight, false);
    EXPECT_LT (offLeft[(size_t) d + 10], 1.5f * c);
    for (size_t i = (size_t) d; i + 1 < offLeft.size(); ++i)
        ASSERT_GE (offLeft[i + 1], offLeft[i]) << i;
    EXPECT_EQ (offLeft.back(), 2.0f * c); // no saturation, no final limit
    EXPECT_EQ (offRight.back(), 2.0f * c);

    m.gainReductionDb.take();
    std::vector<float> lastLeft (512, 2.0f * c), lastRight (512, 2.0f * c);
    run (m, lastLeft, lastRight, false);
    EXPECT_EQ (m.gainReductionDb.peek(), 0.0f);
}

TEST (Maximizer, ModeAndTruePeakChangesWhileLimitingKeepTheGainSteady)
{
    // A sustained 2 kHz tone 6 dB over the ceiling; every window spans whole periods, so
    // the gain in use is constant and neither a mode change nor switching true peak (and with it
    // the true-peak stage) must move it.
    xelo::Maximizer m;
    m.prepare (44100.0);
    const float c = ceilingGain();
    constexpr int segment = 8000;
    struct Segment
    {
        int mode; // the modes that leave the waveform as it is
        bool truePeak;
    };
    const Segment segments[] { { 0, true }, { 3, true }, { 4, false }, { 0, false }, { 4, true }, { 3, false }, { 0, true } };
    const int d = m.getLatency();

    std::vector<float> input, output;
    for (int s = 0; s < (int) std::size (segments); ++s)
    {
        apply (m, { ceilingDb, 100.0f, segments[s].mode, segments[s].truePeak });
        std::vector<float> left (segment), right (segment);
        for (int i = 0; i < segment; ++i)
        {
            const int t = s * segment + i;
            left[(size_t) i] = right[(size_t) i] = 2.0f * c * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * t / 44100.0);
        }
        input.insert (input.end(), left.begin(), left.end());
        run (m, left, right, true, 128);
        output.insert (output.end(), left.begin(), left.end());
    }

    float previous = -1.0f, largestStep = 0.0f;
    for (size_t t = (size_t) segment; t < output.size(); ++t)
    {
        const float x = input[t - (size_t) d];
        if (std::abs (x) < 0.3f * c)
            continue;
        const float gain = output[t] / x;
        if (previous >= 0.0f)
            largestStep = std::max (largestStep, std::abs (gain - previous));
        previous = gain;
    }
    EXPECT_LT (largestStep, 1e-3f);
    EXPECT_LE (maxAbs (output), c);
}

TEST (Maximizer, TruePeakStageFollowsTheLinkAndReturnsToAnExactDelay)
{
    // Left: a tone at 0.45 of the rate whose samples stay under the ceiling but whose waveform
    // peaks 2 dB over it between them; right: a quiet tone. Then both switched off for a while.
    constexpr double rate = 48000.0;
    constexpr int held = 24000, released = 24000;
    const float c = ceilingGain();
    const int d = xelo::TruePeakGuard::latency;
    std::vector<float> left (held + released), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::clamp (1.26f * c * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 0.45 * (double) i + 0.3), -c, c);
        right[i] = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / rate);
    }

    struct Case
    {
        float link;
        bool rightHeld;
    };
    for (const Case& k : { Case { 0.0f, false }, Case { 1.0f, true } })
    {
        SCOPED_TRACE (k.link);
        xelo::TruePeakGuard guard;
        guard.prepare (rate);
        auto outLeft = left, outRight = right;
        for (int start = 0; start < (int) left.size(); start += 500)
        {
            const bool holding = start < held;
            guard.process (outLeft.data() + start, outRight.data() + start, 500, holding, holding, c, 0.99f, k.link);
        }

        const std::vector<float> settled (outLeft.begin() + 4000, outLeft.begin() + 8000);
        EXPECT_LT (interpolatedPeak (settled, 0), c * 1.01f);
        float lowestRightGain = 1.0f;
        for (int i = 4000; i < held; ++i)
            if (std::abs (right[(size_t) (i - d)]) > 0.05f)
                lowestRightGain = std::min (lowestRightGain, outRight[(size_t) i] / right[(size_t) (i - d)]);
        if (k.rightHeld)
            EXPECT_LT (lowestRightGain, 0.9f);
        else
            EXPECT_EQ (lowestRightGain, 1.0f);

        // Released, the gain comes all the way back to unity: the delayed input, bit for bit.
        for (size_t i = held + 10000; i < left.size(); ++i)
        {
            ASSERT_EQ (outLeft[i], left[i - (size_t) d]) << i;
            ASSERT_EQ (outRight[i], right[i - (size_t) d]) << i;
        }
    }
}

TEST (Maximizer, PortableKernelsComputeExactlyWhatTheWideOnesDo)
{
    // Machines without AVX2 run the portable kernels: the same output, bit for bit, through every
    // mode, link and quality, limiting hard with true peak on.
    if (! xelo::simd::wideKernels())
        GTEST_SKIP() << "no AVX2 on this machine";
    juce::Random random (44);
    xelo::Maximizer wide, narrow;
    wide.prepare (48000.0);
    narrow.prepare (48000.0);
    for (int b = 0; b < 200; ++b)
    {
        if (b % 10 == 0)
        {
            const Settings s { -6.0f * random.nextFloat(), 20.0f + 300.0f * random.nextFloat(), random.nextInt (6), true,
                               (float) (random.nextInt (3) * 50), random.nextInt (3) };
            apply (wide, s);
            apply (narrow, s);
        }
        const int n = 1 + random.nextInt (600);
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = 4.0f * random.nextFloat() - 2.0f;
            right[(size_t) i] = 4.0f * random.nextFloat() - 2.0f;
        }
        auto narrowLeft = left, narrowRight = right;
        wide.process (left.data(), right.data(), n, true);
        xelo::simd::forcePortableKernels (true);
        narrow.process (narrowLeft.data(), narrowRight.data(), n, true);
        xelo::simd::forcePortableKernels (false);
        ASSERT_EQ (left, narrowLeft) << "block " << b;
        ASSERT_EQ (right, narrowRight) << "block " << b;
    }
}

TEST (Maximizer, NeverExceedsTheCeilingOnRandomMaterialAcrossTheClockRebase)
{
    // Loud random material, random settings per block. A twin whose clocks were moved close
    // to the rebase must give the very same output, and neither may pass the ceiling.
    juce::Random random (20261221);
    xelo::Maximizer m, twin;
    m.prepare (48000.0);
    twin.prepare (48000.0);

    bool shifted = false;
    bool rebased = false;
    constexpr int totalBlocks = 2500;
    for (int b = 0; b < totalBlocks; ++b)
    {
        if (b % 7 == 0)
        {
            Settings s;
            s.ceilingDb = -6.0f + 6.0f * random.nextFloat();
            s.releaseMs = 1.0f + 999.0f * random.nextFloat() * random.nextFloat();
            s.mode = random.nextInt (6);
            s.truePeak = random.nextBool();
            s.linkPercent = 100.0f * random.nextFloat();
            s.quality = random.nextInt (3);
            apply (m, s);
            apply (twin, s);
        }
        if (b == 400)
        {
            // The queue's expiry only looks at differences between stamps and clock.
            for (auto& path : twin.paths)
            {
                const int offset = xelo::Maximizer::rebaseThreshold - 3000 - path.clock;
                path.clock += offset;
                for (int slot = path.head; slot != path.tail; slot = (slot + 1) % path.capacity)
                    path.queueStamps[(size_t) slot] += offset;
            }
            shifted = true;
        }

        const int n = 1 + random.nextInt (600);
        const bool on = random.nextInt (10) != 0;
        const float level = std::pow (10.0f, (-20.0f + 44.0f * random.nextFloat()) / 20.0f);
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const float burst = random.nextInt (50) == 0 ? 4.0f : 1.0f;
            left[(size_t) i] = level * burst * (2.0f * random.nextFloat() - 1.0f);
            right[(size_t) i] = random.nextBool() ? left[(size_t) i] : level * (2.0f * random.nextFloat() - 1.0f);
        }
        auto twinLeft = left, twinRight = right;

        m.process (left.data(), right.data(), n, on);
        twin.process (twinLeft.data(), twinRight.data(), n, on);

        if (on)
        {
            ASSERT_LE (maxAbs (left), m.ceiling) << "block " << b;
            ASSERT_LE (maxAbs (right), m.ceiling) << "block " << b;
        }
        ASSERT_EQ (left, twinLeft) << "block " << b;
        ASSERT_EQ (right, twinRight) << "block " << b;
        if (shifted && twin.paths[0].clock < 1000000)
            rebased = true;
    }
    EXPECT_TRUE (rebased);
}

TEST (Maximizer, ProcessBeforePrepareStillHoldsTheCeiling)
{
    xelo::Maximizer m;
    std::vector<float> left { 0.5f, 2.0f, -3.0f }, right { -2.0f, 0.1f, 0.0f };
    m.process (left.data(), right.data(), 3, false);
    EXPECT_EQ (left, (std::vector<float> { 0.5f, 2.0f, -3.0f }));

    m.process (left.data(), right.data(), 3, true);
    const float c = m.ceiling;
    EXPECT_EQ (left, (std::vector<float> { 0.5f, c, -c }));
    EXPECT_EQ (right, (std::vector<float> { -c, 0.1f, 0.0f }));
}

TEST (Maximizer, SamplesThatAreNotNumbersNeverPassTheLimit)
{
    // An infinite sample asks for a gain of 0, and infinity times 0 is not a number.
    for (bool truePeak : { false, true })
    {
        xelo::Maximizer m;
        m.prepare (44100.0);
        apply (m, { ceilingDb, 5.0f, 0, truePeak });
        std::vector<float> left (3000, 0.5f), right (3000, -0.5f);
        left[100] = std::numeric_limits<float>::infinity();
        right[700] = std::numeric_limits<float>::quiet_NaN();
        run (m, left, right, true);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_LE (std::abs (left[i]), m.ceiling) << i;
            ASSERT_LE (std::abs (right[i]), m.ceiling) << i;
        }
        EXPECT_NEAR (left.back(), 0.5f, 1e-3f); // and the gain comes back afterwards
    }
}

TEST (Maximizer, ReleaseTimesPerMode)
{
    // Smooth doubles the release (at least 150 ms) with a 12x slow stage; Aggressive uses 0.4x.
    struct Case
    {
        int mode;
        float releaseMs;
        double fastMs;
        double slowMs;
    };
    const Case cases[] { { 0, 100.0f, 100.0, 600.0 }, { 3, 50.0f, 50.0, 300.0 }, { 4, 50.0f, 150.0, 1800.0 },
                         { 4, 200.0f, 400.0, 4800.0 }, { 5, 100.0f, 40.0, 240.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        xelo::Maximizer m;
        m.prepare (48000.0);
        apply (m, { ceilingDb, c.releaseMs, c.mode });
        EXPECT_FLOAT_EQ (m.releaseCoeff, (float) std::exp (-1.0 / (48.0 * c.fastMs)));
        EXPECT_FLOAT_EQ (m.slowReleaseCoeff, (float) std::exp (-1.0 / (48.0 * c.slowMs)));
        EXPECT_FLOAT_EQ (m.holdCoeff, (float) std::exp (-1.0 / (48000.0 * 0.03)));
    }
}

TEST (Maximizer, InTheProcessorItEndsTheRoadUnderTheCeiling)
{
    // Driven 12 dB into a -1.5 dB ceiling in Loud mode with true peak at 8x.
    xelo::XeloMasterProcessor processor;
    xelo::test::switchAllModulesOff (processor);
    using xelo::test::setParameter;
    setParameter (processor, xelo::id::maxOn, 1.0f);
    setParameter (processor, xelo::id::maxThreshold, -12.0f);
    setParameter (processor, xelo::id::maxCeiling, -1.5f);
    setParameter (processor, xelo::id::maxMode, 2.0f);
    setParameter (processor, xelo::id::maxQuality, 1.0f);
    setParameter (processor, xelo::id::maxLink, 40.0f);
    setParameter (processor, xelo::id::maxRelease, 50.0f);
    processor.prepareToPlay (44100.0, 480);

    const auto& m = processor.maximizer;
    EXPECT_EQ (m.getLatency(), 385);
    EXPECT_FLOAT_EQ (m.ceiling, std::pow (10.0f, processor.parameters.getRawParameterValue (xelo::id::maxCeiling)->load() / 20.0f));
    EXPECT_EQ (m.mode, 2);
    EXPECT_EQ (m.detector.phases, 8);
    EXPECT_TRUE (m.truePeak);
    EXPECT_NEAR (m.link, 0.4f, 1e-6f);

    juce::Random random (7);
    float peak = 0.0f;
    xelo::test::run (
        processor, 44100, 480, [&] (int, int) { return 0.8f * (random.nextFloat() - 0.5f); },
        [&] (int, float l, float r) { peak = std::max ({ peak, std::abs (l), std::abs (r) }); });
    EXPECT_LE (peak, m.ceiling);
    EXPECT_GT (peak, 0.5f * m.ceiling); // white noise peaks well between its samples
    EXPECT_GT (processor.maximizer.gainReductionDb.take(), 3.0f);

    // Switched off it still runs, so the road keeps its delay, and lets the level through.
    setParameter (processor, xelo::id::maxOn, 0.0f);
    peak = 0.0f;
    xelo::test::run (
        processor, 44100, 480, [&] (int, int) { return 1.5f * (random.nextFloat() - 0.5f); },
        [&] (int, float l, float r) { peak = std::max ({ peak, std::abs (l), std::abs (r) }); });
    EXPECT_GT (peak, 0.7f);
}

TEST (Maximizer, WithTruePeakOffTheOutputIsTheFrozenGainStageDelayedByTheTruePeakStage)
{
    // Loud random material in blocks of random length, every setting but true peak drawn anew
    // every few blocks, at three rates: sample for sample what the gain stage computed before the
    // true-peak stage existed, later by exactly that stage's delay. What is on its way when the
    // limiter is switched on or the ceiling lowered is limited to the new ceiling as it leaves.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        juce::Random random (2112);
        xelo::Maximizer m;
        xelo::test::FrozenGainStage frozen;
        m.prepare (rate);
        frozen.prepare (rate);
        ASSERT_EQ (m.getLatency(), frozen.delay + xelo::TruePeakGuard::latency);

        std::array<std::vector<float>, 2> onTheirWay;
        onTheirWay.fill (std::vector<float> ((size_t) xelo::TruePeakGuard::latency, 0.0f));
        bool on = true;
        for (int b = 0; b < 600; ++b)
        {
            if (b % 9 == 0)
            {
                const float ceilingDb = -6.0f + 6.0f * random.nextFloat();
                const float releaseMs = 1.0f + 999.0f * random.nextFloat() * random.nextFloat();
                const int mode = random.nextInt (6);
                const float linkPercent = (float) (random.nextInt (3) * 50);
                m.setParameters (ceilingDb, releaseMs, mode, false, linkPercent, random.nextInt (3));
                frozen.setParameters (ceilingDb, releaseMs, mode, linkPercent);
                on = random.nextInt (8) != 0;
            }
            const int n = 1 + random.nextInt (700);
            const float level = std::pow (10.0f, (-12.0f + 30.0f * random.nextFloat()) / 20.0f);
            std::array<std::vector<float>, 2> signal { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
            for (int i = 0; i < n; ++i)
            {
                signal[0][(size_t) i] = level * (2.0f * random.nextFloat() - 1.0f);
                signal[1][(size_t) i] = random.nextInt (4) == 0 ? signal[0][(size_t) i]
                                                                 : level * (2.0f * random.nextFloat() - 1.0f);
            }
            auto reference = signal;
            m.process (signal[0].data(), signal[1].data(), n, on);
            frozen.process (reference[0].data(), reference[1].data(), n, on);

            for (int ch = 0; ch < 2; ++ch)
            {
                auto& queue = onTheirWay[ch];
                queue.insert (queue.end(), reference[(size_t) ch].begin(), reference[(size_t) ch].end());
                for (int i = 0; i < n; ++i)
                {
                    float expected = queue[(size_t) i];
                    if (on)
                        expected = std::clamp (expected, -m.ceiling, m.ceiling);
                    ASSERT_EQ (signal[(size_t) ch][(size_t) i], expected) << "block " << b << ", sample " << i;
                }
                queue.erase (queue.begin(), queue.begin() + n);
            }
        }
    }
}
