/*
 * Tests the pages of the editor and the drawing helpers they use: the frame that splits a page
 * into header, body and strip, the channel box, the gain reduction history, the balance target,
 * the frequency axis and the spectrum. The page tests build each page on the fixture's processor,
 * size it or change a parameter, and then read its public members. The axis and spectrum tests
 * need no processor: they call the helpers with hand-made plots and ring buffers, and compare
 * coordinates, levels, path bounds or pixels with values worked out by hand. Everything runs
 * synchronously, so each check follows directly on the call it tests.
 */
#include "PaintSupport.h"
#include "ScopeSupport.h"
#include "editor/Theme.h"
#include "pages/BalancePanel.h"
#include "pages/ClipperPanel.h"
#include "pages/DynamicsPanel.h"
#include "pages/EqPanel.h"
#include "pages/ExciterPanel.h"
#include "pages/FrequencyAxis.h"
#include "pages/ImagerPanel.h"
#include "pages/LowEndPanel.h"
#include "pages/MatchPanel.h"
#include "pages/MaximizerPanel.h"
#include "pages/ResonancePanel.h"
#include "pages/SpectrumAnalyzer.h"
#include "pages/TapePanel.h"
#include "pages/TransientsPanel.h"
#include "pages/VintagePanel.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using Rect = juce::Rectangle<int>;

// A page that only records what the frame hands it.
class ProbePage : public xelo::ModulePanel
{
public:
    // An empty channel name means a page without a channel box; the colour and the description are
    // placeholders that no test reads.
    ProbePage (xelo::XeloMasterProcessor& p, const juce::String& channel)
        : ModulePanel (p, juce::Colours::red, "A page that records its layout.", channel)
    {
    }

    void refresh() override {}
    void layout (Rect newBody, Rect newStrip) override
    {
        body = newBody;
        strip = newStrip;
    }
    // Counts calls instead of drawing, so any pixel found in the strip comes from the frame
    // itself.
    void paintStrip (juce::Graphics&, Rect) override { ++stripPaints; }

    Rect body, strip;
    int stripPaints = 0;
};

// GoogleTest builds a new fixture for each test, so parameter changes do not leak from one test to
// the next. Within a test, all pages share the one processor.
class PageTest : public ::testing::Test
{
protected:
    // Pages are locals of the test bodies and hold on to this processor, so as a fixture member it
    // outlives them.
    xelo::XeloMasterProcessor processor;
};

TEST_F (PageTest, FrameSplitsHeaderBodyAndStripAtEverySize)
{
    struct Case
    {
        int w, h;
        bool channel;
        Rect body, strip, box;
    };
    // The strip takes 200 px at the bottom, then come a gap of 8 and a header of 32, and the body
    // gets the rest: 688 - 200 - 8 - 32 = 448. The box sits at the right of the header, 120 px
    // wide or as wide as the page if that is less, and 4 px shorter than the header.
    const Case cases[] {
        { 860, 688, true, { 0, 32, 860, 448 }, { 0, 488, 860, 200 }, { 740, 0, 120, 28 } },
        { 860, 688, false, { 0, 32, 860, 448 }, { 0, 488, 860, 200 }, {} },
        // Shorter than the strip: everything goes to the strip, the box gets no height.
        { 300, 150, true, { 0, 0, 300, 0 }, { 0, 0, 300, 150 }, { 180, 0, 120, 0 } },
        // 20 px over the strip: the gap takes 8, the header the other 12, the body nothing.
        { 300, 220, true, { 0, 12, 300, 0 }, { 0, 20, 300, 200 }, { 180, 0, 120, 8 } },
        { 100, 400, true, { 0, 32, 100, 160 }, { 0, 200, 100, 200 }, { 0, 0, 100, 28 } },
        { 0, 0, true, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        ProbePage page (processor, c.channel ? xelo::id::leChan : juce::String());
        page.setSize (c.w, c.h);
        const auto where = juce::String (c.w) + " x " + juce::String (c.h) + (c.channel ? " with box" : "");
        EXPECT_EQ (page.body, c.body) << where;
        EXPECT_EQ (page.strip, c.strip) << where;
        EXPECT_EQ (page.stripBounds(), c.strip) << where;
        // An assertion that ends the test, because the pointer is dereferenced just below.
        ASSERT_EQ (page.channelBox != nullptr, c.channel) << where;
        if (c.channel)
        {
            EXPECT_EQ (page.channelBox->getBounds(), c.box) << where;
        }
    }
}

TEST_F (PageTest, HiddenStripIsNeitherPaintedNorHandedOnButStaysReserved)
{
    for (const bool shown : { true, false })
    {
        ProbePage page (processor, {});
        // Set before the size, so that the layout already runs with the strip shown or hidden.
        page.showStrip = shown;
        page.setSize (400, 500);
        Canvas canvas (400, 500);
        // Renders the page and its children straight into the image, without a window or a message
        // loop.
        page.paintEntireComponent (canvas.g, false);

        EXPECT_EQ (page.stripPaints, shown ? 1 : 0);
        // The strip's 200 px and the gap of 8 stay out of the body in both rounds, so the body
        // ends at 292 even when the strip is hidden.
        EXPECT_EQ (page.body.getBottom(), 500 - 208);
        // The pocket's flat face, in the middle of the strip.
        EXPECT_EQ (canvas.at (200, 400).getAlpha() != 0, shown);
    }
}

TEST_F (PageTest, ChannelBoxDrivesTheNamedParameter)
{
    ProbePage page (processor, xelo::id::tapeChan);
    auto& box = page.channelBox->box;
    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (2), "Side");
    EXPECT_TRUE (box.getTooltip().startsWith ("Stereo: the whole signal."));

    // Item ids start at 1 and choice values at 0, so id 3 is value 2, "Side". The synchronous
    // notification makes the change arrive before the next line reads the parameter.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor.parameters.getRawParameterValue (xelo::id::tapeChan)->load(), 2.0f);
}

