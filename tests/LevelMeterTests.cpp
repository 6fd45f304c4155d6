#include "MouseSupport.h"
#include "PaintSupport.h"
#include "editor/LevelMeter.h"
#include "editor/LoudnessPanel.h"
#include "editor/Theme.h"

#include <cmath>

namespace
{
float dbToLinear (float db) { return std::pow (10.0f, db / 20.0f); }

TEST (LevelMeter, BarRisesAtOnceAndFallsTwelveTenthsOfADecibelATick)
{
    xelo::LevelMeter meter ("IN");
    meter.setLevels (dbToLinear (-6.0f), 0.0f);
    EXPECT_NEAR (meter.level[0], -6.0f, 1.0e-4f);
    EXPECT_EQ (meter.level[1], -100.0f - 1.2f); // silence falls like anything else

    for (int tick = 0; tick < 5; ++tick)
        meter.setLevels (0.0f, 0.0f);
    EXPECT_NEAR (meter.level[0], -12.0f, 1.0e-4f);
    meter.setLevels (dbToLinear (-20.0f), 0.0f); // quieter than the falling bar: it keeps falling
    EXPECT_NEAR (meter.level[0], -13.2f, 1.0e-4f);
}

TEST (LevelMeter, PeakHoldsFortyFourTicksThenFallsOneAndAHalfATick)
{
    xelo::LevelMeter meter ("OUT");
    meter.setLevels (1.0f, 1.0f);
    EXPECT_EQ (meter.peak[0], 0.0f);
    EXPECT_EQ (meter.maxPeakText(), "0.0");

    for (int tick = 1; tick <= 44; ++tick)
    {
        meter.setLevels (0.0f, 0.0f);
        ASSERT_EQ (meter.peak[0], 0.0f) << tick;
    }
    meter.setLevels (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (meter.peak[0], -1.5f);
    meter.setLevels (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (meter.peak[0], -3.0f);

    // A reading that meets the falling peak holds it again.
    meter.setLevels (dbToLinear (-3.0f), 0.0f);
    EXPECT_EQ (meter.holdTicks[0], xelo::LevelMeter::holdLength);
}

TEST (LevelMeter, MaximumUntilAClickThenMinusInfinity)
{
    xelo::LevelMeter meter ("IN");
    EXPECT_EQ (meter.maxPeakText(), "-inf");
    meter.setLevels (dbToLinear (-3.24f), dbToLinear (-8.0f));
    meter.setLevels (0.0f, 0.0f);
    EXPECT_EQ (meter.maxPeakText(), "-3.2");

    meter.mouseDown (mouseAt (meter, {}));
    EXPECT_EQ (meter.maxPeakText(), "-inf");
}

// A 40 x 200 meter: bars from y = 18 to 180 (H = 162), the left one from x = 4 to 20.
TEST (LevelMeter, FullScaleFillsTheBarAndLightsThePeakLineHot)
{
    struct Case
    {
        float db;
        bool hot;
    };
    // -0.1 dBFS as a float lies a hair above -0.1 dB: still not hot.
    for (const auto c : { Case { 0.0f, true }, Case { -0.05f, true }, Case { -0.1f, false }, Case { -0.11f, false }, Case { -30.0f, false } })
    {
        xelo::LevelMeter meter ("OUT");
        meter.setSize (40, 200);
        meter.setLevels (dbToLinear (c.db), 0.0f);
        Canvas canvas (40, 200);
        meter.paintEntireComponent (canvas.g, false);

        // The row that the 1.5 px line covers most; near the top the fill under it is hot too.
        const int lineY = (int) std::ceil (180.0f - std::clamp ((c.db + 60.0f) / 60.0f, 0.0f, 1.0f) * 162.0f);
        if (c.hot)
        {
            EXPECT_TRUE (coloursMatch (canvas.at (12, lineY), xelo::theme::hot, 30)) << c.db;
        }
        else
        {
            EXPECT_LT (canvas.at (12, lineY).getRed(), 160) << c.db;
        }
        // Filled below the line, the bare track above it.
        EXPECT_FALSE (coloursMatch (canvas.at (12, 178), xelo::theme::panelHi, 4)) << c.db;
        if (c.db < -1.0f)
        {
            EXPECT_TRUE (coloursMatch (canvas.at (12, 30), xelo::theme::panelHi, 2)) << c.db;
        }
    }
}

TEST (LevelMeter, SilenceLeavesEmptyBarsAndTinySizesDrawNothingNegative)
{
    xelo::LevelMeter meter ("IN");
    meter.setSize (40, 200);
    meter.setLevels (0.0f, 0.0f);
    Canvas canvas (40, 200);
    meter.paintEntireComponent (canvas.g, false);
    EXPECT_TRUE (coloursMatch (canvas.at (12, 100), xelo::theme::panelHi, 2));
    EXPECT_TRUE (coloursMatch (canvas.at (30, 100), xelo::theme::panelHi, 2));

    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (6, 10), juce::Point<int> (40, 20) })
    {
        meter.setSize (size.x, size.y);
        Canvas small (std::max (size.x, 1), std::max (size.y, 1));
        meter.paintEntireComponent (small.g, false);
    }
}

TEST (LoudnessPanel, RowsShowValuesUnitsAndWarnings)
{
    struct Case
    {
        float integrated, truePeakDb;
        const char* truePeakText;
        bool truePeakWarns;
        const char* plrText;
        bool plrWarns;
    };
    const Case cases[] {
        { -9.0f, -1.0f, "-1.0 dBTP", false, "8.0 dB", false },
        { -9.0f, -0.5f, "-0.5 dBTP", true, "8.5 dB", false },
        { -8.1f, -1.2f, "-1.2 dBTP", false, "6.9 dB", true },
        // A ratio that reads 7.0 is not below 7, whatever rounding the float difference brings.
        { -8.0f, -1.0f, "-1.0 dBTP", false, "7.0 dB", false },
        { -100.0f, -3.0f, "-3.0 dBTP", false, "--", false }, // no ratio without a loudness
    };
    for (const auto& c : cases)
    {
        xelo::LoudnessPanel panel;
        panel.integrated = c.integrated;
        panel.truePeak = dbToLinear (c.truePeakDb);
        const auto rows = panel.rows();
        EXPECT_EQ (rows[3].value, c.truePeakText);
        EXPECT_EQ (rows[3].colour, c.truePeakWarns ? xelo::theme::warn : xelo::theme::text) << c.truePeakText;
        EXPECT_EQ (rows[4].value, c.plrText);
        EXPECT_EQ (rows[4].colour, c.plrWarns ? xelo::theme::warn : xelo::theme::text) << c.plrText;
    }

    // The default ceiling: a true peak a float's step above -1 dBTP still reads -1.0 and does not warn.
    xelo::LoudnessPanel atCeiling;
    atCeiling.integrated = -9.0f;
    atCeiling.truePeak = std::nextafter (dbToLinear (-1.0f), 1.0f);
    EXPECT_EQ (atCeiling.rows()[3].value, "-1.0 dBTP");
    EXPECT_EQ (atCeiling.rows()[3].colour, xelo::theme::text);

    xelo::LoudnessPanel silent;
    silent.shortTerm = -14.04f;
    const auto rows = silent.rows();
    const char* expected[] { "--", "-14.0", "--", "--", "--" };
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (rows[i].value, expected[i]) << rows[i].caption;
    EXPECT_TRUE (rows[0].large);
    EXPECT_EQ (rows[0].colour, xelo::theme::accent);
}

TEST (LoudnessPanel, ClickCallsTheResetOnlyWhenSet)
{
    xelo::LoudnessPanel panel;
    const auto click = mouseAt (panel, {});
    panel.mouseDown (click); // nothing set: nothing happens
    int resets = 0;
    panel.onReset = [&] { ++resets; };
    panel.mouseDown (click);
    EXPECT_EQ (resets, 1);
}
} // namespace
