/*
 * Checks the low-end module by what it does to impulses and sines, which it processes in place in
 * two paths. An impulse response gives the magnitude at single frequencies, while sines and a kick
 * show the shaping that depends on level and time. The tests prepare the module for a rate first,
 * then set the split frequency, the sub level and the amounts, and only then process. Filters and
 * detectors keep their state between calls, so a test that compares two runs prepares again in
 * between. The activity meter tells how much gain the shaping applied.
 */
#include "processor/modules/LowEnd.h"

#include "DynamicsSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

using namespace xelo::test;

namespace
{
constexpr double rate = 48000.0;

struct LowEndFixture : ::testing::Test
{
    xelo::LowEnd lowEnd;

    void SetUp() override
    {
        lowEnd.prepare (rate);
        lowEnd.setFrequency (120.0f);
        lowEnd.setSubLevel (0.0f);
    }

    // Writes the amounts straight into the module. Tests that skip this call count on a new module
    // having nothing to shape.
    void setAmounts (float punch, float sustain, float harmonics)
    {
        lowEnd.punch = punch;
        lowEnd.sustain = sustain;
        lowEnd.harmonics = harmonics;
    }
};

// Spread over both sides of the 120 Hz split and the split itself, where an error in summing the
// two bands would show most.
const double probeFrequencies[] = { 20.0, 60.0, 120.0, 300.0, 1000.0, 5000.0, 15000.0 };
}

TEST_F (LowEndFixture, ZeroSettingsPassAnAllPassWithFlatMagnitude)
{
    // 16384 samples are 0.34 s at 48 kHz, time for the filters to ring out before the response
    // ends.
    auto first = impulse (1 << 14), second = impulse (1 << 14);
    processInBlocks (lowEnd, first, second);

    EXPECT_NE (first[0], 1.0f) << "the band split is an all-pass, not a wire";
    for (double f : probeFrequencies)
    {
        EXPECT_NEAR (magnitudeDbAt (first, f, rate), 0.0, 0.01) << f << " Hz";
        EXPECT_NEAR (magnitudeDbAt (second, f, rate), 0.0, 0.01) << f << " Hz";
    }
    EXPECT_EQ (lowEnd.activityDb.peek(), 0.0f);
}

TEST (LowEnd, SubShelfRaisesOrLowersOnlyTheLowestOctaves)
{
    struct Case
    {
        double rate;
        float subDb;
    };
    // Prepared first at another rate, so that a shelf left from the old rate shows.
    const Case cases[] = { { 48000.0, 6.0f }, { 96000.0, -6.0f }, { 44100.0, -1.0f }, { 48000.0, 3.0f } };
    for (const auto& c : cases)
    {
        xelo::LowEnd lowEnd;
        lowEnd.prepare (22050.0);
        lowEnd.setFrequency (120.0f);
        lowEnd.setSubLevel (c.subDb);
        lowEnd.prepare (c.rate);
        lowEnd.setFrequency (120.0f);
        lowEnd.setSubLevel (c.subDb);

        xelo::BiquadCoeffs shelf;
        // The expected curve comes from the same kind of shelf designed at the final rate alone.
        shelf.make (xelo::EqType::lowShelf, c.rate, 50.0, 0.71, c.subDb);

        auto first = impulse (1 << 15), second = impulse (1 << 15);
        processInBlocks (lowEnd, first, second);
        // Both frequencies lie two octaves or more below the 120 Hz split, where the low band
        // carries the signal almost alone.
        for (double f : { 20.0, 30.0 })
            EXPECT_NEAR (magnitudeDbAt (first, f, c.rate), shelf.magnitudeDb (f, c.rate), 0.05)
                << c.rate << " Hz rate, sub " << c.subDb << " dB, at " << f << " Hz";
        // Guards the comparison above, which a flat module and a flat reference would also pass: a
        // 6 dB setting must move 20 Hz by more than 3 dB.
        EXPECT_GT (std::abs (magnitudeDbAt (first, 20.0, c.rate)), 0.5 * std::abs (c.subDb));
        EXPECT_NEAR (magnitudeDbAt (first, 2000.0, c.rate), 0.0, 0.02);
        EXPECT_NEAR (magnitudeDbAt (second, 20.0, c.rate), magnitudeDbAt (first, 20.0, c.rate), 1.0e-6);
    }
}

