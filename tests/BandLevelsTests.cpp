#include "ProcessorTestSupport.h"

#include "assistant/BandLevels.h"
#include "assistant/OctaveLevels.h"
#include "assistant/ReferenceCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace xelo::bands;

namespace
{
// Energies that read back as the given levels over `frames` frames.
void fill (Analyzer& analyzer, const Levels& levels, int frames)
{
    analyzer.clear();
    for (int band = 0; band < bandCount; ++band)
        analyzer.bandEnergy[band] = frames * std::pow (10.0, levels[(size_t) band] / 10.0);
    analyzer.frames = frames;
}

OctaveLevels analysedCurve (const std::vector<float>& mono, double rate)
{
    Analyzer analyzer;
    for (size_t start = 0; start + frameSize <= mono.size(); start += frameSize / 2)
        analyzer.add (mono.data() + start, frameSize, rate);
    return referenceCurve (octaveLevels (bandLevels (analyzer)));
}
} // namespace

TEST (BandLevels, AreTheMeanEnergyPerFrameAndStayFiniteWithout)
{
    Analyzer analyzer;
    Levels levels {};
    for (int band = 0; band < bandCount; ++band)
        levels[(size_t) band] = -60.0f + (float) band;
    fill (analyzer, levels, 7);
    const auto read = bandLevels (analyzer);
    for (int band = 0; band < bandCount; ++band)
        EXPECT_NEAR (read[(size_t) band], levels[(size_t) band], 1e-4f) << band;

    // No frame counts as one; an empty band sits at the floor instead of minus infinity.
    analyzer.clear();
    analyzer.bandEnergy[4] = 0.01;
    const auto empty = bandLevels (analyzer);
    EXPECT_NEAR (empty[4], -20.0f, 1e-4f);
    EXPECT_FLOAT_EQ (empty[5], -200.0f);
}

TEST (BandLevels, OctavesArePowerSumsOfTheirThreeBands)
{
    Levels levels {};
    levels.fill (-200.0f);
    levels[3] = levels[4] = levels[5] = 0.0f; // octave 1 (63 Hz): three equal bands
    levels[6] = -10.0f;                       // octave 2 (125 Hz): its lowest band only
    levels[28] = -3.0f;
    levels[29] = -3.0f;
    const auto octaves = octaveLevels (levels);
    EXPECT_NEAR (octaves[1], 4.7712f, 1e-3f);
    EXPECT_NEAR (octaves[2], -10.0f, 1e-3f);
    EXPECT_NEAR (octaves[9], 0.0103f, 1e-3f);
    EXPECT_TRUE (std::isfinite (octaves[0]));
    EXPECT_LT (octaves[0], -190.0f);
}

TEST (BandLevels, ReferenceCurveKeepsOnlyTheShape)
{
    const OctaveLevels octaves { 9.0f, 11.0f, 8.0f, 3.0f, 1.0f, -1.0f, -3.0f, -6.0f, -10.0f, -16.0f };
    const auto curve = referenceCurve (octaves);
    EXPECT_FLOAT_EQ (curve[0], 9.0f);
    EXPECT_FLOAT_EQ (curve[9], -16.0f);
    EXPECT_NEAR (curve[3] + curve[4] + curve[5] + curve[6], 0.0f, 1e-5f);

    // The same balance 12 dB louder is the same curve.
    OctaveLevels louder = octaves;
    for (auto& level : louder)
        level += 12.0f;
    const auto louderCurve = referenceCurve (louder);
    for (int j = 0; j < octaveCount; ++j)
        EXPECT_NEAR (louderCurve[(size_t) j], curve[(size_t) j], 1e-5f) << j;
}

TEST (BandLevels, CurvesOfNoiseFromTheRealAnalyser)
{
    // Pink noise has the same power in every octave, white noise 3 dB more in each octave up.
    constexpr double rate = 48000.0;
    const int length = 60 * frameSize;
    const auto pink = xelo::test::pinkNoise (length, 0.5f, 11).left;
    const auto white = xelo::test::noise (length, 12);

    const auto pinkCurve = analysedCurve (pink, rate);
    const auto whiteCurve = analysedCurve (white, rate);
    const float octaveStep = 10.0f * std::log10 (2.0f);
    for (int j = 1; j < octaveCount; ++j)
    {
        EXPECT_NEAR (pinkCurve[(size_t) j], 0.0f, 0.4f) << j;
        EXPECT_NEAR (whiteCurve[(size_t) j], octaveStep * ((float) j - 4.5f), 0.4f) << j;
    }
}

TEST (BandLevels, AlignmentMeanCoversOnlyTheMidBands)
{
    Levels levels {};
    levels.fill (-30.0f);
    EXPECT_NEAR (alignmentMean (levels), -30.0f, 1e-4f);

    // Bass and air do not move it; a mid band does, by its share of thirteen.
    for (int band : { 0, 8, 22, 29 })
        levels[(size_t) band] = 20.0f;
    EXPECT_NEAR (alignmentMean (levels), -30.0f, 1e-4f);
    levels[9] = -17.0f;
    EXPECT_NEAR (alignmentMean (levels), -29.0f, 1e-4f);
    levels[21] = -17.0f;
    EXPECT_NEAR (alignmentMean (levels), -28.0f, 1e-4f);
}
