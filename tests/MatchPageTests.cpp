/*
 * Tests the match page's controls and its curve display against a real processor. The tests write
 * learned spectra, flags and assistant states straight into the processor; refresh then carries
 * them to the buttons, while clicks travel the other way and change the processor. The display is
 * checked through its path geometry and through pixels painted into an image.
 */
#include "PaintSupport.h"
#include "ProcessorTestSupport.h"
#include "editor/Theme.h"
#include "pages/FrequencyAxis.h"
#include "pages/MatchPanel.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <iterator>

namespace
{
// The test framework builds a new fixture for each test, so learned spectra, parameters and
// assistant state do not leak from one test to the next.
class MatchPageTest : public ::testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay (44100.0, 512); }

    // A reference brighter than the track, with a bump near 250 Hz.
    void learnBoth()
    {
        // The reference lies 12 + 0.3 * i dB above the track, plus 6 dB at index 14. That gives 12
        // dB at index 0, 22.2 dB at index 14 and 20.7 dB at index 29.
        for (int i = 0; i < 30; ++i)
        {
            processor.matchReference[i] = -20.0f - 0.2f * (float) i + (i == 14 ? 6.0f : 0.0f);
            processor.matchSource[i] = -32.0f - 0.5f * (float) i;
        }
        // Both flags are set before the update, so the curve is worked out with both spectra
        // marked as present.
        processor.hasMatchReference = processor.hasMatchSource = true;
        processor.updateMatchCurve();
    }

    void setParameter (const juce::String& id, float value) { xelo::test::setParameter (processor, id, value); }

    xelo::XeloMasterProcessor processor;
};

TEST_F (MatchPageTest, ButtonsFollowTheAssistantAndWhatWasLearned)
{
    // States 0 and 5 leave both buttons free. In 1 and 4 the button that belongs to the run
    // becomes "Cancel" and the other is disabled; in 2 and 3 both are disabled. The flags only
    // decide whether a label says "Again".
    struct Case
    {
        int state;
        bool reference, track;
        const char* referenceText;
        const char* trackText;
        bool referenceEnabled, trackEnabled;
    };
    const Case cases[] {
        { 0, false, false, "Learn Reference", "Learn My Track", true, true },
        { 0, true, false, "Learn Reference Again", "Learn My Track", true, true },
        { 5, true, true, "Learn Reference Again", "Learn My Track Again", true, true },
        { 1, false, true, "Cancel", "Learn My Track Again", true, false },      // capturing
        { 2, true, true, "Learn Reference Again", "Learn My Track Again", false, false }, // listening
        { 3, false, false, "Learn Reference", "Learn My Track", false, false }, // loudness passes
        { 4, true, false, "Learn Reference Again", "Cancel", false, true },     // learning the track
    };
    // One page serves all the cases, so each refresh must also undo the labels and disabled
    // buttons of the case before it.
    xelo::MatchPanel page (processor);
    for (const auto& c : cases)
    {
        processor.assistantState = c.state;
        processor.hasMatchReference = c.reference;
        processor.hasMatchSource = c.track;
        page.refresh();
        const auto where = "state " + juce::String (c.state) + (c.reference ? " reference" : "") + (c.track ? " track" : "");
        EXPECT_EQ (page.learnReferenceButton.getButtonText(), c.referenceText) << where;
        EXPECT_EQ (page.learnTrackButton.getButtonText(), c.trackText) << where;
        EXPECT_EQ (page.learnReferenceButton.isEnabled(), c.referenceEnabled) << where;
        EXPECT_EQ (page.learnTrackButton.isEnabled(), c.trackEnabled) << where;
        EXPECT_TRUE (page.clearButton.isEnabled()) << where;
    }
}

TEST_F (MatchPageTest, LearnButtonsStartTheirRunOrCancelABusyAssistant)
{
    xelo::MatchPanel page (processor);
    // Calling the handler directly runs it at once and bypasses the button's enabled state, which
    // the last part of this test relies on.
    page.learnReferenceButton.onClick();
    EXPECT_EQ (processor.assistantState, 1);
    page.refresh();
    EXPECT_EQ (page.learnReferenceButton.getButtonText(), "Cancel");

    page.learnReferenceButton.onClick();
    EXPECT_EQ (processor.assistantState, 0);
    EXPECT_EQ (processor.assistantMessage, "Assistant cancelled.");
    page.refresh();
    EXPECT_EQ (page.learnReferenceButton.getButtonText(), "Learn Reference");
    EXPECT_TRUE (page.learnReferenceButton.isEnabled() && page.learnTrackButton.isEnabled());

    page.learnTrackButton.onClick();
    EXPECT_EQ (processor.assistantState, 4);
    // The test does not refresh the page between these two clicks. The second must still cancel,
    // going by the processor's state.
    page.learnTrackButton.onClick();
    EXPECT_EQ (processor.assistantState, 0);

    // Whatever is running, a learning button never starts a second run over it.
    processor.startListening (0);
    ASSERT_EQ (processor.assistantState, 2);
    // A refreshed page would have this button disabled in state 2. Even if a click gets through,
    // it must end the run and leave the assistant idle rather than move it to state 4.
    page.learnTrackButton.onClick();
    EXPECT_EQ (processor.assistantState, 0);
    processor.cancelAssistant();
}

