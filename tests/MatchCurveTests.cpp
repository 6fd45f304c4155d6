#include "ProcessorTestSupport.h"

#include "assistant/MatchCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace xelo;
using bands::Levels;

namespace
{
constexpr double pi = 3.14159265358979323846;

Levels flat (float level)
{
    Levels levels {};
    levels.fill (level);
    return levels;
}

// A broad, gentle tonal difference that no limit touches: a bass lift and a darker top.
Levels smoothDifference()
{
    Levels levels {};
    for (int i = 0; i < bands::bandCount; ++i)
        levels[(size_t) i] = 3.0f * (float) std::cos (pi * i / 14.0) + 0.1f * (float) (i - 15);
    return levels;
}

// What the fit aims each bell at: its band with a quarter of each neighbour.
float bellTarget (const Levels& c, int j)
{
    return 0.25f * c[(size_t) std::max (2 * j - 1, 0)] + 0.5f * c[(size_t) (2 * j)] + 0.25f * c[(size_t) (2 * j + 1)];
}

match::Gains published (XeloMasterProcessor& processor)
{
    match::Gains gains {};
    const juce::SpinLock::ScopedLockType hold (processor.matchEq.lock);
    std::copy (std::begin (processor.matchEq.pendingGains), std::end (processor.matchEq.pendingGains), gains.begin());
    return gains;
}

void learn (XeloMasterProcessor& processor, const Levels& reference, const Levels& source)
{
    std::copy (reference.begin(), reference.end(), std::begin (processor.matchReference));
    std::copy (source.begin(), source.end(), std::begin (processor.matchSource));
    processor.hasMatchReference = processor.hasMatchSource = true;
    processor.updateMatchCurve();
}

double sineGainDb (MatchEq& eq, double rate, double hz)
{
    const int length = (int) rate;
    std::vector<float> left ((size_t) length), right ((size_t) length);
    for (int i = 0; i < length; ++i)
        left[(size_t) i] = right[(size_t) i] = 0.1f * (float) std::sin (2.0 * pi * hz * i / rate);
    const auto in = left;
    for (int start = 0; start < length; start += 512)
        eq.process (left.data() + start, right.data() + start, std::min (512, length - start));
    double inEnergy = 0.0, outEnergy = 0.0;
    for (int i = length / 2; i < length; ++i)
    {
        inEnergy += (double) in[(size_t) i] * in[(size_t) i];
        outEnergy += (double) left[(size_t) i] * left[(size_t) i];
    }
    return 10.0 * std::log10 (outEnergy / inEnergy);
}
} // namespace

TEST (MatchCurve, SmoothingWidthFollowsThePercentWithHalvesToEven)
{
    const std::pair<float, int> cases[] = { { -10.0f, 0 }, { 0.0f, 0 },  { 16.0f, 0 }, { 17.0f, 1 },  { 49.9f, 1 },
                                            { 50.0f, 2 },  { 83.3f, 2 }, { 83.4f, 3 }, { 100.0f, 3 }, { 150.0f, 3 } };
    for (const auto& [percent, width] : cases)
        EXPECT_EQ (match::smoothingHalfWidth (percent), width) << percent;
}