TEST_F (LowEndFixture, PunchRaisesAKickAfterSilenceByAtMostNineDecibels)
{
    const int silence = (int) (0.5 * rate), length = (int) (0.5 * rate);
    const auto kickSignal = kick (rate, silence, length, 0.5f);

    // Reference: the same module with nothing to shape.
    auto refFirst = kickSignal, refSecond = kickSignal;
    processInBlocks (lowEnd, refFirst, refSecond);

    // Prepared again so that the second run does not start with what the reference run left in the
    // filters and detectors.
    lowEnd.prepare (rate);
    lowEnd.setFrequency (120.0f);
    lowEnd.setSubLevel (0.0f);
    setAmounts (1.0f, 0.0f, 0.0f);
    auto first = kickSignal, second = kickSignal;
    processInBlocks (lowEnd, first, second);

    // Only the first 10 ms, 480 samples, are compared, since punch acts on the attack.
    const int attackEnd = silence + (int) (0.01 * rate);
    const double raiseDb = toDb (peak (first, silence, attackEnd) / peak (refFirst, silence, attackEnd));
    EXPECT_GT (raiseDb, 4.0);
    EXPECT_LE (raiseDb, 9.0 + 1.0e-3);
    const float activity = lowEnd.activityDb.take();
    // The largest gain need not fall on the loudest sample, so the activity has a higher lower
    // bound than the raise of the peak.
    EXPECT_GT (activity, 6.0f);
    EXPECT_LE (activity, 9.0f);
    // Equal inputs must stay equal to the last bit, so both paths get the same gain.
    EXPECT_EQ (first, second);
}

TEST_F (LowEndFixture, SteadySineIsLeftUnshapedOnceSettled)
{
    setAmounts (1.0f, 1.0f, 0.0f);
    const int settle = (int) (3.0 * rate), measure = (int) (0.5 * rate);
    auto first = sine (100.0, rate, settle + measure, 0.5f), second = first;
    processInBlocks (lowEnd, first, second);

    // The onset of the sine is a real attack and raised the activity, so the meter is cleared
    // before the settled part is measured.
    lowEnd.activityDb.reset();
    // Starts at sample 168000, where the first buffer ended. A jump in phase here could pass for a
    // new attack.
    auto tail = sine (100.0, rate, measure, 0.5f, settle + measure);
    auto tail2 = tail;
    processInBlocks (lowEnd, tail, tail2);
    EXPECT_LT (lowEnd.activityDb.peek(), 0.5f);
    EXPECT_NEAR (toDb (peak (tail, 0, measure) / 0.5), 0.0, 0.5);
}

TEST_F (LowEndFixture, SideModeLeavesAMonoInputUnchangedInMagnitude)
{
    // Mid and side of a mono input: all in the first path, nothing in the second.
    setAmounts (1.0f, 0.0f, 1.0f);
    lowEnd.setSubLevel (6.0f);
    // Mono input leaves the second path silent, so the full punch, harmonics and sub level set
    // above have nothing to work on and must not leak into the first.
    lowEnd.processFirst = false;
    lowEnd.processSecond = true;

    auto first = impulse (1 << 14);
    std::vector<float> second (first.size(), 0.0f);
    processInBlocks (lowEnd, first, second);

    for (double f : probeFrequencies)
        EXPECT_NEAR (magnitudeDbAt (first, f, rate), 0.0, 0.01) << f << " Hz";
    // Exactly zero is required, and ASSERT stops at the first bad sample instead of reporting
    // thousands.
    for (float s : second)
        ASSERT_EQ (s, 0.0f);
    EXPECT_EQ (lowEnd.activityDb.peek(), 0.0f) << "the detector listens to the silent side alone";
}

