/*
 * Drives the low-end page through the calls a running editor would make: mouse handlers on its
 * display, refresh for each tick, and paint into an image. The rig joins one processor to one
 * page, and the processor's output ring and activity meter are the inputs that the readings come
 * from. A reading test fills the ring, refreshes often enough for the smoothed levels to settle,
 * then checks texts, colours or pixels. A drag test has to move over the crossover line before it
 * presses, and checks both the parameter and the log of gestures it began and ended.
 */
#include "GestureLog.h"
#include "MouseSupport.h"
#include "PaintSupport.h"
#include "ScopeSupport.h"
#include "editor/Theme.h"
#include "pages/LowEndPanel.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using Log = std::vector<juce::String>;
using Point = juce::Point<float>;

// The page at the editor's normal size: the display fills the 860 x 448 body, its plot runs
// from x = 10 (20 Hz) to x = 630 (500 Hz) and the information column starts at x = 650.
struct LowEndRig
{
    // The size must be set before the mouse helpers are used, because xForHz has the plot's edges
    // at this width built in.
    LowEndRig() { page.setSize (860, 688); }

    xelo::LowEndDisplay& display() { return page.display; }

    float crossover() { return processor.parameters.getRawParameterValue (xelo::id::leFreq)->load(); }
    // The frequency axis is logarithmic: 620 px cover a ratio of 25, from 20 to 500 Hz. 100 Hz is
    // a ratio of 5, half of that on the log scale, so it lies at x = 10 + 310 = 320.
    static float xForHz (float hz) { return 10.0f + 620.0f * std::log (hz / 20.0f) / std::log (25.0f); }
    float lineX() { return xForHz (crossover()); }

    void move (Point at) { display().mouseMove (mouseAt (display(), at)); }
    void press (Point at) { display().mouseDown (mouseAt (display(), at)); }
    void drag (Point at) { display().mouseDrag (mouseAt (display(), at)); }
    void release (Point at) { display().mouseUp (mouseAt (display(), at)); }

    // Fills the whole output ring, as the audio thread would after 16384 frames.
    void playSines (float hz, float leftGain, float rightGain, double rate = 44100.0)
    {
        processor.currentSampleRate.store (rate);
        xelo::test::writeSine (processor.outputScope, hz, leftGain, rightGain, xelo::ScopeBuffer::size, rate);
    }

    // Each call is one tick of the page's smoothing, made directly so that a test knows exactly
    // how many steps the levels and holds have taken.
    void refreshTimes (int ticks)
    {
        for (int t = 0; t < ticks; ++t)
            page.refresh();
    }

    // Declared before the page, which is built from it and must be destroyed first.
    xelo::XeloMasterProcessor processor;
    xelo::LowEndPanel page { processor };
};

class LowEndPage : public ::testing::Test, protected LowEndRig
{
};

