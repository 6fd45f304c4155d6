/*
 * Checks the shared gain curve and the two compressors built around it, feeding them synthetic
 * signals and comparing output level, meter reading and envelope with values worked out from
 * threshold, ratio and time constants. Each compressor is prepared and configured by a helper,
 * then run in blocks; its state carries over between calls, which the release tests rely on. The
 * mid and side cases switch one path off and check what still reaches the output and the detector.
 */
#include "processor/dsp/GainComputer.h"
#include "processor/modules/MultibandDynamics.h"
#include "processor/modules/VintageComp.h"

#include "DynamicsSignals.h"

#include <gtest/gtest.h>

#include <limits>

using namespace xelo::test;

namespace
{
constexpr double rate = 48000.0;

// The zero knee gives a straight-line reduction, overshoot times 1 - 1 / ratio, so the expected
// values below can be worked out by hand.
void setUpDynamics (xelo::MultibandDynamics& dynamics, float thresholdDb, float ratio, float makeupDb = 0.0f)
{
    dynamics.prepare (rate);
    dynamics.crossover.setFrequencies (150.0f, 4000.0f);
    dynamics.kneeDb = 0.0f;
    dynamics.mix = 1.0f;
    for (int band = 0; band < 3; ++band)
        dynamics.setBand (band, thresholdDb, ratio, 1.0f, 500.0f, makeupDb);
}

// prepare comes first because set turns the attack time into a per-sample coefficient, which
// depends on the rate.
void setUpVintage (xelo::VintageComp& comp, const xelo::VintageComp::Settings& settings)
{
    comp.prepare (rate);
    comp.set (settings);
}

xelo::VintageComp::Settings vintageSettings (int model, float thresholdDb, float ratio)
{
    xelo::VintageComp::Settings s;
    s.model = model;
    s.thresholdDb = thresholdDb;
    s.ratio = ratio;
    return s;
}

// Peaks near 0.8 and -0.4, so a removed offset or a bent waveform shows up when samples are
// compared.
std::vector<float> loudWithOffset (int n)
{
    auto v = sine (440.0, rate, n, 0.6f);
    for (auto& x : v)
        x += 0.2f;
    return v;
}
}

TEST (GainComputer, SoftKneeMeetsTheStraightLineAtTheKneeEdges)
{
    struct Case
    {
        float overshootDb, kneeDb, reductionDb;
    };
    // Ratio 4: slope 0.75; knee 6 spans -3 to +3 dB around the threshold.
    const Case cases[] = { { -4.0f, 6.0f, 0.0f },   { -3.0f, 6.0f, 0.0f },    { -2.0f, 6.0f, 0.0625f },
                           { -1.0f, 6.0f, 0.25f },  { 0.0f, 6.0f, 0.5625f },  { 1.0f, 6.0f, 1.0f },
                           { 2.0f, 6.0f, 1.5625f }, { 3.0f, 6.0f, 2.25f },    { 4.0f, 6.0f, 3.0f },
                           { 5.0f, 6.0f, 3.75f },   { 6.0f, 6.0f, 4.5f },     { -1.0f, 0.0f, 0.0f },
                           { 0.0f, 0.0f, 0.0f },    { 3.0f, 0.0f, 2.25f },    { 6.0f, 0.0f, 4.5f } };
    // Inside the knee the expected values follow slope * (overshoot + knee / 2)^2 / (2 * knee): at
    // 0 dB over, 0.75 * 9 / 12 = 0.5625; at 3 dB over, 0.75 * 36 / 12 = 2.25, which equals the
    // line's 0.75 * 3. A knee of 0 would divide by zero there, hence its own cases.
    for (const auto& c : cases)
        EXPECT_NEAR (xelo::softKneeReductionDb (-20.0f + c.overshootDb, -20.0f, 4.0f, c.kneeDb), c.reductionDb, 1.0e-5f)
            << "overshoot " << c.overshootDb << ", knee " << c.kneeDb;
}

