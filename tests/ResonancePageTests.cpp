/*
 * Checks a panel and its display against a real processor, in three ways: by numbers held per
 * band, by component bounds and by pixels of painted images. Readings travel from an atomic array
 * in the processor, through the page's refresh(), into the display's reduction array, which the
 * readout and the painting then use. Tests enter that path at whichever point they need, either
 * publishing a reading and refreshing, or writing the held array directly. No audio is processed,
 * so the values come from the tests themselves.
 */
#include "PaintSupport.h"
#include "ProcessorTestSupport.h"
#include "editor/Theme.h"
#include "pages/FrequencyAxis.h"
#include "pages/ResonancePanel.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// GoogleTest builds a new fixture for each test, so parameters and published readings never carry
// over. Pages and displays are locals of the test bodies and are destroyed before the processor
// they refer to.
class ResonancePageTest : public ::testing::Test
{
protected:
    // Stands in for the audio side. The page's held value does not change until refresh() is
    // called. Relaxed order is enough, as the test stores and refreshes on one thread.
    void publish (int band, float reductionDb)
    {
        processor.resonance.reductionDisplay[(size_t) band].store (reductionDb, std::memory_order_relaxed);
    }

    void setParameter (const juce::String& id, float value) { xelo::test::setParameter (processor, id, value); }

    xelo::XeloMasterProcessor processor;
};

TEST_F (ResonancePageTest, HeldReductionRisesAtOnceAndFallsByAFifthPerTick)
{
    struct Case
    {
        float held, reading, after;
    };
    // A reading that is not above the held value does not hold it: the held value still falls.
    const Case cases[] {
        { 0.0f, 5.0f, 5.0f }, { 5.0f, 9.0f, 9.0f }, { 5.0f, 5.0f, 4.0f }, { 5.0f, 4.5f, 4.0f }, { 5.0f, 0.0f, 4.0f }, { 0.0f, 0.0f, 0.0f },
    };
    xelo::ResonancePanel page (processor);
    // Each case gets its own band, so a single refresh() is one tick for all of them and also
    // shows that bands are held independently.
    for (int band = 0; band < (int) std::size (cases); ++band)
    {
        page.display.reduction[(size_t) band] = cases[band].held;
        publish (band, cases[band].reading);
    }
    page.refresh();
    for (int band = 0; band < (int) std::size (cases); ++band)
        EXPECT_FLOAT_EQ (page.display.reduction[(size_t) band], cases[band].after) << band;

    // The module's full 12 dB, then nothing: 22 ticks (0.73 s) until it is below 0.1 dB.
    publish (0, 12.0f);
    // Band 0 still holds 5 from the first case, and 12 is above it, so one tick lifts it to the
    // full 12 before the decay is counted.
    page.refresh();
    publish (0, 0.0f);
    int ticks = 0;
    // Each tick leaves four fifths: 12 * 0.8^21 is about 0.111 and 12 * 0.8^22 about 0.089, hence
    // 22. The limit of 100 ends the loop if the value ever stops falling.
    while (page.display.reduction[0] >= 0.1f && ticks < 100)
    {
        page.refresh();
        ++ticks;
    }
    EXPECT_EQ (ticks, 22);
}

TEST_F (ResonancePageTest, ReadoutShowsTheStrongestBandAndTurnsHotAboveEightDecibels)
{
    struct Case
    {
        float strongest;
        const char* value;
        bool hot;
    };
    // The colour follows the unrounded value: 8.0 and 8.04 both read "-8.0 dB", but only the
    // second is above the limit. Zero keeps its minus sign.
    const Case cases[] {
        { 0.0f, "-0.0 dB", false }, { 3.04f, "-3.0 dB", false }, { 8.0f, "-8.0 dB", false }, { 8.04f, "-8.0 dB", true }, { 12.0f, "-12.0 dB", true },
    };
    for (const auto& c : cases)
    {
        xelo::ResonancePanel page (processor);
        page.display.reduction[17] = c.strongest;
        // A second, weaker band tells the maximum from a sum or from the last band that is not
        // zero.
        page.display.reduction[80] = c.strongest * 0.5f;
        const auto readout = page.readout();
        EXPECT_EQ (readout.caption, "TAMING NOW");
        EXPECT_EQ (readout.value, c.value) << c.strongest;
        EXPECT_EQ (readout.colour, c.hot ? xelo::theme::hot : xelo::theme::text) << c.strongest;
    }
}

TEST_F (ResonancePageTest, ListenSwitchLivesInTheProcessor)
{
    processor.resonanceListen.store (true);
    xelo::ResonancePanel page (processor);
    EXPECT_TRUE (page.listenButton.getToggleState()); // an editor opened while listening shows it

    page.listenButton.setToggleState (false, juce::dontSendNotification);
    // Setting the toggle with dontSendNotification does not run onClick, so the handler is called
    // by hand. It has to take the new state from the button.
    page.listenButton.onClick();
    EXPECT_FALSE (processor.resonanceListen.load());
    page.listenButton.setToggleState (true, juce::dontSendNotification);
    page.listenButton.onClick();
    EXPECT_TRUE (processor.resonanceListen.load());
    EXPECT_TRUE (page.listenButton.getClickingTogglesState());
}

