/*
 * Feeds synthetic kicks, hats, sines and impulses through the three-band transient shaper and
 * checks both the sound and the activity meters. Splitting and summing the bands shifts phase even
 * when nothing is shaped, so results are compared by magnitude, peak or energy, or with a
 * reference run through the same crossover, not sample by sample with the input. Tests that make
 * two runs call SetUp again in between, so that the second starts from a freshly prepared state.
 */
#include "processor/modules/Transients.h"

#include "DynamicsSignals.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <limits>

using namespace xelo::test;

namespace
{
constexpr double rate = 48000.0;

struct TransientsFixture : ::testing::Test
{
    xelo::Transients transients;

    void SetUp() override
    {
        transients.prepare (rate);
        // Band 0 lies below 150 Hz, band 1 between the two frequencies and band 2 above 4 kHz. The
        // band indices and test frequencies below rely on this split.
        transients.crossover.setFrequencies (150.0f, 4000.0f);
    }

    void setAll (float attack, float sustain)
    {
        for (int k = 0; k < 3; ++k)
        {
            transients.attackAmount[k] = attack;
            transients.sustainAmount[k] = sustain;
        }
    }
};

// Closed hi-hats: short bursts of differentiated (bright) noise every 125 ms.
std::vector<float> hats (int n)
{
    std::vector<float> v ((size_t) n, 0.0f);
    // A fixed seed gives the same hats on every run, so the energy limits cannot fail by chance.
    juce::Random random (7);
    const int period = (int) (0.125 * rate);
    float previous = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const double t = (i % period) / rate;
        const float noise = random.nextFloat() * 2.0f - 1.0f;
        // The difference of two noise values stays within -2 to 2, so the peak is at most 0.3. The
        // burst falls to 1/e in 20 ms and to about 8% after 50 ms.
        v[(size_t) i] = 0.15f * (float) std::exp (-t / 0.02) * (noise - previous);
        previous = noise;
    }
    return v;
}

// Sum of squares over from up to, but not including, to. It adds in double so that the small terms
// of a decaying tail are not lost.
double energy (const std::vector<float>& v, int from, int to)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
        e += (double) v[(size_t) i] * v[(size_t) i];
    return e;
}
}

TEST_F (TransientsFixture, ZeroAmountsPassAnAllPassWithFlatMagnitude)
{
    auto first = impulse (1 << 14), second = impulse (1 << 14);
    processInBlocks (transients, first, second);
    // Includes both crossover frequencies, where neighbouring bands overlap and a faulty sum would
    // show as a dip or a bump, and points inside each band.
    for (double f : { 30.0, 150.0, 600.0, 4000.0, 12000.0 })
        EXPECT_NEAR (magnitudeDbAt (first, f, rate), 0.0, 0.01) << f << " Hz";
    EXPECT_EQ (first, second);
    for (auto& a : transients.activityDb)
        EXPECT_EQ (a.peek(), 0.0f);
}

TEST_F (TransientsFixture, AttackRaisesAKickAfterSilenceByAtMostNineDecibels)
{
    const int silence = (int) (0.5 * rate);
    const auto kickSignal = kick (rate, silence, (int) (0.5 * rate), 0.5f);
    auto refFirst = kickSignal, refSecond = kickSignal;
    processInBlocks (transients, refFirst, refSecond);

    SetUp();
    transients.attackAmount[0] = 1.0f;
    auto first = kickSignal, second = kickSignal;
    processInBlocks (transients, first, second);

    // Only the first 10 ms of the kick, samples 24000 to 24479, are compared, since the attack
    // gain acts there.
    const int attackEnd = silence + (int) (0.01 * rate);
    const double raiseDb = toDb (peak (first, silence, attackEnd) / peak (refFirst, silence, attackEnd));
    EXPECT_GT (raiseDb, 4.0);
    // The small allowance is for rounding; 9 dB is a factor of about 2.8.
    EXPECT_LE (raiseDb, 9.0 + 1.0e-3);
    // The meter is for the low band alone, while the raise above is measured on the sum of all
    // bands, so the two have different lower limits.
    EXPECT_GT (transients.activityDb[0].peek(), 6.0f);
    EXPECT_LE (transients.activityDb[0].peek(), 9.0f);
}