TEST (GainComputer, DetectorLevelIsFloored)
{
    EXPECT_EQ (xelo::detectorLevelDb (0.0f), -120.0f);
    EXPECT_EQ (xelo::detectorLevelDb (1.0e-9f), -120.0f);
    // NaN has to land on the floor as well, or it could spread into an envelope fed from this
    // level.
    EXPECT_EQ (xelo::detectorLevelDb (std::numeric_limits<float>::quiet_NaN()), -120.0f);
    EXPECT_NEAR (xelo::detectorLevelDb (0.5f), -6.0206f, 1.0e-4f);
    EXPECT_EQ (xelo::reductionToGain (100.0f), 0.0f);
    EXPECT_NEAR (xelo::reductionToGain (6.0206f), 0.5f, 1.0e-5f);
}

TEST (MultibandDynamics, MixZeroGivesTheCrossoverAllPassWhileStillMetering)
{
    xelo::MultibandDynamics dynamics;
    setUpDynamics (dynamics, -40.0f, 8.0f, 6.0f);
    dynamics.mix = 0.0f;

    // A second crossover with the same settings, fed the same samples from the very first; its
    // filters carry state, so one skipped sample would break the exact match.
    xelo::Crossover3 reference;
    reference.prepare (rate);
    reference.setFrequencies (150.0f, 4000.0f);

    auto first = loudWithOffset (8192), second = sine (3000.0, rate, 8192, 0.7f);
    const auto inFirst = first, inSecond = second;
    processInBlocks (dynamics, first, second);

    for (size_t i = 0; i < first.size(); ++i)
    {
        float l, m, h;
        reference.split (0, inFirst[i], l, m, h);
        ASSERT_EQ (first[i], l + m + h) << i;
        reference.split (1, inSecond[i], l, m, h);
        ASSERT_EQ (second[i], l + m + h) << i;
    }
    // The 0.2 offset of the first path falls into the low band: -14 dB is 26 dB over the
    // threshold, for which 8:1 asks about 23 dB of reduction.
    EXPECT_GT (dynamics.gainReductionDb[0].peek(), 10.0f);
    EXPECT_GT (dynamics.gainReductionDb[1].peek(), 10.0f);
}

TEST (MultibandDynamics, SettlesAtTheGainComputersReductionPlusMakeup)
{
    struct Case
    {
        float makeupDb;
    };
    for (const Case c : { Case { 0.0f }, Case { 4.0f } })
    {
        xelo::MultibandDynamics dynamics;
        setUpDynamics (dynamics, -20.0f, 4.0f, c.makeupDb);
        auto first = sine (1000.0, rate, (int) (2.0 * rate), 0.5f), second = first;
        processInBlocks (dynamics, first, second);

        // 0.5 is -6.02 dB, so 13.98 dB over the threshold, and 4:1 takes off 0.75 of that, about
        // 10.5 dB. With 4 dB of makeup the net gain is about -6.5 dB.
        const float expectedReduction = xelo::softKneeReductionDb (xelo::detectorLevelDb (0.5f), -20.0f, 4.0f, 0.0f);
        const int tail = (int) first.size() - 4800;
        EXPECT_NEAR (toDb (peak (first, tail, (int) first.size()) / 0.5), c.makeupDb - expectedReduction, 0.3)
            << c.makeupDb;
        EXPECT_NEAR (dynamics.gainReductionDb[1].peek(), expectedReduction, 0.3f);
        EXPECT_LT (dynamics.gainReductionDb[0].peek(), 1.0f) << "the low band holds nothing above its threshold";
    }
}