TEST_F (ResonancePageTest, StripHoldsSixKnobsTheSwitchAndTheReadout)
{
    xelo::ResonancePanel page (processor);
    // The display ends at 480, 8 pixels above the strip. The first and last knobs are 530 apart,
    // which is five steps of 106: a 98 wide knob and a gap of 8.
    page.setSize (860, 688); // the strip is (0, 488, 860, 200)
    EXPECT_EQ (page.display.getBounds(), juce::Rectangle<int> (0, 32, 860, 448));
    EXPECT_EQ (page.listenButton.getBounds(), juce::Rectangle<int> (654, 520, 184, 30));
    EXPECT_EQ (page.readoutArea, juce::Rectangle<int> (654, 556, 184, 118));
    EXPECT_EQ (page.amountKnob.getBounds(), juce::Rectangle<int> (16, 528, 98, 138));
    EXPECT_EQ (page.toKnob.getBounds(), juce::Rectangle<int> (546, 528, 98, 138));
    EXPECT_EQ (page.amountKnob.slider.getTooltip(), "How much of each resonance is taken away (up to 12 dB).");

    // Bound by identifier: a change of the parameter shows on its knob.
    setParameter (xelo::id::resHi, 5000.0f);
    EXPECT_NEAR (page.toKnob.slider.getValue(), 5000.0, 1.0);

    // Too small for anything: no size goes negative.
    page.setSize (24, 30);
    for (auto* c : { (juce::Component*) &page.amountKnob, (juce::Component*) &page.toKnob, (juce::Component*) &page.listenButton })
        EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0);
    EXPECT_GE (page.readoutArea.getHeight(), 0);
}

// --- the display

class ResonanceDisplayTest : public ResonancePageTest
{
protected:
    juce::Image paint (xelo::ResonanceDisplay& display)
    {
        Canvas canvas (width, height);
        display.paintEntireComponent (canvas.g, false);
        return canvas.image;
    }

    static constexpr int width = 860, height = 448;
    // Has to agree with the inset the display uses when painting, since the tests turn frequencies
    // into pixel columns with it. Here it is 844 by 436.
    const juce::Rectangle<float> plot { 8.0f, 6.0f, (float) width - 16.0f, (float) height - 12.0f };
};

TEST_F (ResonanceDisplayTest, ReductionHangsFromTheTopOfItsBand)
{
    xelo::ResonanceDisplay display (processor.parameters, processor.displayFeed);
    display.setSize (width, height);
    const auto idle = paint (display);

    // With 96 bands spaced evenly in pitch from 20 Hz over a factor of 1000, the centre is 20 *
    // 1000^(60.5 / 96), about 1555 Hz.
    const int band = 60; // about 1.5 kHz, clear of the grid's decade lines
    display.reduction[(size_t) band] = 12.0f;
    const auto taming = paint (display);

    const auto centre = 20.0f * std::pow (1000.0f, ((float) band + 0.5f) / 96.0f);
    const int x = (int) std::lround (xelo::axis::xForFrequency (centre, plot));
    // 6 + 436 / 3 gives 151, so the probes below are at y = 78, inside the bar, and y = 157, just
    // under its tip.
    const int depth = (int) (6.0f + 12.0f / 36.0f * plot.getHeight()); // a third of the way down
    // Red must lead both other channels by more than 60, so greys and whites do not count however
    // bright they are.
    auto reddish = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60; };

    EXPECT_TRUE (reddish (taming.getPixelAt (x, depth / 2 + 3)));
    EXPECT_FALSE (reddish (taming.getPixelAt (x, depth + 6)));       // below the tip
    EXPECT_FALSE (reddish (taming.getPixelAt (x + 40, depth / 2 + 3))); // three bands over
    // Idle, nothing red along the top edge.
    for (int column = 8; column < width - 8; column += 4)
        ASSERT_FALSE (reddish (idle.getPixelAt (column, 8))) << column;
}

TEST_F (ResonanceDisplayTest, TintedRangeSpansTheTwoKnobsInEitherOrder)
{
    xelo::ResonanceDisplay display (processor.parameters, processor.displayFeed);
    display.setSize (width, height);
    const int y = height / 2; // below the hint, above any spectrum of silence
    auto columnOf = [&] (float hz) { return (int) std::lround (xelo::axis::xForFrequency (hz, plot)); };

    setParameter (xelo::id::resLo, 400.0f);
    setParameter (xelo::id::resHi, 4000.0f);
    const auto straight = paint (display);
    setParameter (xelo::id::resLo, 4000.0f);
    setParameter (xelo::id::resHi, 400.0f);
    const auto crossed = paint (display);

    // One column below the range, one inside and one above. Swapped knobs must give exactly the
    // same pixels, hence the tolerance of 0.
    for (const float hz : { 150.0f, 1300.0f, 11000.0f })
        EXPECT_TRUE (coloursMatch (crossed.getPixelAt (columnOf (hz), y), straight.getPixelAt (columnOf (hz), y), 0)) << hz;
    // Equal images alone would also pass with no tint at all, so the inside must differ from the
    // outside, and both outsides must look alike.
    EXPECT_FALSE (coloursMatch (straight.getPixelAt (columnOf (1300.0f), y), straight.getPixelAt (columnOf (150.0f), y), 1));
    EXPECT_TRUE (coloursMatch (straight.getPixelAt (columnOf (11000.0f), y), straight.getPixelAt (columnOf (150.0f), y), 1));
}

TEST_F (ResonanceDisplayTest, ZeroSizedDisplayDrawsNothing)
{
    xelo::ResonanceDisplay display (processor.parameters, processor.displayFeed);
    // Every band is full, so an empty result comes from the missing area and not from a lack of
    // anything to draw. setSize() is never called, which leaves the component at zero by zero.
    display.reduction.fill (12.0f);
    expectNothingDrawnWithoutArea (display);
}
} // namespace
