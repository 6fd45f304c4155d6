/*
 * Checks the balance page from its verdict text down to the colour of its painted dots. Measuring
 * tests write a sine to the processor's output scope, store a momentary loudness and call
 * refresh() by hand, since measuring is counted in calls. Drawing and deviation tests skip that
 * path and put octave powers straight into a display. The plot geometry is worked out again here
 * from the layout constants, so a layout change has to be made in both places.
 */
#include "PaintSupport.h"
#include "ScopeSupport.h"
#include "assistant/TechnoProfiles.h"
#include "editor/Theme.h"
#include "pages/BalancePanel.h"
#include "pages/FrequencyAxis.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
class BalancePageTest : public ::testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay (44100.0, 512); }

    void writeSine (double hz, float amplitude, int frames = xelo::ScopeBuffer::size)
    {
        xelo::test::writeSine (processor.outputScope, hz, amplitude, amplitude, frames);
    }

    // Measured octave levels that follow a curve, 7 dB above it.
    void measuredAs (xelo::TonalBalanceDisplay& display, const float* curve, int louderOctave = -1, float louderBy = 0.0f)
    {
        // Levels are stored as powers, not decibels: a curve value of 6 becomes 13 dB, a power of
        // about 19.95. The shared 7 dB has to vanish again in deviations(). The default octave of
        // -1 matches no index, so nothing is raised.
        for (int j = 0; j < 10; ++j)
            display.levels[j] = std::pow (10.0, (curve[j] + 7.0 + (j == louderOctave ? louderBy : 0.0f)) / 10.0);
        display.hasLevels = true;
    }

    // GoogleTest builds a new fixture for each test, so the scope, meter and reference curve
    // written by one test do not reach the next.
    xelo::XeloMasterProcessor processor;
};

TEST (BalanceVerdict, WithinThreeDecibelsIsInRange)
{
    struct Case
    {
        float deviation;
        const char* text;
        bool inRange;
    };
    // The limit of 3 dB is inclusive on both sides. In range the text carries a sign, except at
    // zero; out of range it gives the magnitude and puts the direction into words.
    const Case cases[] {
        { 3.0f, "in range (+3.0 dB)", true },  { 3.2f, "3.2 dB too much", false },  { -4.0f, "4.0 dB too little", false },
        { -3.0f, "in range (-3.0 dB)", true }, { 0.0f, "in range (0.0 dB)", true }, { 20.0f, "20.0 dB too much", false },
    };
    for (const auto& c : cases)
    {
        const auto verdict = xelo::balanceVerdict (c.deviation);
        EXPECT_EQ (verdict.text, c.text) << c.deviation;
        EXPECT_EQ (verdict.colour, xelo::theme::onLight (c.inRange ? xelo::theme::good : xelo::theme::hot)) << c.deviation;
    }
}

TEST_F (BalancePageTest, MeasuresEveryThirdCallWhileTheOutputIsLoudEnough)
{
    writeSine (1000.0, 0.5f);
    struct Case
    {
        float momentaryLufs;
        bool measures;
    };
    for (const auto c : { Case { -20.0f, true }, Case { -55.0f, true }, Case { -55.1f, false }, Case { -100.0f, false } })
    {
        processor.outputMeter.momentary.store (c.momentaryLufs);
        // A new page per case restarts the count of calls and clears hasLevels, so the third
        // refresh() is the first that can measure.
        xelo::BalancePanel page (processor);
        page.refresh();
        page.refresh();
        EXPECT_FALSE (page.display.hasLevels) << c.momentaryLufs;
        page.refresh();
        EXPECT_EQ (page.display.hasLevels, c.measures) << c.momentaryLufs;
    }

    // Quiet again after a measurement: the last one stays as it was.
    processor.outputMeter.momentary.store (-20.0f);
    xelo::BalancePanel page (processor);
    for (int i = 0; i < 3; ++i)
        page.refresh();
    const double measured = page.display.levels[5];
    processor.outputMeter.momentary.store (-70.0f);
    // The tone moves away from 1 kHz so that a measurement taken by mistake would change octave 5.
    // Six calls cover two measuring turns.
    writeSine (100.0, 0.5f);
    for (int i = 0; i < 6; ++i)
        page.refresh();
    EXPECT_EQ (page.display.levels[5], measured);
}

TEST_F (BalancePageTest, FirstMeasurementIsTakenWholeLaterOnesMoveFourPercent)
{
    processor.outputMeter.momentary.store (-20.0f);
    writeSine (1000.0, 0.5f);
    xelo::BalancePanel page (processor);
    for (int i = 0; i < 3; ++i)
        page.refresh();
    const auto& levels = page.display.levels;
    // A sine at 1 kHz: the 1 kHz octave holds its power, far above its neighbours.
    EXPECT_GT (10.0 * std::log10 (levels[5]), 10.0 * std::log10 (levels[3]) + 30.0);
    EXPECT_GT (10.0 * std::log10 (levels[5]), 10.0 * std::log10 (levels[7]) + 30.0);
    // The reference above follows the live array, so the first value must be copied before later
    // refreshes change it.
    const double first = levels[5];

    writeSine (0.0, 0.0f, 8192); // silence, still above the gate by the meter's account
    for (int i = 0; i < 3; ++i)
        page.refresh();
    // Silence adds next to nothing, so one step leaves 0.96 of the old power plus 0.04 of about
    // zero.
    EXPECT_NEAR (levels[5], first * 0.96, first * 1.0e-4);
}