TEST (MatchCurve, DifferenceIsAlignedOnTheMidsAndLimited)
{
    // Identical spectra, or a reference that is only louder, ask for nothing.
    for (const float offset : { 0.0f, 7.5f })
    {
        Levels reference = smoothDifference();
        for (auto& level : reference)
            level += offset;
        for (const float c : match::curve (reference, smoothDifference(), 50.0f))
            EXPECT_NEAR (c, 0.0f, 1e-5f) << offset;
    }

    // A difference in the bass alone leaves the alignment and every band from 198 Hz on alone.
    Levels bassy = flat (-30.0f);
    for (int i = 0; i < 9; ++i)
        bassy[(size_t) i] += 5.0f;
    const auto bass = match::curve (bassy, flat (-30.0f), 0.0f);
    for (int i = 0; i < bands::bandCount; ++i)
        EXPECT_NEAR (bass[(size_t) i], i < 9 ? 5.0f : 0.0f, 1e-5f) << i;

    // A tilt of 1 dB per band is centred on the mid bands' mean (band 15).
    Levels tilt {};
    for (int i = 0; i < bands::bandCount; ++i)
        tilt[(size_t) i] = (float) i;
    const auto centred = match::curve (tilt, flat (0.0f), 0.0f);
    EXPECT_NEAR (centred[15], 0.0f, 1e-5f);
    EXPECT_NEAR (centred[10], -5.0f, 1e-5f);

    // Huge differences: ±6 dB at the two outer bands of either end, ±12 dB elsewhere.
    Levels wild {};
    for (int i = 0; i < bands::bandCount; ++i)
        wild[(size_t) i] = (i % 2 == 0 ? 40.0f : -40.0f);
    const auto limited = match::curve (wild, flat (0.0f), 0.0f);
    for (int i = 0; i < bands::bandCount; ++i)
    {
        const bool outer = i < 2 || i > 27;
        EXPECT_FLOAT_EQ (std::abs (limited[(size_t) i]), outer ? 6.0f : 12.0f) << i;
    }
}

TEST (MatchCurve, TriangularSmoothingSpreadsABumpAndHoldsTheEdges)
{
    // 13 dB in band 15 alone: after alignment +12 there and -1 everywhere else.
    Levels bump = flat (0.0f);
    bump[15] = 13.0f;
    const auto one = match::curve (bump, flat (0.0f), 20.0f); // ±1 band: weights 1, 2, 1
    EXPECT_NEAR (one[15], (-1.0f + 24.0f - 1.0f) / 4.0f, 1e-5f);
    EXPECT_NEAR (one[14], (-1.0f - 2.0f + 12.0f) / 4.0f, 1e-5f);
    EXPECT_NEAR (one[13], -1.0f, 1e-5f);

    const auto two = match::curve (bump, flat (0.0f), 50.0f); // ±2 bands: weights 1, 2, 3, 2, 1
    EXPECT_NEAR (two[15], (36.0f - 6.0f) / 9.0f, 1e-5f);
    EXPECT_NEAR (two[13], (12.0f - 8.0f) / 9.0f, 1e-5f);
    EXPECT_NEAR (two[12], -1.0f, 1e-5f);

    // At the ends the outermost band stands in for the missing neighbours.
    Levels low = flat (0.0f);
    low[0] = 8.0f;
    const auto edge = match::curve (low, flat (0.0f), 20.0f);
    EXPECT_NEAR (edge[0], 6.0f, 1e-5f); // (8 + 16 + 0) / 4, at its ±6 dB limit
    EXPECT_NEAR (edge[1], 2.0f, 1e-5f);
}

TEST (MatchCurve, FitReproducesASmoothCurveAtTheBellCentres)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto c = match::curve (smoothDifference(), flat (0.0f), 0.0f);
        const auto gains = match::fitBells (c, rate);
        for (int j = 0; j < MatchEq::numSections; ++j)
        {
            EXPECT_LT (std::abs (gains[(size_t) j]), 12.0f) << j; // nothing clamps
            EXPECT_NEAR (match::bellsLevelDb (gains, MatchEq::centreFrequency (j), rate), bellTarget (c, j), 0.05) << j;
        }

        // The module's own filters, measured with sines, give the same response.
        MatchEq eq;
        eq.prepare (rate);
        eq.setParameters (100.0f, 0);
        eq.handOver (gains);
        for (const int j : { 1, 4, 8, 11, 13 })
            EXPECT_NEAR (sineGainDb (eq, rate, MatchEq::centreFrequency (j)), bellTarget (c, j), 0.1) << j;
    }
}