TEST_F (PageTest, ThirteenPagesCarryTheirColourAndChannelChoice)
{
    using Make = std::function<std::unique_ptr<xelo::ModulePanel> (xelo::XeloMasterProcessor&)>;
    struct Case
    {
        const char* name;
        // A factory rather than a finished page, so that each page is built in its own round of
        // the loop and destroyed at the end of it.
        Make make;
        juce::Colour colour;
        juce::String channel;
    };
    namespace m = xelo::module;
    const auto& colours = xelo::theme::moduleColours;
    const Case cases[] {
        { "Equalizer", [] (auto& p) { return std::make_unique<xelo::EqPanel> (p); }, colours[m::equalizer], {} },
        { "Low End", [] (auto& p) { return std::make_unique<xelo::LowEndPanel> (p); }, colours[m::lowEnd], xelo::id::leChan },
        { "Dynamics", [] (auto& p) { return std::make_unique<xelo::DynamicsPanel> (p); }, colours[m::dynamics], xelo::id::dynChan },
        { "Exciter", [] (auto& p) { return std::make_unique<xelo::ExciterPanel> (p); }, colours[m::exciter], xelo::id::excChan },
        { "Imager", [] (auto& p) { return std::make_unique<xelo::ImagerPanel> (p); }, colours[m::imager], {} },
        { "Clipper", [] (auto& p) { return std::make_unique<xelo::ClipperPanel> (p); }, colours[m::clipper], xelo::id::clipChan },
        { "Maximizer", [] (auto& p) { return std::make_unique<xelo::MaximizerPanel> (p); }, colours[m::maximizer], {} },
        { "Match EQ", [] (auto& p) { return std::make_unique<xelo::MatchPanel> (p); }, colours[m::matchEq], xelo::id::matchChan },
        { "Resonance", [] (auto& p) { return std::make_unique<xelo::ResonancePanel> (p); }, colours[m::resonance], xelo::id::resChan },
        { "Transients", [] (auto& p) { return std::make_unique<xelo::TransientsPanel> (p); }, colours[m::transients], xelo::id::trChan },
        { "Tape", [] (auto& p) { return std::make_unique<xelo::TapePanel> (p); }, colours[m::tape], xelo::id::tapeChan },
        { "Vintage Comp", [] (auto& p) { return std::make_unique<xelo::VintagePanel> (p); }, colours[m::vintageComp], xelo::id::vcChan },
        { "Tonal balance", [] (auto& p) { return std::make_unique<xelo::BalancePanel> (p); }, xelo::theme::accent, {} },
    };
    for (const auto& c : cases)
    {
        const auto page = c.make (processor);
        EXPECT_EQ (page->colour, c.colour) << c.name;
        EXPECT_TRUE (page->description.endsWithChar ('.')) << c.name;
        // The name is wrapped in a juce::String so that the text is compared and not two pointers.
        EXPECT_EQ (page->showStrip, juce::String (c.name) != "Tonal balance") << c.name;
        ASSERT_EQ (page->channelBox != nullptr, c.channel.isNotEmpty()) << c.name;
        if (c.channel.isEmpty())
            continue;
        // Bound to its own parameter: a change of it shows in the box.
        processor.parameters.getParameter (c.channel)->setValueNotifyingHost (1.0f);
        // The host value is normalised: 1.0 is the last of the three choices, which has id 3.
        EXPECT_EQ (page->channelBox->box.getSelectedId(), 3) << c.name;
    }
}