TEST (MultibandDynamics, MidModeCompressesAndListensToTheFirstPathOnly)
{
    const int n = (int) rate;
    xelo::MultibandDynamics dynamics;
    setUpDynamics (dynamics, -30.0f, 10.0f);
    dynamics.processSecond = false;

    // Loud first path: it is compressed; the second comes out as split.
    auto first = sine (1000.0, rate, n, 0.5f), second = first;
    processInBlocks (dynamics, first, second);
    EXPECT_LT (toDb (peak (first, n - 4800, n) / 0.5), -15.0);
    EXPECT_NEAR (toDb (peak (second, n - 4800, n) / 0.5), 0.0, 0.05);

    // Quiet first path, loud second: the detector hears nothing.
    setUpDynamics (dynamics, -30.0f, 10.0f);
    dynamics.processSecond = false;
    first = sine (1000.0, rate, n, 0.01f);
    second = sine (1000.0, rate, n, 0.9f);
    processInBlocks (dynamics, first, second);
    // The second path at 0.9 would call for about 26 dB if it were heard. An exact 0 also needs
    // the repeated setup to clear what the loud run left behind.
    EXPECT_EQ (dynamics.gainReductionDb[1].peek(), 0.0f);
    EXPECT_NEAR (toDb (peak (first, n - 4800, n) / 0.01), 0.0, 0.05);
}

TEST (MultibandDynamics, RecoversFromABlockOfNonFiniteSamples)
{
    xelo::MultibandDynamics dynamics;
    setUpDynamics (dynamics, -20.0f, 4.0f);
    std::vector<float> bad (512, std::numeric_limits<float>::quiet_NaN()), bad2 = bad;
    // A NaN that enters a recursive filter or envelope stays there until the state is reset, so
    // without recovery everything after this block would be NaN too.
    dynamics.process (bad.data(), bad2.data(), 512);

    auto first = sine (1000.0, rate, 4096, 0.05f), second = first;
    processInBlocks (dynamics, first, second);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE (std::isfinite (first[i]) && std::isfinite (second[i])) << i;
    EXPECT_GT (peak (first, 2048, 4096), 0.04f);
}

TEST (VintageComp, MixZeroOutputsTheInputExactly)
{
    for (int model : { 0, 1, 2 })
    {
        auto settings = vintageSettings (model, -40.0f, 10.0f);
        settings.mixPercent = 0.0f;
        settings.makeupDb = 12.0f;
        xelo::VintageComp comp;
        setUpVintage (comp, settings);
        auto first = loudWithOffset (8192), second = sine (50.0, rate, 8192, 0.9f);
        const auto inFirst = first, inSecond = second;
        processInBlocks (comp, first, second);
        EXPECT_EQ (first, inFirst) << "model " << model;
        EXPECT_EQ (second, inSecond) << "model " << model;
        EXPECT_GT (comp.gainReductionDb.peek(), 5.0f) << "model " << model;
    }
}

TEST (VintageComp, OptoSettlesAtTheReductionOfTheSinesPeak)
{
    xelo::VintageComp comp;
        setUpVintage (comp, vintageSettings (xelo::VintageComp::opto, -20.0f, 4.0f));
    const int n = (int) (3.0 * rate);
    auto first = sine (1000.0, rate, n, 0.5f), second = first;
    processInBlocks (comp, first, second);

    // Root mean square times the square root of two reads the peak; the 12 dB knee
    // is passed (14 dB over the threshold), so the line applies.
    const double expectedReduction = 0.75 * (toDb (0.5) + 20.0);
    EXPECT_NEAR (toDb (peak (first, n - 4800, n) / 0.5), -expectedReduction, 0.2);
    EXPECT_EQ (first, second);
}

TEST (VintageComp, OptoNeverAttacksFasterThanEightMilliseconds)
{
    struct Case
    {
        int model;
        float attackMs, expectedMs;
    };
    // Model 1 raises the attack to at least 8 ms; the other two take 0.3 ms as given. At 48 kHz, 8
    // ms is 384 samples, so the coefficient is exp(-1 / 384) = 0.9974.
    const Case cases[] = { { 0, 0.3f, 0.3f }, { 1, 0.3f, 8.0f }, { 1, 7.9f, 8.0f }, { 1, 20.0f, 20.0f }, { 2, 0.3f, 0.3f } };
    for (const auto& c : cases)
    {
        auto settings = vintageSettings (c.model, -18.0f, 2.0f);
        settings.attackMs = c.attackMs;
        xelo::VintageComp comp;
        setUpVintage (comp, settings);
        EXPECT_FLOAT_EQ (comp.attack, (float) std::exp (-1.0 / (c.expectedMs * 0.001 * rate)))
            << "model " << c.model << ", " << c.attackMs << " ms";
    }
}