TEST (MatchCurve, ABellAboveFortyFivePercentOfTheRateIsFittedButNeverHeard)
{
    // Curves that differ only where the 16 kHz bell aims: brighter and darker than the base.
    const auto base = match::curve (smoothDifference(), flat (0.0f), 0.0f);
    auto bright = base, dark = base;
    for (const int band : { 28, 29 })
    {
        bright[(size_t) band] = 5.0f;
        dark[(size_t) band] = -5.0f;
    }

    // At 32 kHz no other bell sees it, so they fit as if it were not there; it still follows its target.
    const auto brightAt32 = match::fitBells (bright, 32000.0), darkAt32 = match::fitBells (dark, 32000.0);
    for (int j = 0; j < 14; ++j)
        EXPECT_FLOAT_EQ (brightAt32[(size_t) j], darkAt32[(size_t) j]) << j;
    EXPECT_GT (brightAt32[14], 0.0f);
    EXPECT_LT (darkAt32[14], 0.0f);
    EXPECT_EQ (match::bellsLevelDb (brightAt32, 16000.0, 32000.0), match::bellsLevelDb (darkAt32, 16000.0, 32000.0));

    // At 48 kHz it overlaps its neighbour, which fits around it.
    EXPECT_NE (match::fitBells (bright, 48000.0)[13], match::fitBells (dark, 48000.0)[13]);
}

TEST (MatchCurve, ProcessorPublishesZerosUntilBothSpectraAreLearned)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto reference = smoothDifference();

    const struct
    {
        bool reference, source;
    } halves[] = { { true, false }, { false, true }, { false, false } };
    for (const auto& half : halves)
    {
        std::copy (reference.begin(), reference.end(), std::begin (processor.matchReference));
        processor.hasMatchReference = half.reference;
        processor.hasMatchSource = half.source;
        const int version = processor.matchEq.pendingVersion.load();
        processor.updateMatchCurve();
        EXPECT_EQ (processor.matchEq.pendingVersion.load(), version + 1);
        for (const float g : published (processor))
            EXPECT_EQ (g, 0.0f);
        for (const float c : processor.matchCurve)
            EXPECT_EQ (c, 0.0f);
    }

    learn (processor, reference, flat (-3.0f));
    const auto expected = match::fitBells (match::curve (reference, flat (-3.0f), 50.0f), 48000.0);
    EXPECT_EQ (published (processor), expected);
    EXPECT_NE (processor.matchCurve[0], 0.0f);

    // Clear forgets both, keeps the levels.
    processor.clearMatchLearning();
    EXPECT_FALSE (processor.hasMatchReference);
    EXPECT_FALSE (processor.hasMatchSource);
    EXPECT_EQ (published (processor), match::Gains {});
    EXPECT_EQ (processor.matchCurve[0], 0.0f);
    EXPECT_EQ (processor.matchReference[3], reference[3]);
}

TEST (MatchCurve, SmoothingChangesAndNewRatesRefitThroughTheAsynchronousUpdate)
{
    XeloMasterProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.handleUpdateNowIfNeeded();
    Levels bumpy = flat (0.0f);
    bumpy[12] = 6.0f;
    learn (processor, bumpy, flat (0.0f));
    const auto at48 = published (processor);

    // A new smoothing, from any thread, refits on the next update.
    std::thread ([&] { test::setParameter (processor, "match_smooth", 0.0f); }).join();
    EXPECT_EQ (published (processor), at48);
    processor.handleUpdateNowIfNeeded();
    EXPECT_FLOAT_EQ (processor.matchCurve[12], 6.0f - 6.0f / 13.0f);
    const auto sharp = published (processor);
    EXPECT_NE (sharp, at48);

    // A new device rate refits too; the same rate again does not ask for it.
    processor.prepareToPlay (32000.0, 512);
    processor.handleUpdateNowIfNeeded();
    Levels correction {};
    std::copy (std::begin (processor.matchCurve), std::end (processor.matchCurve), correction.begin());
    EXPECT_EQ (published (processor), match::fitBells (correction, 32000.0));
    EXPECT_NE (published (processor), sharp);

    const int version = processor.matchEq.pendingVersion.load();
    processor.prepareToPlay (32000.0, 1024);
    processor.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor.matchEq.pendingVersion.load(), version);
}