TEST_F (PageTest, MaximizerHistoryIsARingOfTheLastThreeHundredTicks)
{
    xelo::MaximizerPanel page (processor);
    page.setSize (860, 688);
    EXPECT_EQ (page.grHistory.getBounds(), Rect (0, 32, 860, 448));

    auto& history = page.grHistory;
    EXPECT_EQ (history.ceilingDb, -1.0f);
    EXPECT_EQ (history.levels[0], -100.0f);
    // Pushes ticks 0 to 304. The last five overwrite slots 0 to 4, so the next slot to write, 5,
    // is also the one with the oldest tick. Level and reduction get opposite signs so that swapped
    // arguments would show.
    for (int tick = 0; tick < xelo::GainReductionHistory::length + 5; ++tick)
        history.push ((float) -tick, (float) tick, -0.5f);

    EXPECT_EQ (history.writeIndex, 5);
    EXPECT_EQ (history.reductions[4], 304.0f);  // the newest, wrapped round
    EXPECT_EQ (history.reductions[5], 5.0f);    // the oldest still held
    EXPECT_EQ (history.levels[5], -5.0f);
    EXPECT_EQ (history.ceilingDb, -0.5f);
}

TEST_F (PageTest, BalanceTargetAndClearedLevels)
{
    xelo::BalancePanel page (processor);
    page.display.levels[3] = 2.0;
    page.display.hasLevels = true;
    page.clearLevels();
    EXPECT_EQ (page.display.levels[3], 0.0);
    EXPECT_FALSE (page.display.hasLevels);

    // The caption's name is the target box's without the loudness.
    const auto profiles = (int) xelo::getTechnoProfiles().size();
    // The index just past the last profile stands for the captured reference. The last two cases
    // differ only in the flag, so setTarget has to work out the name again even when the index
    // stays the same.
    const struct
    {
        int target;
        bool captured;
        juce::String name;
    } cases[] { { 2, false, xelo::getTechnoProfiles()[2].name },
                { profiles, false, "Captured reference (none yet)" },
                { profiles, true, "Captured reference" } };
    for (const auto& c : cases)
    {
        processor.hasReferenceCurve = c.captured;
        page.setTarget (c.target);
        EXPECT_EQ (page.display.targetIndex, c.target);
        EXPECT_EQ (page.display.targetName, c.name) << c.target << (c.captured ? " captured" : "");
    }
}

// --- the frequency axis

TEST (FrequencyAxis, LogarithmicFromTwentyHertzToTwentyKilohertz)
{
    const juce::Rectangle<float> plot (8.0f, 6.0f, 600.0f, 100.0f);
    EXPECT_FLOAT_EQ (xelo::axis::xForFrequency (20.0f, plot), 8.0f);
    EXPECT_NEAR (xelo::axis::xForFrequency (20000.0f, plot), 608.0f, 1.0e-3f);
    EXPECT_NEAR (xelo::axis::xForFrequency (632.456f, plot), 308.0f, 1.0e-2f); // the geometric middle
    // Zero has no finite logarithm, so 0 Hz has to land where 1 Hz does.
    EXPECT_EQ (xelo::axis::xForFrequency (0.0f, plot), xelo::axis::xForFrequency (1.0f, plot));
    for (const float hz : { 20.0f, 440.0f, 12345.0f })
        EXPECT_NEAR (xelo::axis::frequencyForX (xelo::axis::xForFrequency (hz, plot), plot), hz, hz * 1.0e-5f);

    // A plot without width or height never divides by it.
    const juce::Rectangle<float> empty (8.0f, 6.0f, 0.0f, 0.0f);
    EXPECT_EQ (xelo::axis::frequencyForX (100.0f, empty), 20.0f);
    // The plot is inset by 8 px left and right and 6 px above and below: 860 - 16 = 844 and 300 -
    // 12 = 288. An area of 10 x 5 is smaller than its insets, so its size stops at zero instead of
    // going negative.
    EXPECT_EQ (xelo::axis::plotArea ({ 0, 0, 10, 5 }), empty);
    EXPECT_EQ (xelo::axis::plotArea ({ 0, 0, 860, 300 }), juce::Rectangle<float> (8.0f, 6.0f, 844.0f, 288.0f));
}