TEST (LowEndPageGestures, TheCrossoverLineIsOneGesturePerDrag)
{
    // After each step the whole log so far: nothing begins or ends while the line moves.
    using Act = std::function<void (LowEndRig&)>;
    struct Case
    {
        const char* what;
        std::vector<GestureStep<LowEndRig>> steps;
    };
    // The actions look up the line when the step runs, not when the table is built, so they follow
    // a crossover that an earlier step has moved.
    auto hoverLine = [] (float offset) { return Act ([=] (LowEndRig& r) { r.move ({ r.lineX() + offset, 200 }); }); };
    auto pressAt = [] (float offset) { return Act ([=] (LowEndRig& r) { r.press ({ r.lineX() + offset, 200 }); }); };
    auto dragTo = [] (float x) { return Act ([=] (LowEndRig& r) { r.drag ({ x, 200 }); }); };
    auto releaseAt = [] (float x) { return Act ([=] (LowEndRig& r) { r.release ({ x, 200 }); }); };
    const Log held { "+le_freq" }, done { "+le_freq", "-le_freq" };

    const Case cases[] {
        { "press near the line, drag, release",
          { { hoverLine (5), {} }, { pressAt (5), held }, { dragTo (200), held }, { dragTo (400), held }, { releaseAt (400), done } } },
        { "press 8 px or more away: no drag", { { hoverLine (8), {} }, { pressAt (8), {} }, { dragTo (200), {} }, { releaseAt (200), {} } } },
        { "press without a move over the line first: no drag", { { pressAt (0), {} }, { dragTo (200), {} }, { releaseAt (200), {} } } },
        { "a press whose release never came: its gesture ends first",
          { { hoverLine (0), {} }, { pressAt (0), held }, { pressAt (0), { "+le_freq", "-le_freq", "+le_freq" } },
            { releaseAt (0), { "+le_freq", "-le_freq", "+le_freq", "-le_freq" } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LowEndRig rig;
        expectGesturesAfterEachStep (rig, c.steps);
    }
}

TEST (LowEndPageGestures, ClosingThePageInTheMiddleOfADragEndsItsGesture)
{
    xelo::XeloMasterProcessor processor;
    // The log and the processor outlive the page's block, so a gesture ended by the page's
    // destructor is still recorded.
    GestureLog log (processor);
    {
        xelo::LowEndPanel page (processor);
        page.setSize (860, 688);
        // The press has to land less than 8 px from the line, so this relies on a new processor
        // having its crossover at about 120 Hz, x = 355.
        const Point onLine { LowEndRig::xForHz (120.0f), 100 };
        page.display.mouseMove (mouseAt (page.display, onLine));
        page.display.mouseDown (mouseAt (page.display, onLine));
    }
    EXPECT_EQ (log.gestures, (Log { "+le_freq", "-le_freq" }));
}

TEST_F (LowEndPage, DraggedCrossoverStopsAtSixtyAndTwoHundredFiftyHertz)
{
    struct Case
    {
        float x, hz;
    };
    // 60 Hz lies near x = 222 and 250 Hz near x = 497, so the first two drags end well outside the
    // range and must stop at its ends. The last two lie inside it and must come back as the
    // frequency under the mouse.
    const Case cases[] { { -500.0f, 60.0f }, { 5000.0f, 250.0f }, { xForHz (80.0f), 80.0f }, { xForHz (200.0f), 200.0f } };
    for (const auto& c : cases)
    {
        // The processor is shared by the cases, so each one picks the line up where the previous
        // drag left it.
        move ({ lineX(), 100 });
        press ({ lineX(), 100 });
        EXPECT_TRUE (display().dragging);
        drag ({ c.x, 100 });
        release ({ c.x, 100 });
        EXPECT_NEAR (crossover(), c.hz, c.hz * 1.0e-4f) << "x " << c.x;
        EXPECT_FALSE (display().dragging);
    }
}

TEST_F (LowEndPage, ZeroSizedDisplayDrawsNothingAndNoDragOnItSetsTheCrossover)
{
    expectNothingDrawnWithoutArea (display());

    // A display whose plot has no width keeps its line at x = 10: it still answers, the value stays.
    GestureLog log (processor);
    display().setSize (200, 300);
    move ({ 10, 100 });
    press ({ 10, 100 });
    drag ({ 150, 100 });
    release ({ 150, 100 });
    // The drag still opens and closes its gesture, but without a plot width an x position has no
    // frequency, so nothing may be written.
    EXPECT_EQ (log.writesTo (xelo::id::leFreq), 0);
    EXPECT_EQ (log.gestures, (Log { "+le_freq", "-le_freq" }));
}

TEST_F (LowEndPage, ReadsTheKickAndTheMonoSafetyOfSinesInTheOutputRing)
{
    struct Case
    {
        const char* what;
        float hz, left, right;
        const char* kick; // nullptr: a number near hz
        const char* key;
        const char* energy;
        const char* verdict;
        juce::Colour verdictColour;
    };
    const auto& accent = xelo::theme::accent;
    const auto& hot = xelo::theme::hot;
    const Case cases[] {
        { "55 Hz, identical channels", 55.0f, 0.5f, 0.5f, nullptr, "Key of kick: A1", "Sub 100%  /  bass 0%", "Mono-safe for club subs", accent },
        { "50 Hz", 50.0f, 0.5f, 0.5f, nullptr, "Key of kick: G1", "Sub 100%  /  bass 0%", "Mono-safe for club subs", accent },
        // The spectrum is of the mid, which opposite channels cancel: no kick, both energies at the floor.
        { "55 Hz, inverted channels", 55.0f, 0.5f, -0.5f, "--", "", "Sub 50%  /  bass 50%", "Wide bass: will cancel in mono", hot },
        { "bass at 120 Hz, no kick", 120.0f, 0.5f, 0.5f, "--", "", "Sub 0%  /  bass 100%", "Mono-safe for club subs", accent },
        { "silence", 55.0f, 0.0f, 0.0f, "--", "", "--", "--", accent },
        // Only the left channel's lows count as low end; a silent one reads as mono.
        { "right channel only", 55.0f, 0.0f, 0.5f, "--", "", "--", "--", accent },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new rig for each case, since levels smoothed over earlier ticks would otherwise leak
        // into the next reading.
        LowEndRig rig;
        rig.playSines (c.hz, c.left, c.right);
        // With a fifth of the distance covered per tick, 0.8^30 or about 0.1 % of the starting
        // difference is left.
        rig.refreshTimes (30);
        const auto& d = rig.display();
        if (c.kick == nullptr)
        {
            // The tolerance is much finer than 44100 / 16384 = 2.7 Hz, the bin spacing of a
            // transform as long as the ring, so the nearest such bin would not be close enough.
            EXPECT_NEAR (d.kickHz, c.hz, 0.3f);
            EXPECT_EQ (d.kickText(), juce::String (d.kickHz, 1) + " Hz");
        }
        else
        {
            EXPECT_EQ (d.kickText(), c.kick);
        }
        EXPECT_EQ (d.keyText(), c.key);
        EXPECT_EQ (d.energyText(), c.energy);
        EXPECT_EQ (d.verdictText(), c.verdict);
        EXPECT_EQ (d.verdictColour(), c.verdictColour);
    }
}

TEST_F (LowEndPage, KickSearchStaysInsideTheSpectrumAtAnyRate)
{
    struct Case
    {
        double rate;
        bool found;
    };
    // At 768 kHz 30 Hz lies in bin 0, at 4 MHz even 100 Hz does.
    const Case cases[] { { 8000.0, true }, { 44100.0, true }, { 768000.0, true }, { 4.0e6, false } };
    for (const auto& c : cases)
    {
        LowEndRig rig;
        rig.playSines (55.0f, 0.5f, 0.5f, c.rate);
        rig.refreshTimes (4);
        const auto& d = rig.display();
        EXPECT_TRUE (std::isfinite (d.kickHz)) << c.rate;
        EXPECT_EQ (d.kickHz > 0.0f, c.found) << c.rate;
        if (c.found)
        {
            // A peak in bin 1, the lowest above DC, may be placed at most half a bin below its
            // centre.
            EXPECT_GE (d.kickHz, d.binHz * 0.5f) << c.rate;
        }
    }
}

TEST_F (LowEndPage, KickThatStopsDropsAtOnceAndShaperActivityDecays)
{
    playSines (55.0f, 0.5f, 0.5f);
    refreshTimes (5);
    EXPECT_GT (display().kickHz, 50.0f);
    playSines (55.0f, 0.0f, 0.0f);
    refreshTimes (40); // the levels fall a fifth of the way per tick until no bin stands out
    EXPECT_EQ (display().kickHz, 0.0f);

    struct Tick
    {
        float raised, held;
    };
    // The hold is the larger of the new reading and 0.85 times the old hold: 3 falls to 2.55, then
    // to 2.1675 because the raised 1 is lower, and 5 replaces it at once.
    const Tick ticks[] { { 3.0f, 3.0f }, { 0.0f, 2.55f }, { 1.0f, 2.1675f }, { 5.0f, 5.0f } };
    for (const auto& tick : ticks)
    {
        processor.lowEnd.activityDb.raise (tick.raised);
        page.refresh();
        EXPECT_NEAR (display().punch, tick.held, 1.0e-5f);
        // A refresh empties the meter as it reads it; otherwise the old peak would return on the
        // next tick and the hold could not fall.
        EXPECT_EQ (processor.lowEnd.activityDb.peek(), 0.0f);
    }
}

TEST (LowEndNotes, NearestNoteAndOctaveWithAAt440Hz)
{
    struct Case
    {
        float hz;
        const char* name;
    };
    // 50 Hz is 37.65 semitones below A4 and rounds to 38 below, G1. 31 Hz and 32.703 Hz lie either
    // side of the step from B to C, where the octave number changes.
    const Case cases[] { { 55.0f, "A1" }, { 50.0f, "G1" }, { 32.703f, "C1" }, { 31.0f, "B0" }, { 58.27f, "A#1" }, { 98.0f, "G2" }, { 440.0f, "A4" } };
    for (const auto& c : cases)
        EXPECT_EQ (xelo::LowEndDisplay::noteName (c.hz), c.name) << c.hz;
}

TEST_F (LowEndPage, BarsShowTheSubShareAndTheCorrelation)
{
    // Column rows from y = 8: the energy bar at 98..112, the mono bar at 154..168, x 650..850.
    auto barsAfter = [] (float hz, float right) {
        LowEndRig rig;
        rig.playSines (hz, 0.5f, right);
        rig.refreshTimes (30);
        Canvas canvas (860, 448);
        rig.display().paint (canvas.g);
        // x = 750 is the middle of both bars, so a pixel there is lit only when the bar is filled
        // at least half way.
        return std::pair { canvas.at (750, 105), canvas.at (750, 161) };
    };
    const auto lowEnd = xelo::theme::moduleColours[xelo::module::lowEnd];

    // A 40 Hz sine in both channels is all sub and fully correlated, so both bars reach past the
    // middle.
    const auto [subEnergy, monoBar] = barsAfter (40.0f, 0.5f);
    EXPECT_TRUE (coloursMatch (subEnergy, lowEnd));
    EXPECT_TRUE (coloursMatch (monoBar, xelo::theme::accent));

    const auto [bassEnergy, wideBar] = barsAfter (120.0f, -0.5f);
    EXPECT_TRUE (coloursMatch (bassEnergy, xelo::theme::panelHi));
    EXPECT_TRUE (coloursMatch (wideBar, xelo::theme::panelHi)); // correlation near -1: nothing lit
}
} // namespace