TEST_F (LowEndFixture, HarmonicsAddTheOctaveOnlyWhereTheModuleMayChange)
{
    // Mid mode: the first path may change, the second may not.
    setAmounts (0.0f, 0.0f, 1.0f);
    lowEnd.processSecond = false;
    // Whole cycles keep the strong 60 Hz tone from leaking into the reading at 120 Hz. The first
    // 1.5 s are left out as settling time.
    const int n = (int) (2.0 * rate), measure = 24000; // 0.5 s, a whole number of cycles of 60 and 120 Hz
    auto first = sine (60.0, rate, n, 0.5f), second = first;
    processInBlocks (lowEnd, first, second);

    const std::vector<float> firstTail (first.end() - measure, first.end()), secondTail (second.end() - measure, second.end());
    const double fundamental = magnitudeDbAt (firstTail, 60.0, rate);
    // The added octave must exceed 3 % of the fundamental in the first path and stay below 0.01 %
    // in the second.
    EXPECT_GT (magnitudeDbAt (firstTail, 120.0, rate), fundamental - 30.0);
    EXPECT_LT (magnitudeDbAt (secondTail, 120.0, rate), fundamental - 80.0);
}

TEST_F (LowEndFixture, RecoversFromABlockOfNonFiniteSamples)
{
    setAmounts (0.5f, 0.5f, 0.5f);
    // A single NaN kept in a recursive filter would make every later output NaN.
    std::vector<float> bad (512, std::numeric_limits<float>::quiet_NaN()), bad2 = bad;
    lowEnd.process (bad.data(), bad2.data(), 512);

    auto first = sine (80.0, rate, 4096, 0.5f), second = first;
    processInBlocks (lowEnd, first, second);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE (std::isfinite (first[i]) && std::isfinite (second[i])) << i;
    // Finite output could still be silence, so the second half must also come close to the 0.5 of
    // the input.
    EXPECT_GT (peak (first, 2048, 4096), 0.3f);
}

// A new split frequency glides there whatever the block sizes: the first block still far off,
// within 0.1 % by 0.2 s and exactly there, every filter that follows it too, by 0.25 s.
TEST_F (LowEndFixture, SplitArrivesInBoundedTime)
{
    setAmounts (0.0f, 0.0f, 0.5f);
    for (const auto& [from, to, block] : { std::tuple { 60.0f, 250.0f, 100 }, std::tuple { 250.0f, 60.0f, 37 } })
    {
        lowEnd.prepare (rate);
        lowEnd.setFrequency (from);
        // The target changes before any block has run, so the whole glide falls inside the timed
        // loop.
        lowEnd.setFrequency (to);

        std::vector<float> first ((size_t) block), second ((size_t) block);
        // -1 means not reached. The loop gives up after one second, and the checks for more than 0
        // then fail.
        double close = -1.0, there = -1.0;
        for (int b = 0; there < 0.0 && b * block < (int) rate; ++b)
        {
            lowEnd.process (first.data(), second.data(), block);
            // Time at the end of the block: the first one ends at 2.1 ms with 100 samples and at
            // 0.8 ms with 37.
            const double seconds = (b + 1) * block / rate;
            const bool near = std::abs (lowEnd.designedFrequency / to - 1.0f) < 1.0e-3f;
            if (b == 0)
            {
                EXPECT_FALSE (near) << to;
            }
            if (near && close < 0.0)
                close = seconds;
            if (! lowEnd.frequencyGlide.moving)
                there = seconds;
        }
        EXPECT_GT (close, 0.0) << to;
        EXPECT_LE (close, 0.2) << to;
        EXPECT_GT (there, 0.0) << to;
        EXPECT_LE (there, 0.25) << to;
        // Exact equality: the glide has to land on its target, not just approach it.
        EXPECT_EQ (lowEnd.designedFrequency, to);

        xelo::BiquadCoeffs highPass, harmonicsLowPass;
        highPass.makeButterworth (true, rate, to);
        harmonicsLowPass.makeButterworth (false, rate, 2.5 * to);
        // Compared without tolerance, so a section still designed for a frequency on the way there
        // would fail. The harmonics low-pass sits at 2.5 times the split, 625 Hz for 250 Hz.
        EXPECT_EQ (lowEnd.sections[xelo::LowEnd::highPass2].coeffs.a1, highPass.a1);
        EXPECT_EQ (lowEnd.sections[xelo::LowEnd::harmonicsLowPass].coeffs.a1, harmonicsLowPass.a1);
    }
}