TEST_F (BalancePageTest, DeviationIsAgainstTheChosenCurveWithTheMidLevelTakenOut)
{
    const auto& profiles = xelo::getTechnoProfiles();
    const float* first = profiles[0].curve;
    const float captured[10] { 6, 8, 5, 2, 1, 0, -3, -6, -9, -16 };

    struct Case
    {
        int target;
        bool hasReference;
        const float* drawnAgainst;
    };
    const Case cases[] {
        { 3, false, profiles[3].curve },
        { 10, true, captured },
        { 10, false, first }, // the captured reference without one falls back to the first profile
        { -1, false, first },
    };
    // The curve is filled in for all cases and hasReferenceCurve alone varies, so the third case
    // proves that the flag decides, not the data.
    std::copy (std::begin (captured), std::end (captured), processor.referenceCurve);
    for (const auto& c : cases)
    {
        processor.hasReferenceCurve = c.hasReference;
        xelo::TonalBalanceDisplay display (processor);
        display.targetIndex = c.target;

        // A master shaped like the curve it is drawn against sits on the middle line.
        measuredAs (display, c.drawnAgainst);
        for (const float d : display.deviations())
            EXPECT_NEAR (d, 0.0f, 1.0e-3f) << c.target;

        // One octave 4 dB up moves the mid-octave mean by 1 dB when it is one of the four.
        measuredAs (display, c.drawnAgainst, 4, 4.0f);
        const auto deviation = display.deviations();
        // The raised octave keeps 4 - 1 = 3 dB, while an untouched one reads 0 - 1 = -1 dB.
        EXPECT_NEAR (deviation[4], 3.0f, 1.0e-3f) << c.target;
        EXPECT_NEAR (deviation[0], -1.0f, 1.0e-3f) << c.target;
    }

    xelo::TonalBalanceDisplay fresh (processor);
    for (const float d : fresh.deviations())
        EXPECT_EQ (d, 0.0f);
}

TEST_F (BalancePageTest, DotsAreGreenInTheBandRedOutsideAndClampedToTheTop)
{
    xelo::BalancePanel page (processor);
    page.setSize (860, 688);
    auto& display = page.display;
    ASSERT_EQ (display.getBounds(), juce::Rectangle<int> (0, 32, 860, 656)); // body and strip together

    measuredAs (display, xelo::getTechnoProfiles()[0].curve, 8, 20.0f);
    const auto deviation = display.deviations();
    // Makes sure the level really exceeds the drawn range, or the clamp would go untested.
    ASSERT_GT (deviation[8], 15.0f);

    const int w = display.getWidth(), h = display.getHeight();
    Canvas canvas (w, h);
    display.paintEntireComponent (canvas.g, false);

    // At 860 by 656, W is 840 and H is 640. S would be 268.8 but is capped at 250, which leaves a
    // plot 580 wide.
    const float W = (float) w - 20.0f, H = (float) h - 16.0f;
    const float S = std::min (0.32f * W, 250.0f);
    const juce::Rectangle<float> plot (10.0f, 8.0f, W - S - 10.0f, H);
    // Levels span the plot between its caption row and its row of frequency labels.
    const float top = plot.getY() + xelo::TonalBalanceDisplay::captionRow;
    const float bottom = plot.getBottom() - xelo::TonalBalanceDisplay::labelRow;
    // Maps -15 dB to the bottom, 0 to the middle and +15 to the top.
    auto yFor = [&] (float d) { return bottom - (d + 15.0f) * (bottom - top) / 30.0f; };
    auto dotCentre = [&] (int octave, float d) {
        return juce::Point<int> ((int) std::lround (xelo::axis::xForFrequency (xelo::octaveCentres[octave], plot)), (int) std::lround (yFor (d)));
    };

    const auto hot = dotCentre (8, 15.0f); // +20 dB sits on the top of the range
    // The pixel read lies about 2.8 pixels from the centre, so a dot drawn smaller than that would
    // fail here.
    EXPECT_TRUE (coloursMatch (canvas.at (hot.x + 2, hot.y + 2), xelo::theme::hot, 8));
    const auto fine = dotCentre (2, deviation[2]);
    EXPECT_TRUE (coloursMatch (canvas.at (fine.x + 2, fine.y + 2), xelo::theme::good, 8));
}

TEST_F (BalancePageTest, ZeroSizedDisplayDrawsNothing)
{
    xelo::TonalBalanceDisplay display (processor);
    // Levels are supplied so that the missing area, not missing data, is the reason nothing is
    // drawn.
    measuredAs (display, xelo::getTechnoProfiles()[0].curve);
    expectNothingDrawnWithoutArea (display);
}
} // namespace