TEST (FrequencyAxis, GridLinesStrongAtDecadesNoneAtTheEdges)
{
    const juce::Rectangle<float> plot (8.0f, 6.0f, 600.0f, 100.0f);
    Canvas canvas (620, 120);
    xelo::axis::drawFrequencyGrid (canvas.g, plot);

    // Rounds to the pixel column that holds the line: 1 kHz lies at 8 + 600 * log10 (50) / 3 =
    // 347.8, so column 348.
    auto column = [&] (float hz) { return (int) std::lround (xelo::axis::xForFrequency (hz, plot)); };
    EXPECT_TRUE (coloursMatch (canvas.at (column (1000.0f), 30), xelo::theme::outline.withAlpha ((juce::uint8) 0xe6)));
    EXPECT_TRUE (coloursMatch (canvas.at (column (2000.0f), 30), xelo::theme::outline.withAlpha ((juce::uint8) 0x66)));
    EXPECT_EQ (canvas.at (8, 30).getAlpha(), 0);   // 20 Hz
    EXPECT_EQ (canvas.at (607, 30).getAlpha(), 0); // 20 kHz
    EXPECT_EQ (canvas.at (column (1000.0f), 5).getAlpha(), 0); // above the plot

    Canvas flat (620, 120);
    xelo::axis::drawFrequencyGrid (flat.g, plot.withHeight (0.0f));
    EXPECT_TRUE (flat.isBlank());
}

// --- the spectrum

constexpr double rate = 44100.0;

// The tilt in dB at a bin's centre: 4.5 dB per octave, zero at 1 kHz. Bins are 44100 / 4096 =
// 10.77 Hz apart, so bin 50 (538 Hz) gives about -4.0. Bin 0 has no finite tilt and must not be
// passed.
float tiltAt (int bin) { return 4.5f * std::log2 ((float) (bin * rate / 4096.0) / 1000.0f); }

TEST (Spectrum, SilenceIsTheFloorPlusTheTiltAndDrawsAlongTheBottom)
{
    xelo::ScopeBuffer ring;
    xelo::SpectrumAnalyzer analyzer;
    analyzer.update (ring, rate);

    // Above 1 kHz the tilted floor lies above the start and is taken at once; below, the levels
    // fall a quarter of the way towards it.
    EXPECT_EQ (analyzer.levels[0], -120.0f);
    for (const int bin : { 1, 50, 1000, 1857, 2047 })
    {
        const float tilt = tiltAt (bin);
        // After this single update bin 50 has gone a quarter of its -4.0 dB, to about -121.0.
        EXPECT_NEAR (analyzer.levels[(size_t) bin], -120.0f + (tilt > 0.0f ? tilt : 0.25f * tilt), 1.0e-3f) << bin;
    }
    // The highest tilt is about 20 dB, which leaves the top bin near -99.9. That is still under
    // the -90 dB lower end of the paths below, so they lie flat on the bottom edge.
    EXPECT_LT (analyzer.levels[2047], -90.0f);

    const juce::Rectangle<float> area (8.0f, 6.0f, 600.0f, 200.0f);
    for (const bool closed : { true, false })
    {
        const auto path = analyzer.createPath (area, -90.0f, 0.0f, closed);
        EXPECT_FLOAT_EQ (path.getBounds().getY(), area.getBottom()) << closed;
        EXPECT_FLOAT_EQ (path.getBounds().getWidth(), 600.0f) << closed;
    }
}