TEST (VintageComp, OptoRecoversQuicklyToThreeDecibelsThenSlowly)
{
    auto settings = vintageSettings (xelo::VintageComp::opto, -30.0f, 4.0f);
    settings.releaseMs = 400.0f;
    xelo::VintageComp comp;
        setUpVintage (comp, settings);
    auto loud = sine (1000.0, rate, (int) (2.0 * rate), 0.5f), loud2 = loud;
    processInBlocks (comp, loud, loud2);
    ASSERT_GT (comp.envelopeDb, 10.0f);

    // Quarter of the release (100 ms) from about 18 dB down to 3 dB: well under 0.4 s.
    std::vector<float> silence ((size_t) (0.4 * rate), 0.0f), silence2 = silence;
    processInBlocks (comp, silence, silence2);
    EXPECT_LT (comp.envelopeDb, 3.0f);
    // Falling from 18 to 3 dB at 100 ms takes 0.1 * ln 6 = 0.18 s; the remaining 0.22 s at 2 s
    // leaves about 3 * exp(-0.11) = 2.7 dB.
    EXPECT_GT (comp.envelopeDb, 2.5f);

    // Then five times the release (2 s): half a second later still above 2 dB.
    silence.assign ((size_t) (0.5 * rate), 0.0f);
    silence2 = silence;
    processInBlocks (comp, silence, silence2);
    // About 2.7 * exp(-0.5 / 2) = 2.1 dB remains; at the fast rate almost nothing would.
    EXPECT_GT (comp.envelopeDb, 2.0f);
}

TEST (VintageComp, GlueHoldsHalfItsLongTermReductionAfterTheInputDrops)
{
    auto settings = vintageSettings (xelo::VintageComp::glue, -20.0f, 2.0f);
    settings.releaseMs = 100.0f;
    xelo::VintageComp comp;
        setUpVintage (comp, settings);
    // About 8 dB of reduction for four seconds, then near silence.
    auto loud = sine (1000.0, rate, (int) (4.0 * rate), 1.0f), loud2 = loud;
    processInBlocks (comp, loud, loud2);
    // Read before the drop: after four seconds both envelopes have settled, so this serves as the
    // common starting value of the decay worked out below.
    const float longTerm = comp.slowEnvelopeDb;
    ASSERT_GT (longTerm, 6.0f);

    std::vector<float> quiet ((size_t) (0.5 * rate), 0.0f), quiet2 = quiet;
    processInBlocks (comp, quiet, quiet2);
    EXPECT_LT (comp.envelopeDb, 0.1f) << "the fast envelope released with 100 ms";
    // Clears what the meter gathered during the quiet half second, so the next peek shows the
    // reduction of the single sample that follows.
    comp.gainReductionDb.reset();
    std::vector<float> one (1, 0.0f), one2 = one;
    comp.process (one.data(), one2.data(), 1);
    // The slow envelope (five times the release, 0.5 s) trails the fast one (0.1 s) down.
    const double t = 0.5, slow = 0.5, fast = 0.1;
    // The decay of two one-pole stages in series, both starting at 1: (0.5 * exp(-1) - 0.1 *
    // exp(-5)) / 0.4 = 0.458. Half of that is held, about 0.23 of longTerm.
    const double trailing = (slow * std::exp (-t / slow) - fast * std::exp (-t / fast)) / (slow - fast);
    EXPECT_NEAR (comp.gainReductionDb.peek(), 0.5 * longTerm * trailing, 0.15);
}