TEST_F (MatchPageTest, ClearForgetsBothSpectraButKeepsTheirLevels)
{
    learnBoth();
    xelo::MatchPanel page (processor);
    page.refresh();
    ASSERT_EQ (page.learnReferenceButton.getButtonText(), "Learn Reference Again");
    // Kept to show that clearing only drops the flags: the stored levels themselves stay in the
    // array.
    const float storedLevel = processor.matchReference[14];

    processor.assistantState = 2; // whatever the assistant does
    page.clearButton.onClick();
    // Back to idle, so that the labels read below depend on the cleared flags alone.
    processor.assistantState = 0;
    page.refresh();

    EXPECT_FALSE (processor.hasMatchReference || processor.hasMatchSource);
    EXPECT_EQ (page.learnReferenceButton.getButtonText(), "Learn Reference");
    EXPECT_EQ (page.learnTrackButton.getButtonText(), "Learn My Track");
    EXPECT_EQ (processor.matchReference[14], storedLevel);
    // The pending gains are checked because no audio block runs here to take them over. Clearing
    // must hand over zeros, or the old correction would go on sounding.
    for (const float gain : processor.matchEq.pendingGains)
        EXPECT_EQ (gain, 0.0f);
}

// Expected bounds are written out in full. In the first case the left column stacks two 30 px
// buttons and "Clear" with 8 px between them: 522 to 552, 560 to 590, then from 598. The help text
// ends at x = 846, 14 px from the right edge.
TEST_F (MatchPageTest, StripColumnsAndTheirNarrowAndLowEdges)
{
    using Rect = juce::Rectangle<int>;
    struct Case
    {
        int w, h;
        Rect reference, track, clear, amount, smoothing, help;
    };
    const Case cases[] {
        // The strip is (0, 488, 860, 200): content from y 516, 162 px high.
        { 860, 688, { 18, 522, 182, 30 }, { 18, 560, 182, 30 }, { 18, 598, 80, 26 }, { 222, 520, 122, 154 },
          { 352, 534, 102, 126 }, { 472, 516, 374, 162 } },
        // Narrower than the insets: the columns get no width, "Clear" keeps its 80 px.
        { 20, 688, { 18, 522, 0, 30 }, { 18, 560, 0, 30 }, { 18, 598, 80, 26 }, { 18, 520, 0, 154 },
          { 18, 534, 0, 126 }, { 14, 516, 0, 162 } },
        // Lower than the insets: nothing gets height.
        { 860, 15, { 18, 16, 182, 0 }, { 18, 16, 182, 0 }, { 18, 16, 80, 0 }, { 222, 14, 122, 0 },
          { 352, 28, 102, 0 }, { 472, 10, 374, 0 } },
    };
    for (const auto& c : cases)
    {
        xelo::MatchPanel page (processor);
        // Setting the size lays the children out at once, so their bounds can be read without a
        // running message loop.
        page.setSize (c.w, c.h);
        const auto where = juce::String (c.w) + " x " + juce::String (c.h);
        EXPECT_EQ (page.learnReferenceButton.getBounds(), c.reference) << where;
        EXPECT_EQ (page.learnTrackButton.getBounds(), c.track) << where;
        EXPECT_EQ (page.clearButton.getBounds(), c.clear) << where;
        EXPECT_EQ (page.amountKnob.getBounds(), c.amount) << where;
        EXPECT_EQ (page.smoothingKnob.getBounds(), c.smoothing) << where;
        EXPECT_EQ (page.helpArea, c.help) << where;
    }
}

// --- the display

class MatchDisplayTest : public MatchPageTest
{
protected:
    // The plot is inset 8 px at the sides and 6 px above and below, so it covers x 8 to 852 and y
    // 6 to 442, with 0 dB at y = 224.
    static constexpr int width = 860, height = 448;
    const juce::Rectangle<float> plot { 8.0f, 6.0f, (float) width - 16.0f, (float) height - 12.0f };
};

