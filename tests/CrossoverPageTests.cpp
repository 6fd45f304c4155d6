/*
 * Drives four module panels, their crossover display and the vectorscope through a real processor,
 * with made-up mouse events, parameter writes and audio frames instead of a window on screen.
 * Input goes in through mouse handlers, parameters, peak meters or the scope ring. The result is
 * read back as logged gestures, public component state, bounds, or pixels of an off-screen canvas.
 * Values shown on meters and the scope change only when a panel is refreshed, so those cases feed
 * data, refresh, and then look. The pixel positions and colours they expect are worked out from
 * the layout and drawing rules, so a change to either has to be carried over here.
 */
#include "GestureLog.h"
#include "MouseSupport.h"
#include "PaintSupport.h"
#include "ProcessorTestSupport.h"
#include "ScopeSupport.h"
#include "editor/Theme.h"
#include "pages/CrossoverDisplay.h"
#include "pages/DynamicsPanel.h"
#include "pages/ExciterPanel.h"
#include "pages/ImagerPanel.h"
#include "pages/TransientsPanel.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// The four three-band pages: the crossover display they share, their band painters and strips,
// and the Imager's vectorscope.
namespace
{
using Rect = juce::Rectangle<int>;
using RectF = juce::Rectangle<float>;

// Hides the concrete page type so one loop can run over different panels. The two functions belong
// together: crossover may only be given a panel that make of the same case has built.
struct PageCase
{
    const char* name;
    std::function<std::unique_ptr<xelo::ModulePanel> (xelo::XeloMasterProcessor&)> make;
    std::function<xelo::CrossoverDisplay& (xelo::ModulePanel&)> crossover;
    const char* lowEdge;
    const char* highEdge;
};

// Neither lambda captures anything; the page type is baked in by the template. The static_cast
// does no check at run time, so mixing the functions of two cases would be undefined behaviour
// rather than a failed expectation.
template <typename Page>
PageCase pageCase (const char* name, const char* low, const char* high)
{
    return { name, [] (xelo::XeloMasterProcessor& p) { return std::make_unique<Page> (p); },
             [] (xelo::ModulePanel& page) -> xelo::CrossoverDisplay& { return static_cast<Page&> (page).crossover; }, low, high };
}

const PageCase pageCases[] {
    pageCase<xelo::DynamicsPanel> ("Dynamics", "dyn_xover1", "dyn_xover2"),
    pageCase<xelo::TransientsPanel> ("Transients", "tr_xover1", "tr_xover2"),
    pageCase<xelo::ExciterPanel> ("Exciter", "exc_xover1", "exc_xover2"),
    pageCase<xelo::ImagerPanel> ("Imager", "img_xover1", "img_xover2"),
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// processor and no parameter change, meter peak or scope frame leaks into the next. Panels and
// displays made in a test body are destroyed before the processor they refer to.
class CrossoverPageTest : public ::testing::Test
{
protected:
    // The id must exist: getParameter returns null for an unknown one, and it is dereferenced here
    // without a check.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    float value (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }
    // Takes the value in the parameter's own unit, such as 4000 for 4 kHz, not the normalised 0 to
    // 1 that setValueNotifyingHost expects.
    void set (const juce::String& id, float realValue) { xelo::test::setParameter (processor, id, realValue); }

    xelo::XeloMasterProcessor processor;
};

// --- the crossover display

TEST_F (CrossoverPageTest, EveryEdgeDragIsOneGestureClampedToItsOwnRange)
{
    enum Target { farLeft, farRight, stay };
    for (const auto& page : pageCases)
    {
        // Four pages, two edges and three targets make 24 separate drags; the text in "where"
        // tells which one failed.
        for (const int edge : { 0, 1 })
        {
            for (const Target target : { farLeft, farRight, stay })
            {
                // A new processor for each drag keeps the other edge where this run needs it. With
                // a shared one, the end position of one drag would be the start of the next, and
                // the 600 Hz set for the low edge would still hold when the high edge is dragged.
                xelo::XeloMasterProcessor fresh;
                const auto panel = page.make (fresh);
                panel->setSize (860, 688);
                auto& display = page.crossover (*panel);
                const juce::String ids[] { page.lowEdge, page.highEdge };
                auto& dragged = *fresh.parameters.getParameter (ids[edge]);
                auto& other = *fresh.parameters.getParameter (ids[1 - edge]);
                // The low edge's range reaches past a high edge at 600 Hz: it must still go to its end.
                if (edge == 0)
                    other.setValueNotifyingHost (other.convertTo0to1 (600.0f));
                // Read after the other edge has been moved and before the press, so in the stay
                // case it shows that a click without a drag leaves the value exactly as it was.
                const float before = dragged.convertFrom0to1 (dragged.getValue());
                const auto where = juce::String (page.name) + " edge " + juce::String (edge) + " target " + juce::String ((int) target);

                // The log is attached only now, so the 600 Hz write above is not counted among the
                // writes of the drag. An entry with a plus is the begin of a gesture, one with a
                // minus its end.
                GestureLog log (fresh);
                const std::vector<juce::String> begun { "+" + ids[edge] }, ended { "+" + ids[edge], "-" + ids[edge] };
                // Taken once, before the drag, because the edge moves along with its parameter.
                // Asking again inside the loop would make the steps depend on how far the edge had
                // already come.
                const float x = display.edgeX (edge);
                display.mouseDown (mouseAt (display, { x, 100.0f }));
                EXPECT_EQ (log.gestures, begun) << where;

                if (target != stay)
                {
                    // Both targets lie 400 px outside the display, so the value is stopped by the
                    // parameter's range and not by the mouse running out of room. On an 860 px
                    // display the right target is x = 1260.
                    const float endX = target == farLeft ? -400.0f : (float) display.getWidth() + 400.0f;
                    for (int step = 1; step <= 4; ++step)
                        display.mouseDrag (mouseAt (display, { x + (endX - x) * (float) step / 4.0f, 120.0f }));
                    EXPECT_EQ (log.gestures, begun) << where << ": no gesture while dragging";
                    // Each of the four drag events must write, even when the pointer has already
                    // left the display. Going left, step 3 is at x / 4 - 300, which is negative at
                    // these widths, and step 4 at -400; both still count.
                    EXPECT_EQ (log.writesTo (ids[edge]), 4) << where;
                }
                // Here the size counts parameters and not single writes: four writes to the
                // dragged edge give 1. A second entry would mean that the drag pushed the other
                // edge along.
                EXPECT_EQ (log.writes.size(), target == stay ? 0u : 1u) << where << ": nothing else written";
                // The release comes back at the starting x on purpose. If mouseUp took a value
                // from its own position, the edge would jump back and the final check against the
                // end of the range would fail.
                display.mouseUp (mouseAt (display, { x, 100.0f }));
                EXPECT_EQ (log.gestures, ended) << where;
                EXPECT_EQ (display.gestureParameter, nullptr) << where;
                EXPECT_EQ (display.dragEdge, -1) << where;

                // The ends of the crossover ranges: 40 to 2000 Hz low, 500 to 16000 Hz high.
                const float ends[2][2] { { 40.0f, 2000.0f }, { 500.0f, 16000.0f } };
                // For example, the high edge dragged far left gives ends[1][0] = 500 Hz, while the
                // low edge dragged far right gives ends[0][1] = 2000 Hz, although the high edge
                // stands at 600 Hz.
                const float expected = target == stay ? before : ends[edge][target == farLeft ? 0 : 1];
                EXPECT_FLOAT_EQ (fresh.parameters.getRawParameterValue (ids[edge])->load(), expected) << where;
            }
        }
    }
}

TEST_F (CrossoverPageTest, AStaleGestureIsEndedBeforeTheNextBegins)
{
    xelo::CrossoverDisplay display (processor.parameters, xelo::id::dynX1, xelo::id::dynX2, juce::Colours::orange);
    display.setSize (860, 300);
    GestureLog log (processor);

    // A release that never arrived: the next press ends the open gesture first.
    display.mouseDown (mouseAt (display, { display.edgeX (0), 50.0f }));
    // No mouseUp has come for the low edge yet. The end of its gesture has to be logged before the
    // begin of the high edge's, which is why the whole sequence is compared in order and not just
    // its entries.
    display.mouseDown (mouseAt (display, { display.edgeX (1), 50.0f }));
    display.mouseUp (mouseAt (display, { display.edgeX (1), 50.0f }));
    const std::vector<juce::String> expected { "+dyn_xover1", "-dyn_xover1", "+dyn_xover2", "-dyn_xover2" };
    EXPECT_EQ (log.gestures, expected);

    // A press away from both edges starts nothing, and its drag and release change nothing.
    log.clear();
    // Halfway lies out of reach of both edges only while they stand more than 16 px apart, since
    // each can be grabbed from up to 8 px away.
    const float between = (display.edgeX (0) + display.edgeX (1)) / 2.0f;
    display.mouseDown (mouseAt (display, { between, 50.0f }));
    display.mouseDrag (mouseAt (display, { 10.0f, 50.0f }));
    display.mouseUp (mouseAt (display, { 10.0f, 50.0f }));
    EXPECT_TRUE (log.gestures.empty());
    EXPECT_TRUE (log.writes.empty());

    // Gone in the middle of a drag: its gesture does not stay open behind it.
    {
        // The inner block exists so that the display is destroyed with the button still down. The
        // log was cleared and has stayed empty since, so its two entries must be the press and the
        // end sent by the destructor.
        xelo::CrossoverDisplay doomed (processor.parameters, xelo::id::dynX1, xelo::id::dynX2, juce::Colours::orange);
        doomed.setSize (860, 300);
        doomed.mouseDown (mouseAt (doomed, { doomed.edgeX (0), 50.0f }));
    }
    EXPECT_EQ (log.gestures, (std::vector<juce::String> { "+dyn_xover1", "-dyn_xover1" }));
}

TEST_F (CrossoverPageTest, HitTakesTheHighEdgeFirstWithinEightPixels)
{
    xelo::CrossoverDisplay display (processor.parameters, xelo::id::dynX1, xelo::id::dynX2, juce::Colours::orange);
    display.setSize (860, 300);
    enum Anchor { atLow, atHigh, midway };
    struct Case
    {
        float lowHz, highHz;
        // The pointer position is given relative to an edge, or to the middle between them, so the
        // rows need not know how hertz map to pixels.
        Anchor anchor;
        float offset;
        int expected;
    };
    // The 600 / 620 Hz rows also say how close the edges are: the high one is within 8 px of the
    // low one, but no longer within 8 px of a point 7 px further left. That point therefore falls
    // to the low edge, while the spot right on the low edge goes to the high one.
    const Case cases[] {
        { 150.0f, 4000.0f, atLow, 0.0f, 0 },
        { 150.0f, 4000.0f, atLow, -7.9f, 0 },
        { 150.0f, 4000.0f, atLow, 8.05f, -1 }, // just out of reach
        { 150.0f, 4000.0f, atHigh, 7.9f, 1 },
        { 150.0f, 4000.0f, midway, 0.0f, -1 },
        // Closer than 16 px: between them, within reach of both, the high edge wins.
        { 600.0f, 620.0f, midway, 0.0f, 1 },
        { 600.0f, 620.0f, atLow, 0.0f, 1 },
        { 600.0f, 620.0f, atLow, -7.0f, 0 },
        // Crossed over: each edge is still found where it stands.
        { 1900.0f, 600.0f, atLow, 0.0f, 0 },
        { 1900.0f, 600.0f, atHigh, 0.0f, 1 },
    };
    for (const auto& c : cases)
    {
        set (xelo::id::dynX1, c.lowHz);
        set (xelo::id::dynX2, c.highHz);
        // Read again for every row, after both parameters are set, because the edge positions
        // follow them.
        const float x0 = display.edgeX (0), x1 = display.edgeX (1);
        const float x = (c.anchor == atLow ? x0 : c.anchor == atHigh ? x1 : (x0 + x1) / 2.0f) + c.offset;
        EXPECT_EQ (display.hit (x), c.expected) << c.lowHz << " / " << c.highHz << " at " << x;
    }
}

TEST_F (CrossoverPageTest, ADisplayWithoutAPlotDrawsNothingAndSetsNothing)
{
    xelo::CrossoverDisplay display (processor.parameters, xelo::id::dynX1, xelo::id::dynX2, juce::Colours::orange);
    // Red serves as a tell-tale: if a band painter were called although there is no plot, the
    // pixel checked at the end would turn red.
    display.paintBand = [] (juce::Graphics& g, RectF, int) { g.fillAll (juce::Colours::red); };
    expectNothingDrawnWithoutArea (display);

    // Too small for a plot: the pocket alone, and no edge to grab.
    GestureLog log (processor);
    // The plot is inset by 8 px at the left and right and by 6 px at the top and bottom. A width
    // of 14 leaves 14 - 16 = -2 px and a height of 12 leaves 12 - 12 = 0, so each size fails in
    // its own direction.
    for (const auto size : { Rect (0, 0, 0, 0), Rect (0, 0, 14, 300), Rect (0, 0, 400, 12) })
    {
        display.setBounds (size);
        // The last two positions are where the display itself says its edges are, the likeliest
        // places for a press to catch one by mistake.
        for (const float x : { 0.0f, 8.0f, display.edgeX (0), display.edgeX (1) })
        {
            display.mouseDown (mouseAt (display, { x, 0.0f }));
            display.mouseDrag (mouseAt (display, { x + 50.0f, 0.0f }));
            display.mouseUp (mouseAt (display, { x + 50.0f, 0.0f }));
        }
        EXPECT_TRUE (log.gestures.empty()) << size.toString();
        EXPECT_TRUE (log.writes.empty()) << size.toString();
    }
    display.setSize (14, 300);
    Canvas canvas (14, 300);
    display.paintEntireComponent (canvas.g, false);
    EXPECT_FALSE (canvas.isBlank());
    EXPECT_FALSE (coloursMatch (canvas.at (7, 150), juce::Colours::red));
}

TEST_F (CrossoverPageTest, EdgesLightUpUnderTheMouseAndWhileDragged)
{
    const auto colour = xelo::theme::moduleColours[xelo::module::dynamics];
    xelo::CrossoverDisplay display (processor.parameters, xelo::id::dynX1, xelo::id::dynX2, colour);
    display.setSize (860, 300);
    // Paints the whole display again on every call, so the colour reflects the state at that
    // moment. The pixel is in the column that contains the edge, halfway down, where 150 is half
    // of the height of 300.
    auto barColour = [&] (int edge) {
        Canvas canvas (860, 300);
        display.paintEntireComponent (canvas.g, false);
        return canvas.at ((int) std::floor (display.edgeX (edge)), 150);
    };
    EXPECT_TRUE (coloursMatch (barColour (0), colour));
    EXPECT_TRUE (coloursMatch (barColour (1), colour));

    // Three pixels off is within the reach of 8 but beside the edge itself, so hovering must use
    // the same tolerance as grabbing. The 30 px used further down is well outside it.
    display.mouseMove (mouseAt (display, { display.edgeX (1) + 3.0f, 150.0f }));
    EXPECT_EQ (display.hoverEdge, 1);
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);
    EXPECT_TRUE (coloursMatch (barColour (1), xelo::theme::text));
    EXPECT_TRUE (coloursMatch (barColour (0), colour));

    display.mouseMove (mouseAt (display, { display.edgeX (1) + 30.0f, 150.0f }));
    EXPECT_EQ (display.hoverEdge, -1);
    EXPECT_TRUE (display.getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_TRUE (coloursMatch (barColour (1), colour));

    // Dragged, the edge stays lit after the mouse has left the display; released, it goes out.
    display.mouseMove (mouseAt (display, { display.edgeX (0), 150.0f }));
    display.mouseDown (mouseAt (display, { display.edgeX (0), 150.0f }));
    // Leaving clears hoverEdge, so from here on only the drag in progress can keep the edge lit.
    // The release then comes from outside the display and must not light it up again as hovered.
    display.mouseExit (mouseAt (display, { -20.0f, 150.0f }));
    EXPECT_EQ (display.hoverEdge, -1);
    EXPECT_TRUE (coloursMatch (barColour (0), xelo::theme::text));
    display.mouseUp (mouseAt (display, { -20.0f, 150.0f }));
    EXPECT_TRUE (coloursMatch (barColour (0), colour));
}

TEST_F (CrossoverPageTest, BandAreasRunFromEdgeToEdgeInBandOrder)
{
    xelo::CrossoverDisplay display (processor.parameters, xelo::id::excX1, xelo::id::excX2, juce::Colours::orange);
    display.setSize (860, 300);
    std::vector<std::pair<int, RectF>> painted;
    display.paintBand = [&] (juce::Graphics&, RectF area, int band) { painted.emplace_back (band, area); };
    Canvas canvas (860, 300);
    display.paintEntireComponent (canvas.g, false);

    const float x0 = display.edgeX (0), x1 = display.edgeX (1);
    ASSERT_EQ (painted.size(), 3u);
    // The plot runs from x = 8 to 852 and from y = 6 for 300 - 12 = 288 px. Rectangles are
    // compared exactly, so neighbouring bands must share the very same edge position, with no gap
    // or overlap from rounding.
    EXPECT_EQ (painted[0], std::make_pair (0, RectF (8.0f, 6.0f, x0 - 8.0f, 288.0f)));
    EXPECT_EQ (painted[1], std::make_pair (1, RectF (x0, 6.0f, x1 - x0, 288.0f)));
    EXPECT_EQ (painted[2], std::make_pair (2, RectF (x1, 6.0f, 852.0f - x1, 288.0f)));
}

// --- texts

TEST (CrossoverPageTexts, LabelsAndReadouts)
{
    // These are static functions, so no processor is needed. A reduction always carries a minus,
    // even at zero, while activity and width show no sign at zero. Widths lose their decimal when
    // it is zero. Mode index 4 has no name, which leaves the band name and its two spaces.
    const std::pair<juce::String, juce::String> cases[] {
        { xelo::CrossoverDisplay::edgeLabel (150.0f), "150 Hz" },
        { xelo::CrossoverDisplay::edgeLabel (999.6f), "1000 Hz" }, // a fraction below: still hertz
        { xelo::CrossoverDisplay::edgeLabel (1000.0f), "1.00 kHz" },
        { xelo::CrossoverDisplay::edgeLabel (4000.0f), "4.00 kHz" },
        { xelo::CrossoverDisplay::edgeLabel (16000.0f), "16.00 kHz" },
        { xelo::DynamicsPanel::reductionText (0.0f), "-0.0" },
        { xelo::DynamicsPanel::reductionText (3.04f), "-3.0" },
        { xelo::TransientsPanel::activityText (2.5f), "+2.5" },
        { xelo::TransientsPanel::activityText (-9.0f), "-9.0" },
        { xelo::TransientsPanel::activityText (0.0f), "0.0" },
        { xelo::ImagerPanel::widthText (0, 35.5f), "Low  +35.5%" },
        { xelo::ImagerPanel::widthText (0, -100.0f), "Low  -100%" },
        { xelo::ImagerPanel::widthText (1, 0.0f), "Mid  0%" },
        { xelo::ImagerPanel::widthText (2, 20.0f), "High  +20%" },
        { xelo::ExciterPanel::bandText (0, 1), "Low  Tube" },
        { xelo::ExciterPanel::bandText (2, 3), "High  Retro" },
        { xelo::ExciterPanel::bandText (1, 4), "Mid  " },
        { xelo::Vectorscope::correlationText (1.0f), "1.00" },
        { xelo::Vectorscope::correlationText (-1.0f), "-1.00" },
        { xelo::Vectorscope::correlationText (0.0f), "0.00" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (text, expected);
}

TEST_F (CrossoverPageTest, EdgeLabelsReadTheParameter)
{
    // The display labels what the parameter holds: 1000 Hz goes in and about 999.9997 comes back.
    xelo::CrossoverDisplay display (processor.parameters, xelo::id::dynX1, xelo::id::dynX2, juce::Colours::orange);
    set (xelo::id::dynX1, 999.6f);
    EXPECT_EQ (xelo::CrossoverDisplay::edgeLabel (display.edgeHz (0)), "1000 Hz");
    set (xelo::id::dynX2, 4000.0f);
    EXPECT_EQ (xelo::CrossoverDisplay::edgeLabel (display.edgeHz (1)), "4.00 kHz");
}

// --- meters and band painters

TEST_F (CrossoverPageTest, MetersShowANewPeakAtOnceAndOtherwiseFall)
{
    xelo::DynamicsPanel dynamics (processor);
    xelo::TransientsPanel transients (processor);
    struct Tick
    {
        float raised;   // 0: nothing new this tick
        float expected;
    };
    // Reductions are 0 or more; activity keeps its sign, and a smaller change of either sign
    // never replaces the one shown.
    const Tick reductionTicks[] { { 6.0f, 6.0f }, { 0.0f, 5.1f }, { 3.0f, 4.335f }, { 8.0f, 8.0f } };
    // A shown value falls to 0.85 of itself per tick: 6 becomes 5.1, then 4.335. A new peak wins
    // only if its size is larger than the fallen value, so +4 does not replace -5.1, but +9
    // replaces what is left of it. Every row builds on the row before, so their order matters.
    const Tick activityTicks[] { { -6.0f, -6.0f }, { 4.0f, -5.1f }, { 0.0f, -4.335f }, { 9.0f, 9.0f }, { -2.0f, 7.65f } };
    // Band 1 is left out so that the checks at the end can show that a peak raised in one band
    // does not spill into its neighbour.
    for (const int band : { 0, 2 })
    {
        for (const auto& t : reductionTicks)
        {
            // The peak goes in before the refresh that collects it. Collecting also uses it up;
            // otherwise the second row, which raises nothing, would show 6 again and not 5.1.
            processor.multibandDynamics.gainReductionDb[band].raise (t.raised);
            dynamics.refresh();
            EXPECT_NEAR (dynamics.reduction[band], t.expected, 1.0e-4f) << band;
        }
        for (const auto& t : activityTicks)
        {
            processor.transients.activityDb[band].raiseMagnitude (t.raised);
            transients.refresh();
            EXPECT_NEAR (transients.activity[band], t.expected, 1.0e-4f) << band;
        }
    }
    EXPECT_EQ (dynamics.reduction[1], 0.0f);
    EXPECT_EQ (transients.activity[1], 0.0f);
}

// The box of a band meter in a 100 x 200 band at the origin: 26 px wide from x = 37, 110 px
// high from y = 30.
constexpr int meterColumn = 50, meterTop = 30, meterHeight = 110;

TEST_F (CrossoverPageTest, DynamicsReductionHangsFromTheTopOfItsBox)
{
    xelo::DynamicsPanel page (processor);
    set (xelo::id::dyn (0, "thresh"), -90.0f); // its line at the bottom, out of the way
    const auto box = xelo::theme::bg.withAlpha ((juce::uint8) 0xb2);
    // The bar is translucent and lies on a translucent box, so the expected pixel is the blend of
    // both and not the plain theme colour.
    const auto bar = box.overlaidWith (xelo::theme::hot.withAlpha ((juce::uint8) 0xd9));
    struct Case
    {
        float reduction;
        float depth; // where in the box, from its top
        bool filled;
    };
    // The two 6 dB rows close in on the end of the bar: the samples at y = 30 + 44 = 74 and 30 +
    // 66 = 96 lie on either side of the box's middle at 85. With 12 dB and with 30 dB the bar
    // reaches almost to the bottom.
    const Case cases[] { { 0.0f, 0.1f, false }, { 6.0f, 0.4f, true }, { 6.0f, 0.6f, false }, { 12.0f, 0.95f, true }, { 30.0f, 0.95f, true } };
    for (const auto& c : cases)
    {
        // Set directly instead of through a peak and a refresh, so the bar is drawn from exactly
        // this number with no fall applied.
        page.reduction[0] = c.reduction;
        Canvas canvas (100, 200);
        page.paintBandMeter (canvas.g, RectF (0.0f, 0.0f, 100.0f, 200.0f), 0);
        const auto pixel = canvas.at (meterColumn, meterTop + (int) (c.depth * meterHeight));
        EXPECT_TRUE (coloursMatch (pixel, c.filled ? bar : box, 4)) << c.reduction << " dB at " << c.depth;
    }
}

TEST_F (CrossoverPageTest, TransientsBarsRiseForBoostsAndHangForCuts)
{
    xelo::TransientsPanel page (processor);
    const auto box = xelo::theme::bg.withAlpha ((juce::uint8) 0xb2);
    const auto up = box.overlaidWith (page.colour.withAlpha ((juce::uint8) 0xe6));
    const auto down = box.overlaidWith (xelo::theme::hot.withAlpha ((juce::uint8) 0xe6));
    constexpr int centre = meterTop + meterHeight / 2; // 85
    struct Case
    {
        float activity;
        int y;
        juce::Colour expected;
    };
    // +2.5 dB fills 2.5/18 of the box above the centre (15 px); -9 dB half of it below.
    const Case cases[] {
        { 2.5f, centre - 12, up }, { 2.5f, centre - 18, box }, { 2.5f, centre + 5, box },
        { -9.0f, centre + 50, down }, { -9.0f, centre - 5, box },
        { 0.0f, centre - 5, box }, { 0.0f, centre + 5, box },
    };
    for (const auto& c : cases)
    {
        // At +2.5 dB the bar is 2.5 / 18 x 110 = 15.3 px tall, so 12 px above the centre is filled
        // and 18 px is not. At -9 dB it is 55 px, down to the box's lower end at 140, so the
        // sample at 135 is filled.
        page.activity[1] = c.activity;
        Canvas canvas (100, 200);
        page.paintBandMeter (canvas.g, RectF (0.0f, 0.0f, 100.0f, 200.0f), 1);
        EXPECT_TRUE (coloursMatch (canvas.at (meterColumn, c.y), c.expected, 4)) << c.activity << " dB at y " << c.y;
    }
}

TEST_F (CrossoverPageTest, NarrowBandsDrawNothingWhereTheirPainterSaysSo)
{
    xelo::DynamicsPanel dynamics (processor);
    xelo::TransientsPanel transients (processor);
    xelo::ExciterPanel exciter (processor);
    xelo::ImagerPanel imager (processor);
    using Painter = std::function<void (juce::Graphics&, RectF)>;
    struct Case
    {
        const char* name;
        Painter paint;
        float width;
        bool drawn;
    };
    // Widths just below and exactly at a limit pin it down: 25 px for Transients, 46 for Exciter
    // and 32 for Imager. Dynamics still draws at 4 px but not at a negative width, which the
    // middle band gets when the low edge stands to the right of the high one.
    const Case cases[] {
        { "Transients", [&] (auto& g, auto r) { transients.paintBandMeter (g, r, 0); }, 24.9f, false },
        { "Transients", [&] (auto& g, auto r) { transients.paintBandMeter (g, r, 0); }, 25.0f, true },
        { "Dynamics", [&] (auto& g, auto r) { dynamics.paintBandMeter (g, r, 0); }, 4.0f, true },
        { "Dynamics", [&] (auto& g, auto r) { dynamics.paintBandMeter (g, r, 0); }, -40.0f, false },
        { "Exciter", [&] (auto& g, auto r) { exciter.paintBandCurve (g, r, 0); }, 45.9f, false },
        { "Exciter", [&] (auto& g, auto r) { exciter.paintBandCurve (g, r, 0); }, 46.0f, true },
        { "Imager", [&] (auto& g, auto r) { imager.paintBandWidth (g, r, 0); }, 31.9f, false },
        { "Imager", [&] (auto& g, auto r) { imager.paintBandWidth (g, r, 0); }, 32.0f, true },
    };
    for (const auto& c : cases)
    {
        Canvas canvas (200, 300);
        // The band starts at x = 60, so even a width of -40 would reach back only to x = 20.
        // Anything drawn by mistake would still land on the canvas and be noticed.
        c.paint (canvas.g, RectF (60.0f, 0.0f, c.width, 300.0f));
        EXPECT_EQ (! canvas.isBlank(), c.drawn) << c.name << " at " << c.width << " px";
    }
}

TEST_F (CrossoverPageTest, ImagerWidthFillsItsTrackFromTheMiddle)
{
    xelo::ImagerPanel page (processor);
    // A 200 x 200 band: the track is 120 px wide from x = 40, 10 px high from y = 160.
    const auto track = xelo::theme::bg.withAlpha ((juce::uint8) 0xb2);
    struct Case
    {
        float width;
        int x;
        bool filled;
    };
    // The filled part is 60 x (1 + width / 100) px wide, centred on x = 100. At 0 % it covers 70
    // to 130; at 35.5 % it is 81.3 px wide and starts near 59.4, so x = 62 is filled and 55 is
    // still track. At -100 % nothing is left, even in the middle.
    const Case cases[] { { -100.0f, 100, false }, { 0.0f, 100, true }, { 0.0f, 128, true }, { 0.0f, 45, false },
                         { 100.0f, 45, true }, { 35.5f, 62, true }, { 35.5f, 55, false } };
    for (const auto& c : cases)
    {
        set ("img1_width", c.width);
        Canvas canvas (200, 200);
        page.paintBandWidth (canvas.g, RectF (0.0f, 0.0f, 200.0f, 200.0f), 0);
        EXPECT_TRUE (coloursMatch (canvas.at (c.x, 165), c.filled ? page.colour : track, 4)) << c.width << " % at x " << c.x;
    }
}

TEST_F (CrossoverPageTest, ExciterCurvePassesThroughTheMiddleAndBendsWithTheAmount)
{
    xelo::ExciterPanel page (processor);
    // A 107 x 151 band: a 90 x 90 box from (8.5, 30.5), so its middle and the diagonal's point at
    // three quarters of the way up lie on pixel centres.
    const RectF band (0.0f, 0.0f, 107.0f, 151.0f);
    // Runs over the list of names, so a mode added there is checked without a change here. The
    // index is also the value written to the mode parameter.
    for (int mode = 0; mode < xelo::exciterModeNames.size(); ++mode)
    {
        for (const float amount : { 0.0f, 50.0f, 100.0f })
        {
            set (xelo::id::exc (2, "mode"), (float) mode);
            set (xelo::id::exc (2, "amount"), amount);
            Canvas canvas (107, 151);
            page.paintBandCurve (canvas.g, band, 2);
            const auto where = xelo::exciterModeNames[mode] + " at " + juce::String (amount);
            EXPECT_TRUE (coloursMatch (canvas.at (53, 75), page.colour)) << where;
            if (amount != 50.0f) // half way, some shapes cross the diagonal there
            {
                // The centre of pixel (76, 52) is 68 px to the right of the box's left side and 68
                // px above its bottom, so it is on the diagonal. With amount 0 the curve is that
                // diagonal and must hit it; at 100 it must have bent away.
                EXPECT_EQ (coloursMatch (canvas.at (76, 52), page.colour), amount == 0.0f) << where;
            }
        }
    }
}

// --- the vectorscope

class VectorscopeTest : public CrossoverPageTest
{
protected:
    void SetUp() override { page.setSize (860, 688); }

    // A 25 Hz tone, slow enough that its dots lie closer than their own size.
    void play (float leftAmplitude, float rightAmplitude)
    {
        // Writes 2048 frames, as many as the scope shows, so each call replaces everything an
        // earlier one left in view.
        xelo::test::writeSine (processor.outputScope, 25.0, leftAmplitude, rightAmplitude, 2048);
    }

    // Only the correlation needs many ticks. It moves a fifth of the way each time, so after 30
    // ticks about 0.8^30 = 0.0012 of the starting distance is left, well inside the tolerance of
    // 0.005.
    void refresh (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            page.refresh();
    }

    juce::Image paint()
    {
        Canvas canvas (page.scope.getWidth(), page.scope.getHeight());
        page.scope.paintEntireComponent (canvas.g, false);
        // A juce::Image is a counted reference to its pixels, so the picture outlives the canvas
        // that is destroyed here.
        return canvas.image;
    }

    // A dot within two pixels: the Imager's orange, where the rest of the scope is grey.
    static bool dotNear (const juce::Image& image, float x, float y)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                const auto c = image.getPixelAt ((int) x + dx, (int) y + dy);
                // Red well above blue means orange; in grey the two are close together. A position
                // outside the picture reads as transparent black and so never counts as a dot.
                if (c.getRed() - c.getBlue() > 60)
                    return true;
            }
        return false;
    }

    // A member of the derived class is built after the base class and destroyed before it, so the
    // processor exists for the whole life of the page.
    xelo::ImagerPanel page { processor };
};

TEST_F (VectorscopeTest, MonoStandsUprightAndReadsOne)
{
    struct Case
    {
        float amplitude;
        // Equal channels add up along the vertical, so a signal at full gain reaches 0.7 x 1.414 =
        // 0.99 of the radius. An amplitude of 0.5 needs a gain of 2 for that. At 0.1 the gain
        // stops at 4, which gives 0.4 x 0.99 = 0.396.
        float reach; // of the radius: the loudest reaches 70 %, a quiet one is not blown up past 4 times
    };
    for (const Case c : { Case { 0.5f, 0.99f }, Case { 0.1f, 0.396f } })
    {
        play (c.amplitude, c.amplitude);
        refresh (30);
        EXPECT_NEAR (page.scope.correlation, 1.0f, 0.005f);
        EXPECT_EQ (xelo::Vectorscope::correlationText (page.scope.correlation), "1.00");

        const auto image = paint();
        const auto [cx, cy, r] = page.scope.disc();
        const float reach = c.reach * r;
        EXPECT_TRUE (dotNear (image, cx, cy - 0.5f * reach)) << c.amplitude;
        EXPECT_TRUE (dotNear (image, cx, cy - 0.9f * reach)) << c.amplitude;
        // Just beyond the expected reach: a quiet signal scaled up by more than the limit would
        // leave dots here.
        EXPECT_FALSE (dotNear (image, cx, cy - 1.15f * reach)) << c.amplitude;
        EXPECT_FALSE (dotNear (image, cx - 0.3f * r, cy - 0.5f * reach)) << c.amplitude;
        EXPECT_FALSE (dotNear (image, cx + 0.3f * r, cy - 0.5f * reach)) << c.amplitude;

        // The bar fills the right half of the track in the accent colour: the track is 308 px
        // wide from x = 82 on a 426 px scope, its bar row 16 px high from y = 422.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (380, 430), xelo::theme::accent));
        // The middle of the track is at 82 + 154 = 236, so x = 120 is in its left half and has to
        // stay empty for a positive correlation.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (120, 430), xelo::theme::panelHi));
    }
}

TEST_F (VectorscopeTest, OppositeChannelsLieFlatAndReadMinusOne)
{
    play (0.5f, -0.5f);
    refresh (30);
    EXPECT_NEAR (page.scope.correlation, -1.0f, 0.005f);
    EXPECT_EQ (xelo::Vectorscope::correlationText (page.scope.correlation), "-1.00");

    const auto image = paint();
    const auto [cx, cy, r] = page.scope.disc();
    EXPECT_TRUE (dotNear (image, cx - 0.5f * r, cy + 0.5f));
    EXPECT_TRUE (dotNear (image, cx + 0.5f * r, cy + 0.5f));
    EXPECT_FALSE (dotNear (image, cx, cy - 0.5f * r));
    // A negative correlation grows from the same middle to the left and uses the warning colour,
    // so the two sample points swap their roles.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (120, 430), xelo::theme::hot));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (380, 430), xelo::theme::panelHi));
}

TEST_F (VectorscopeTest, OneSidedSignalsLeanToTheirOwnDiagonal)
{
    // Both halves of a wave fold onto the same diagonal.
    for (const bool leftOnly : { true, false })
    {
        play (leftOnly ? 0.5f : 0.0f, leftOnly ? 0.0f : 0.5f);
        refresh (1);
        const auto image = paint();
        const auto [cx, cy, r] = page.scope.disc();
        // The side on which the dots must appear: a signal only on the left leans to the upper
        // left, one only on the right to the upper right. The mirrored point at the same height
        // must stay empty.
        const float own = leftOnly ? -1.0f : 1.0f;
        for (const float d : { 0.15f * r, 0.35f * r })
        {
            EXPECT_TRUE (dotNear (image, cx + own * d, cy - d)) << leftOnly << " " << d;
            EXPECT_FALSE (dotNear (image, cx - own * d, cy - d)) << leftOnly << " " << d;
        }
    }
}

TEST_F (VectorscopeTest, SilenceGathersAtTheCentreAndTheCorrelationFallsToZero)
{
    play (0.5f, 0.5f);
    refresh (30);
    const float before = page.scope.correlation;
    // Silence has to be written as frames. Without new ones the scope would go on reading the old
    // tone, and the correlation would stay where it is.
    play (0.0f, 0.0f);
    refresh (1);
    EXPECT_NEAR (page.scope.correlation, 0.8f * before, 1.0e-5f); // a fifth of the way per tick
    // Together with the first tick this leaves 0.8^41, about 0.0001 of the old value, which rounds
    // to 0.00.
    refresh (40);
    EXPECT_EQ (xelo::Vectorscope::correlationText (page.scope.correlation), "0.00");

    const auto image = paint();
    const auto [cx, cy, r] = page.scope.disc();
    EXPECT_TRUE (dotNear (image, cx, cy));
    EXPECT_FALSE (dotNear (image, cx, cy - 0.3f * r));
    EXPECT_FALSE (dotNear (image, cx - 0.3f * r, cy));
}

TEST_F (VectorscopeTest, TakesTheNewestFramesAcrossTheRingsEnd)
{
    // Frames that end just past the ring's end: the copy must wrap with the mask.
    std::vector<float> filler ((size_t) xelo::ScopeBuffer::size - 1000, 0.0f);
    processor.outputScope.write (filler.data(), filler.data(), (int) filler.size());
    // Each frame has a value of its own, so a copy shifted by a single frame fails the exact
    // comparison below.
    std::vector<float> ramp (2048);
    for (size_t n = 0; n < ramp.size(); ++n)
        ramp[n] = (float) n / 2048.0f;
    processor.outputScope.write (ramp.data(), ramp.data(), (int) ramp.size());
    // Checks the setup itself: the ramp needs 1000 frames up to the end of the ring and puts its
    // other 1048 at the start. A position of 2048 or more would mean that the ramp had not
    // wrapped, and the checks below would prove nothing.
    ASSERT_LT (processor.outputScope.writePosition(), 2048);

    page.refresh();
    // Frame 999 is in the ring's last slot and frame 1000 in its first, so this pair straddles the
    // seam; 0 and 2047 are the ends of the copied window.
    for (const int k : { 0, 999, 1000, 2047 })
    {
        EXPECT_EQ (page.scope.left[k], ramp[(size_t) k]) << k;
        EXPECT_EQ (page.scope.right[k], ramp[(size_t) k]) << k;
    }
}

TEST_F (VectorscopeTest, ScopeWithoutSizeDrawsNothing)
{
    // A signal is loaded first, so that the empty picture comes from the missing size and not from
    // having nothing to show.
    play (0.5f, 0.5f);
    page.refresh();
    expectNothingDrawnWithoutArea (page.scope);
}

// --- the pages

TEST_F (CrossoverPageTest, PagesPlaceTheirControlsOnTheirGrid)
{
    xelo::DynamicsPanel dynamics (processor);
    xelo::TransientsPanel transients (processor);
    xelo::ExciterPanel exciter (processor);
    xelo::ImagerPanel imager (processor);
    // The list type is spelled out because the four pointers have different types, and a bare
    // braced list could not settle on the common base class.
    for (xelo::ModulePanel* page : std::initializer_list<xelo::ModulePanel*> { &dynamics, &transients, &exciter, &imager })
        page->setSize (860, 688); // body (0, 32, 860, 448), strip (0, 488, 860, 200)

    // Bounds are relative to the page. The knobs in bandKnobs are counted five to a band, so index
    // 9 is 1 x 5 + 4, the last knob of the middle band. On the Imager the scope and the display
    // share the 860 px as 426 + 8 + 426.
    const std::pair<juce::Component*, Rect> cases[] {
        { &dynamics.crossover, { 0, 32, 860, 448 } },
        { dynamics.bandKnobs[0].get(), { 10, 512, 79, 84 } },  // Low threshold
        { dynamics.bandKnobs[2].get(), { 172, 512, 79, 84 } }, // Low makeup
        { dynamics.bandKnobs[3].get(), { 50, 596, 80, 84 } },  // Low attack
        { dynamics.bandKnobs[9].get(), { 382, 596, 80, 84 } }, // Mid release
        { dynamics.bandKnobs[10].get(), { 510, 512, 79, 84 } }, // High threshold
        { &dynamics.kneeKnob, { 766, 514, 78, 80 } },
        { &dynamics.mixKnob, { 766, 598, 78, 80 } },
        { &transients.crossover, { 0, 32, 860, 448 } },
        { transients.attackKnobs[0].get(), { 38, 528, 103, 140 } },
        { transients.sustainKnobs[0].get(), { 153, 528, 103, 140 } },
        { transients.attackKnobs[2].get(), { 602, 528, 103, 140 } },
        { &exciter.crossover, { 0, 32, 860, 448 } },
        { exciter.modeBoxes[0].get(), { 34, 516, 187, 44 } },
        { exciter.amountKnobs[0].get(), { 77, 566, 100, 114 } },
        { exciter.amountKnobs[2].get(), { 563, 566, 100, 114 } },
        { &exciter.mixKnob, { 745, 541, 100, 110 } },
        { &imager.scope, { 0, 32, 426, 448 } },
        { &imager.crossover, { 434, 32, 426, 448 } },
        { imager.widthKnobs[0].get(), { 61, 528, 120, 140 } },
        { imager.widthKnobs[2].get(), { 521, 528, 120, 140 } },
        { &imager.monoToggle, { 714, 516, 122, 30 } },
        { &imager.belowKnob, { 725, 552, 100, 128 } },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (cases[i].first->getBounds(), cases[i].second) << "row " << i;

    // A strip too narrow for its margins gives the controls no size, never a negative one.
    for (xelo::ModulePanel* page : std::initializer_list<xelo::ModulePanel*> { &dynamics, &transients, &exciter, &imager })
    {
        page->setSize (12, 230);
        for (auto* child : page->getChildren())
            EXPECT_GE (child->getWidth(), 0);
    }
}

TEST_F (CrossoverPageTest, ControlsAreBoundToTheirBandsParameters)
{
    xelo::DynamicsPanel dynamics (processor);
    xelo::TransientsPanel transients (processor);
    xelo::ExciterPanel exciter (processor);
    xelo::ImagerPanel imager (processor);

    std::vector<std::pair<juce::Slider*, juce::String>> knobs;
    // The order must match the order of the knobs within a band, since the index k picks both the
    // knob and the name of its parameter.
    const char* dynamicsFields[] { "thresh", "ratio", "gain", "attack", "release" };
    for (int band = 0; band < 3; ++band)
    {
        const auto number = juce::String (band + 1);
        for (int k = 0; k < 5; ++k)
            knobs.emplace_back (&dynamics.bandKnobs[(size_t) (band * 5 + k)]->slider, "dyn" + number + "_" + dynamicsFields[k]);
        knobs.emplace_back (&transients.attackKnobs[(size_t) band]->slider, "tr" + number + "_attack");
        knobs.emplace_back (&transients.sustainKnobs[(size_t) band]->slider, "tr" + number + "_sustain");
        knobs.emplace_back (&exciter.amountKnobs[(size_t) band]->slider, "exc" + number + "_amount");
        knobs.emplace_back (&imager.widthKnobs[(size_t) band]->slider, "img" + number + "_width");
    }
    knobs.emplace_back (&dynamics.kneeKnob.slider, "dyn_knee");
    knobs.emplace_back (&dynamics.mixKnob.slider, "dyn_mix");
    knobs.emplace_back (&exciter.mixKnob.slider, "exc_mix");
    knobs.emplace_back (&imager.belowKnob.slider, "img_mono_freq");

    for (const auto& [slider, id] : knobs)
    {
        // The parameter is moved and the slider must follow, which a knob bound to another band or
        // field would not do. The slider counts in real units, so 0.75 is converted through the
        // parameter's own range before the two are compared.
        auto& p = parameter (id);
        p.setValueNotifyingHost (0.75f);
        EXPECT_NEAR (slider->getValue(), p.convertFrom0to1 (0.75f), 1.0e-3) << id;
    }
    for (int band = 0; band < 3; ++band)
    {
        // The box is checked by its text and not by its index, so this also catches names that are
        // listed in another order than the parameter's values.
        set (xelo::id::exc (band, "mode"), 2.0f);
        EXPECT_EQ (exciter.modeBoxes[(size_t) band]->box.getText(), "Tape") << band;
    }
    set (xelo::id::imgMonoOn, 1.0f);
    EXPECT_TRUE (imager.monoToggle.button.getToggleState());

    // The knobs of the page's own colour; the global ones start in the accent and take it too.
    EXPECT_EQ (dynamics.kneeKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), dynamics.colour);
    EXPECT_EQ (imager.monoToggle.button.findColour (juce::ToggleButton::tickColourId), imager.colour);
    EXPECT_EQ (exciter.mixKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), exciter.colour);
}
} // namespace