TEST (VintageComp, GlueBelowTheKneeIsMakeupOnly)
{
    auto settings = vintageSettings (xelo::VintageComp::glue, -10.0f, 4.0f);
    settings.makeupDb = 6.0f;
    xelo::VintageComp comp;
        setUpVintage (comp, settings);
    auto first = sine (1000.0, rate, 4800, 0.1f), second = sine (200.0, rate, 4800, 0.1f);
    const auto inFirst = first, inSecond = second;
    processInBlocks (comp, first, second);
    // Peaks of 0.1 are -20 dB, 10 dB under the threshold, so no reduction is due and the samples
    // are scaled by about 1.995.
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    for (size_t i = 0; i < first.size(); ++i)
    {
        ASSERT_NEAR (first[i], inFirst[i] * gain, 1.0e-6f) << i;
        ASSERT_NEAR (second[i], inSecond[i] * gain, 1.0e-6f) << i;
    }
    EXPECT_EQ (comp.gainReductionDb.peek(), 0.0f);
}

TEST (VintageComp, VariMuRemovesDcFromTheProcessedPart)
{
    xelo::VintageComp comp;
        setUpVintage (comp, vintageSettings (xelo::VintageComp::variMu, 0.0f, 2.0f));
    // A constant 0.25 is -12 dB, under the 0 dB threshold, so its fall to nearly zero comes from
    // DC removal and not from gain reduction. The last sample is tested because the removal takes
    // time to settle.
    std::vector<float> first ((size_t) rate, 0.25f), second = first;
    processInBlocks (comp, first, second);
    EXPECT_LT (std::abs (first.back()), 1.0e-4f);
    EXPECT_EQ (comp.gainReductionDb.peek(), 0.0f);
}

TEST (Compressors, SideModeLeavesAMonoInputUnchanged)
{
    // Mid and side of a mono input: all in the first path, nothing in the second.
    const auto mono = loudWithOffset (1 << 14);
    const std::vector<float> silent (mono.size(), 0.0f);

    for (int model : { 0, 1, 2 })
    {
        xelo::VintageComp comp;
        setUpVintage (comp, vintageSettings (model, -40.0f, 10.0f));
        // The path still processed is silent, so despite a -40 dB threshold and 10:1 the first
        // must come out bit for bit, offset included.
        comp.processFirst = false;
        auto first = mono, second = silent;
        processInBlocks (comp, first, second);
        EXPECT_EQ (first, mono) << "model " << model;
        EXPECT_EQ (second, silent) << "model " << model;
    }

    xelo::MultibandDynamics dynamics;
    setUpDynamics (dynamics, -40.0f, 10.0f, 6.0f);
    dynamics.processFirst = false;
    // The crossover shifts phase even in an unprocessed path, so samples cannot be compared, but
    // the spectrum of an impulse can. 150 and 4000 Hz are the crossover points, where bands that
    // do not sum flat would show, and leaked makeup would read as 6 dB.
    auto first = impulse (1 << 14), second = std::vector<float> (first.size(), 0.0f);
    processInBlocks (dynamics, first, second);
    for (double f : { 30.0, 150.0, 1000.0, 4000.0, 12000.0 })
        EXPECT_NEAR (magnitudeDbAt (first, f, rate), 0.0, 0.01) << f << " Hz";
    EXPECT_EQ (second, silent);
    EXPECT_EQ (dynamics.gainReductionDb[0].peek(), 0.0f);
}

TEST (VintageComp, RecoversFromABlockOfNonFiniteSamples)
{
    for (int model : { 0, 1, 2 })
    {
        xelo::VintageComp comp;
        setUpVintage (comp, vintageSettings (model, -20.0f, 4.0f));
        std::vector<float> bad (512, std::numeric_limits<float>::quiet_NaN()), bad2 = bad;
        comp.process (bad.data(), bad2.data(), 512);

        auto first = sine (1000.0, rate, 4096, 0.05f), second = first;
        processInBlocks (comp, first, second);
        for (size_t i = 0; i < first.size(); ++i)
            ASSERT_TRUE (std::isfinite (first[i]) && std::isfinite (second[i])) << "model " << model << ", " << i;
        // Finite samples alone would also accept silence, so the tone has to come back at an
        // audible level.
        EXPECT_GT (peak (first, 2048, 4096), 0.01f) << "model " << model;
    }
}