TEST (Spectrum, HalfScaleSineReadsZeroDecibelsAcrossTheRingsEnd)
{
    xelo::ScopeBuffer ring;
    // Frames that end just past the ring's end, so that the newest 4096 wrap round it.
    xelo::test::writeSine (ring, 0.0, 0.0f, 0.0f, xelo::ScopeBuffer::size - 3000, rate);
    // A bin's exact centre fits 93 whole cycles into the 4096 samples, which keeps the energy
    // close to that bin.
    const double binCentre = 93 * rate / 4096.0; // 1001.3 Hz
    xelo::test::writeSine (ring, binCentre, 0.5f, 0.5f, 4096, rate);
    ASSERT_LT (ring.writePosition(), 4096);

    xelo::SpectrumAnalyzer analyzer;
    analyzer.update (ring, rate);
    EXPECT_NEAR (analyzer.levels[93], tiltAt (93), 0.1f);
    // A frame cut off at the ring's end would break the sine and spread energy to bins this far
    // away.
    EXPECT_LT (analyzer.levels[80], analyzer.levels[93] - 40.0f);
}

TEST (Spectrum, RisesAtOnceAndFallsAQuarterOfTheWay)
{
    xelo::ScopeBuffer loud, silent;
    xelo::test::writeSine (loud, 93 * rate / 4096.0, 0.5f, 0.5f, 4096, rate);
    xelo::SpectrumAnalyzer analyzer;
    analyzer.update (loud, rate);
    const float peak = analyzer.levels[93];

    analyzer.update (silent, rate);
    const float floor = -120.0f + tiltAt (93);
    // With the peak near 0 dB and the floor near -120, one silent update leaves about -30.
    EXPECT_NEAR (analyzer.levels[93], peak + (floor - peak) * 0.25f, 1.0e-3f);

    analyzer.update (loud, rate);
    EXPECT_NEAR (analyzer.levels[93], peak, 1.0e-3f);
}

TEST (Spectrum, NarrowPeakHighUpIsNotLostBetweenPoints)
{
    xelo::SpectrumAnalyzer analyzer;
    analyzer.levels[1500] = 0.0f; // one bin near 16 kHz at 0 dB, the rest at the floor
    const juce::Rectangle<float> area (0.0f, 0.0f, 300.0f, 100.0f);
    // At 300 px for three decades, one pixel near 16 kHz covers about 2.3 %, some 35 bins. The
    // path must therefore take the largest level between two points; sampling single bins would
    // miss this one.
    const auto path = analyzer.createPath (area, -90.0f, 0.0f, false);
    EXPECT_NEAR (path.getBounds().getY(), 0.0f, 1.0e-3f);
}

TEST (Spectrum, DegenerateAreasGiveFinitePaths)
{
    xelo::SpectrumAnalyzer analyzer;
    // Narrower than a step: one point, and a closed path still runs to the bottom right.
    const auto narrow = analyzer.createPath ({ 10.0f, 0.0f, 1.0f, 50.0f }, -90.0f, 0.0f, true);
    // The one point lies on the bottom edge at x = 10 and the closing line runs to x = 11, hence a
    // width of 1 and no height.
    EXPECT_EQ (narrow.getBounds(), juce::Rectangle<float> (10.0f, 50.0f, 1.0f, 0.0f));

    EXPECT_TRUE (analyzer.createPath ({ 10.0f, 0.0f, -1.0f, 50.0f }, -90.0f, 0.0f, true).isEmpty());

    // No width, no level range, no rate: nothing divides by zero.
    xelo::ScopeBuffer ring;
    analyzer.update (ring, 0.0);
    EXPECT_EQ (analyzer.sampleRate, 44100.0);
    // The first area has no size; the second is ordinary, but the range from -20 to -20 dB below
    // is empty for both.
    for (const auto& area : { juce::Rectangle<float> (0.0f, 0.0f, 0.0f, 0.0f), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 40.0f) })
    {
        const auto bounds = analyzer.createPath (area, -20.0f, -20.0f, true).getBounds();
        EXPECT_TRUE (std::isfinite (bounds.getX()) && std::isfinite (bounds.getBottom()));
    }
}
} // namespace