TEST_F (TransientsFixture, NegativeHighSustainShortensHatsAndMetersANegativeGain)
{
    const int n = (int) (1.0 * rate);
    const auto hatSignal = hats (n);
    auto refFirst = hatSignal, refSecond = hatSignal;
    processInBlocks (transients, refFirst, refSecond);

    SetUp();
    transients.sustainAmount[2] = -1.0f;
    auto first = hatSignal, second = hatSignal;
    processInBlocks (transients, first, second);

    // The tail of the last hit, from 50 ms on, once the slow follower stands above the fast.
    const int period = (int) (0.125 * rate), lastHit = (n / period - 1) * period;
    // With 48000 samples and a period of 6000 the last hit starts at 42000, so the tail runs from
    // 44400 to the end of the signal.
    const int tailStart = lastHit + (int) (0.05 * rate);
    // Half the energy is a cut of 3 dB over the tail.
    EXPECT_LT (energy (first, tailStart, lastHit + period), 0.5 * energy (refFirst, tailStart, lastHit + period));
    EXPECT_LT (transients.activityDb[2].peek(), -3.0f);
    EXPECT_GE (transients.activityDb[2].peek(), -9.0f);
}

TEST_F (TransientsFixture, SteadySinesAreLeftUnshapedInTheirBand)
{
    struct Case
    {
        double frequency;
        int band;
    };
    // Full amounts in every band, so that any detector still reacting to a steady tone would show
    // clearly.
    setAll (1.0f, 1.0f);
    for (const auto [f, band] : { Case { 60.0, 0 }, Case { 1000.0, 1 }, Case { 9000.0, 2 } })
    {
        SetUp();
        // The start of a sine is itself an attack. Three seconds let the followers settle before
        // anything is measured.
        const int settle = (int) (3.0 * rate), measure = (int) (0.5 * rate);
        auto first = sine (f, rate, settle, 0.5f), second = first;
        processInBlocks (transients, first, second);
        // Discards what the meters gathered during that onset; without this the limit below would
        // judge the start of the tone. The shaper is not prepared again, so its followers stay
        // settled.
        for (auto& a : transients.activityDb)
            a.reset();

        auto tail = sine (f, rate, measure, 0.5f, settle), tail2 = tail;
        processInBlocks (transients, tail, tail2);
        EXPECT_LT (std::abs (transients.activityDb[band].peek()), 0.5f) << f << " Hz";
        EXPECT_NEAR (toDb (peak (tail, 0, measure) / 0.5), 0.0, 0.1) << f << " Hz";
    }
}

TEST_F (TransientsFixture, SideModeLeavesAMonoInputUnchangedInMagnitude)
{
    setAll (1.0f, -1.0f);
    // Only the second channel is shaped now. It is silent here, as the side of a mono signal is,
    // and the first must come through with the crossover's phase shift but no gain.
    transients.processFirst = false;
    auto first = impulse (1 << 14);
    std::vector<float> second (first.size(), 0.0f);
    processInBlocks (transients, first, second);
    for (double f : { 30.0, 150.0, 600.0, 4000.0, 12000.0 })
        EXPECT_NEAR (magnitudeDbAt (first, f, rate), 0.0, 0.01) << f << " Hz";
    for (float s : second)
        ASSERT_EQ (s, 0.0f);
}

TEST_F (TransientsFixture, RecoversFromABlockOfNonFiniteSamples)
{
    setAll (0.5f, 0.5f);
    std::vector<float> bad (512, std::numeric_limits<float>::infinity()), bad2 = bad;
    // The output of this block is not checked; it only puts infinities into the filters and
    // followers.
    transients.process (bad.data(), bad2.data(), 512);

    auto first = sine (1000.0, rate, 4096, 0.5f), second = first;
    processInBlocks (transients, first, second);
    // Checked from the first sample on, so no bad value may linger into the audio that follows.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE (std::isfinite (first[i]) && std::isfinite (second[i])) << i;
    // Silence is finite too, so this also asks for the 0.5 sine to be back at more than 0.3 in the
    // second half.
    EXPECT_GT (peak (first, 2048, 4096), 0.3f);
}

TEST_F (TransientsFixture, FastFollowersHoldAPeakForTheirBandsHoldTime)
{
    // 13 ms, 3 ms and 0.8 ms at 48 kHz, truncated to whole samples.
    const int holds[3] = { 624, 144, 38 };
    // The 0.8 ms hold is 38.4 samples, hence 38. Each band gets one full-scale sample and then
    // silence.
    for (int k = 0; k < 3; ++k)
    {
        auto& detector = transients.detectors[k];
        detector.reset();
        detector.run (1.0f, 0.0f, 0.0f, transients.gainSmoothing);
        const float peakLevel = detector.fastEnvelope;
        // The envelope must stay exactly equal for the whole hold and drop on the very next
        // sample, so a hold one sample too short or too long fails.
        for (int i = 0; i < holds[k]; ++i)
        {
            detector.run (0.0f, 0.0f, 0.0f, transients.gainSmoothing);
            ASSERT_EQ (detector.fastEnvelope, peakLevel) << "band " << k << ", sample " << i;
        }
        detector.run (0.0f, 0.0f, 0.0f, transients.gainSmoothing);
        EXPECT_LT (detector.fastEnvelope, peakLevel) << "band " << k;
    }
}