TEST_F (MatchDisplayTest, CorrectionIsFlatAtZeroAmountAndFollowsTheBellsAtFull)
{
    learnBoth();
    xelo::MatchDisplay display (processor);

    setParameter (xelo::id::matchAmount, 0.0f);
    // With an amount of 0 the bells add nothing, so the path is a level line: its bounds have no
    // height but still span the plot's full width.
    const auto flat = display.correctionPath (plot).getBounds();
    EXPECT_FLOAT_EQ (flat.getHeight(), 0.0f);
    EXPECT_FLOAT_EQ (flat.getY(), xelo::MatchDisplay::yForLevel (0.0f, plot));
    EXPECT_FLOAT_EQ (flat.getWidth(), plot.getWidth());

    // At full amount the curve spans what the fit asked of the bells: the match curve's
    // extremes, give or take the bells' overlap.
    setParameter (xelo::id::matchAmount, 100.0f);
    const auto full = display.correctionPath (plot).getBounds();
    // Two entries at each end are left out of the search for extremes. As y grows downwards, the
    // highest level belongs to the top of the path and the lowest to its bottom. The tolerance of
    // a tenth of the height is 43.6 px, about 3.6 dB.
    const auto [lowest, highest] = std::minmax_element (std::begin (processor.matchCurve) + 2, std::end (processor.matchCurve) - 2);
    EXPECT_NEAR (full.getY(), xelo::MatchDisplay::yForLevel (*highest, plot), 0.1f * plot.getHeight());
    EXPECT_NEAR (full.getBottom(), xelo::MatchDisplay::yForLevel (*lowest, plot), 0.1f * plot.getHeight());

    // A plot without width has no curve to draw.
    EXPECT_TRUE (display.correctionPath (plot.withWidth (0.0f)).isEmpty());
}

// Between -18 and 18 dB the scale is linear, about 12.1 px per dB, so 9 dB lands at (6 + 224) / 2
// = 115. Levels beyond that are held at the edge, which keeps the curve inside the plot.
TEST_F (MatchDisplayTest, LevelsBeyondEighteenDecibelsRunAlongTheEdges)
{
    struct Case
    {
        float db, y;
    };
    const float top = plot.getY(), bottom = plot.getBottom(), middle = plot.getCentreY();
    for (const auto c : { Case { 0.0f, middle }, Case { 18.0f, top }, Case { 40.0f, top }, Case { -18.0f, bottom }, Case { -99.0f, bottom },
                          Case { 9.0f, (top + middle) / 2.0f } })
        EXPECT_FLOAT_EQ (xelo::MatchDisplay::yForLevel (c.db, plot), c.y) << c.db;
}

TEST_F (MatchDisplayTest, CorrectionIsDrawnLitWhileTheModuleIsOnAndDimmedOff)
{
    learnBoth();
    setParameter (xelo::id::matchAmount, 100.0f);
    xelo::MatchDisplay display (processor);
    display.setSize (width, height);
    const auto colour = xelo::theme::moduleColours[xelo::module::matchEq];

    // Somewhere down a column of the plot, the curve crosses it in full colour only while on.
    auto litPixelsIn = [&] (const juce::Image& image, int x) {
        // Counts matches over the plot's height only, rows 6 to 441. The exact row of the curve
        // does not matter, just whether the column contains its full colour.
        int lit = 0;
        for (int y = 6; y < height - 6; ++y)
            lit += coloursMatch (image.getPixelAt (x, y), colour, 12) ? 1 : 0;
        return lit;
    };
    for (const bool on : { true, false })
    {
        setParameter (xelo::id::matchOn, on ? 1.0f : 0.0f);
        // A new canvas for each pass, so that lit pixels from the "on" pass cannot show up in the
        // "off" one.
        Canvas canvas (width, height);
        display.paintEntireComponent (canvas.g, false);
        for (const int x : { 120, 333, 600 })
            EXPECT_EQ (litPixelsIn (canvas.image, x) > 0, on) << x << (on ? " on" : " off");
    }

    // With one spectrum missing there is no correction.
    processor.hasMatchSource = false;
    // The loop above ended with the module off. It must be on again here, or the dimmed curve
    // alone would explain the absence of lit pixels.
    setParameter (xelo::id::matchOn, 1.0f);
    Canvas canvas (width, height);
    display.paintEntireComponent (canvas.g, false);
    EXPECT_EQ (litPixelsIn (canvas.image, 333), 0);
}

TEST_F (MatchDisplayTest, ZeroSizedDisplayDrawsNothing)
{
    // With both spectra learned there is a correction to draw, so an empty result can only come
    // from the missing area.
    learnBoth();
    xelo::MatchDisplay display (processor);
    expectNothingDrawnWithoutArea (display);
}
} // namespace
