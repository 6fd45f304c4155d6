/*
 * Drives the equaliser page with synthetic mouse events and control changes, then checks the
 * processor's parameters, the recorded gestures, the page's own state and the painted pixels. A
 * rig owns one processor with a page bound to it, and its helpers turn band numbers, decibels and
 * hertz into display coordinates. Input travels from the display or a control into the processor's
 * parameters, while band movement travels back through a meter that the page takes on refresh.
 * Tests on the fixture start from one new rig, and where their cases share it they restore or
 * overwrite what the next case depends on. The gesture and hit-test tables build a new rig per
 * case instead, because selection and node positions carry over from one action to the next.
 */
#include "GestureLog.h"
#include "MouseSupport.h"
#include "PaintSupport.h"
#include "ProcessorTestSupport.h"
#include "editor/Theme.h"
#include "pages/EqPanel.h"
#include "pages/FrequencyAxis.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <functional>

namespace
{
using Log = std::vector<juce::String>;
using Point = juce::Point<float>;

// The page at the editor's normal size: its display fills the 860 x 448 body, so the plot is
// (8, 6, 844, 436) in the display. At the defaults band index 1 (a low shelf at 90 Hz) is
// selected, band index 0 (a low cut at 30 Hz) is off and band index 2 is a bell at 250 Hz.
struct EqRig
{
    EqRig() { page.setSize (860, 688); }

    xelo::EqDisplay& display() { return page.display; }

    void set (const juce::String& id, float value) { xelo::test::setParameter (processor, id, value); }
    // Reads the parameter in real units such as Hz or dB, not as the normalised 0 to 1 value a
    // host sees.
    float get (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // Asked again at each use, so after a drag or a parameter change it gives the node's new
    // place.
    Point node (int band) { return display().nodePosition (band); }
    // Worked out here rather than taken from the page, so a wrong vertical scale there shows up.
    // +18 dB lands on y = 6, the top of the plot, 0 dB on 442 - 218 = 224, and -18 dB on 442, the
    // bottom.
    static float yForDb (float db) { return 442.0f - (db + 18.0f) / 36.0f * 436.0f; }
    static float xForHz (float hz) { return xelo::axis::xForFrequency (hz, { 8.0f, 6.0f, 844.0f, 436.0f }); }

    void press (Point at) { display().mouseDown (mouseAt (display(), at)); }
    void drag (Point at) { display().mouseDrag (mouseAt (display(), at)); }
    void release (Point at) { display().mouseUp (mouseAt (display(), at)); }
    void doubleClick (Point at) { display().mouseDoubleClick (mouseAt (display(), at)); }
    void wheel (Point at, float deltaY)
    {
        // The empty braces zero the horizontal delta and clear the flags, so the vertical turn is
        // the only input.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        display().mouseWheelMove (mouseAt (display(), at), details);
    }

    // Must stay declared before the page, which is built on a reference to it. Members are
    // destroyed in reverse order, so the page goes first and can still reach the processor while
    // closing.
    xelo::XeloMasterProcessor processor;
    xelo::EqPanel page { processor };
};

// Inheriting the rig lets test bodies call its helpers and reach page and processor without a
// prefix.
class EqPage : public ::testing::Test, protected EqRig
{
};

TEST (EqPageGestures, EveryEditIsOneGesturePairedOnWhatItMoves)
{
    // After each step the whole log so far: nothing begins or ends while a drag moves.
    using Act = std::function<void (EqRig&)>;
    struct Case
    {
        const char* what;
        Act setUp;
        std::vector<GestureStep<EqRig>> steps;
    };
    // Returns an action instead of acting at once: the table is built before any rig exists, so
    // the node can only be looked up when the step runs. The offset moves the press away from the
    // node's centre.
    auto pressNode = [] (int band, Point offset = {}) { return Act ([=] (EqRig& r) { r.press (r.node (band) + offset); }); };
    auto dragTo = [] (Point at) { return Act ([=] (EqRig& r) { r.drag (at); }); };
    auto releaseAt = [] (Point at) { return Act ([=] (EqRig& r) { r.release (at); }); };
    // A plus marks the beginning of a gesture and a minus its end. Parameter names count bands
    // from 1 and indexes from 0, so band index 2 appears as eq3.
    const Log bellHeld { "+eq3_freq", "+eq3_gain" };
    const Log bellDone { "+eq3_freq", "+eq3_gain", "-eq3_freq", "-eq3_gain" };

    const Case cases[] {
        { "bell: frequency and gain from press to release", {},
          { { pressNode (2), bellHeld }, { dragTo ({ 400, 100 }), bellHeld }, { dragTo ({ 500, 300 }), bellHeld }, { releaseAt ({ 500, 300 }), bellDone } } },
        { "low cut: frequency alone", {},
          { { pressNode (0), { "+eq1_freq" } }, { dragTo ({ 100, 50 }), { "+eq1_freq" } }, { releaseAt ({ 100, 50 }), { "+eq1_freq", "-eq1_freq" } } } },
        { "notch: frequency alone", [] (EqRig& r) { r.set (xelo::id::eq (5, "type"), 5.0f); },
          { { pressNode (5), { "+eq6_freq" } }, { dragTo ({ 700, 400 }), { "+eq6_freq" } }, { releaseAt ({ 700, 400 }), { "+eq6_freq", "-eq6_freq" } } } },
        { "press beside every node: nothing", {},
          { { pressNode (2, { 0, 30 }), {} }, { dragTo ({ 400, 100 }), {} }, { releaseAt ({ 400, 100 }), {} } } },
        { "a press whose release never came: its gesture ends first", {},
          { { pressNode (2), bellHeld },
            { pressNode (2), { "+eq3_freq", "+eq3_gain", "-eq3_freq", "-eq3_gain", "+eq3_freq", "+eq3_gain" } },
            { releaseAt ({}), { "+eq3_freq", "+eq3_gain", "-eq3_freq", "-eq3_gain", "+eq3_freq", "+eq3_gain", "-eq3_freq", "-eq3_gain" } } } },
        { "double-click on a node: the band's switch in a gesture of its own", {},
          { { [] (EqRig& r) { r.doubleClick (r.node (3)); }, { "+eq4_on", "-eq4_on" } } } },
        { "double-click beside every node: nothing", {}, { { [] (EqRig& r) { r.doubleClick (r.node (3) + Point (0, 30)); }, {} } } },
        { "wheel over a node: that band's Q, one gesture per turn", {},
          { { [] (EqRig& r) { r.wheel (r.node (3), 0.25f); }, { "+eq4_q", "-eq4_q" } },
            { [] (EqRig& r) { r.wheel (r.node (3), -0.25f); }, { "+eq4_q", "-eq4_q", "+eq4_q", "-eq4_q" } } } },
        { "wheel over empty space: the selected band's Q", {}, { { [] (EqRig& r) { r.wheel ({ 400, 60 }, 0.25f); }, { "+eq2_q", "-eq2_q" } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new rig per case puts the selection back to band index 1. The last case relies on that
        // when it expects the wheel over empty space to change eq2_q.
        EqRig rig;
        // Cases without preparation hold an empty function, and calling one would throw.
        if (c.setUp)
            c.setUp (rig);
        expectGesturesAfterEachStep (rig, c.steps);
    }
}

TEST (EqPageGestures, ClosingThePageInTheMiddleOfADragEndsItsGesture)
{
    xelo::XeloMasterProcessor processor;
    // Lives outside the page's scope so that it still records what the page's destructor sends.
    GestureLog log (processor);
    {
        xelo::EqPanel page (processor);
        page.setSize (860, 688);
        // No release follows. The closing brace destroys the page with the node still held, so
        // both ends in the expected log must come from that destruction.
        page.display.mouseDown (mouseAt (page.display, page.display.nodePosition (2)));
    }
    EXPECT_EQ (log.gestures, (Log { "+eq3_freq", "+eq3_gain", "-eq3_freq", "-eq3_gain" }));
}

TEST_F (EqPage, ADragMovesOnlyWhatTheBandHasAndStopsAtThePlotsEdges)
{
    struct Case
    {
        const char* what;
        int band;
        Point to;
        float freq, gain; // gain as it stays for a band without one
    };
    const Case cases[] {
        { "beyond the left and top edges", 2, { -300, -200 }, 20.0f, 18.0f },
        { "beyond the right and bottom edges", 2, { 1500, 900 }, 20000.0f, -18.0f },
        { "inside the plot", 2, { xForHz (1000.0f), yForDb (6.0f) }, 1000.0f, 6.0f },
        { "a low cut ignores vertical movement", 0, { xForHz (1000.0f), yForDb (12.0f) }, 1000.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto freq = xelo::id::eq (c.band, "freq"), gain = xelo::id::eq (c.band, "gain");
        // The cases share one processor and three of them use band index 2, so the starting
        // frequency is kept and put back below. Otherwise the next case would begin from wherever
        // the last drag ended.
        const float freqBefore = get (freq);
        press (node (c.band));
        // A detour before the real target: the result has to depend on the last pointer position
        // alone, not on the path to it.
        drag ({ 300, 300 });
        drag (c.to);
        release (c.to);
        // The tolerance scales with the frequency, 0.002 Hz at 20 Hz and 2 Hz at 20000 Hz, since a
        // fixed one would be too loose at one end or too tight at the other.
        EXPECT_NEAR (get (freq), c.freq, c.freq * 1.0e-4f);
        EXPECT_NEAR (get (gain), c.gain, 0.006f);
        set (freq, freqBefore);
        set (gain, 0.0f);
    }

    // No grab offset: the node sits under the pointer that moved it.
    const Point grabbedBeside = node (2) + Point (6, -5);
    const Point to { 600, 150 };
    // The press is about 7.8 px from the centre, the length of (6, -5), which is inside the 14 px
    // grab radius. If the drag kept that offset, the node would end 7.8 px from the pointer and
    // miss the 0.5 px limit below.
    press (grabbedBeside);
    drag (to);
    release (to);
    EXPECT_LT (node (2).getDistanceFrom (to), 0.5f);
}

TEST (EqPageHitTest, NearestNodeWithinFourteenPixelsWinsTiesGoToTheLowerBand)
{
    struct Case
    {
        const char* what;
        std::function<void (EqRig&)> setUp;
        std::function<Point (EqRig&)> at;
        int expected;
    };
    // Band index 3 as a bell a given number of pixels to the right of band index 2.
    auto besideBand2 = [] (float pixels) {
        // Goes from pixels to hertz through the page's own axis, because a node can only be moved
        // sideways by setting its band's frequency.
        return [pixels] (EqRig& r) {
            r.set (xelo::id::eq (3, "freq"), xelo::axis::frequencyForX (r.node (2).x + pixels, { 8.0f, 6.0f, 844.0f, 436.0f }));
        };
    };
    // The limit itself is excluded: 13.9 px hits and 14 px misses. In the nearer-node case the
    // point is 7 px from band index 2 and 3 px from band index 3, so both are in reach and
    // distance decides. The plot is inset 8 px at the sides and 6 px at top and bottom, so a 16 x
    // 12 display leaves it no area.
    const Case cases[] {
        { "on a node", {}, [] (EqRig& r) { return r.node (2); }, 2 },
        { "13.9 px beside it", {}, [] (EqRig& r) { return r.node (2) + Point (13.9f, 0); }, 2 },
        { "14 px beside it", {}, [] (EqRig& r) { return r.node (2) + Point (0, 14.0f); }, -1 },
        { "two nodes at one place: the lower band", besideBand2 (0.0f), [] (EqRig& r) { return r.node (2); }, 2 },
        { "the nearer node beats the lower band", besideBand2 (10.0f), [] (EqRig& r) { return r.node (2) + Point (7, 0); }, 3 },
        { "a switched-off band is grabbed too", {}, [] (EqRig& r) { return r.node (0); }, 0 },
        { "a display too small for a plot has no nodes", [] (EqRig& r) { r.display().setSize (16, 12); },
          [] (EqRig& r) { return r.node (2); }, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EqRig rig;
        if (c.setUp)
            c.setUp (rig);
        // The point is worked out after the set-up has run, so it follows any node or display size
        // changed there.
        EXPECT_EQ (rig.display().hitTestNode (c.at (rig)), c.expected);
    }
}

TEST_F (EqPage, ZeroSizedDisplayDrawsNothingAndNoDragOnItSetsAParameter)
{
    expectNothingDrawnWithoutArea (display());

    display().setSize (0, 0);
    GestureLog log (processor);
    press ({});
    drag ({ 30, 30 });
    release ({ 30, 30 });
    EXPECT_TRUE (log.gestures.empty());
    EXPECT_TRUE (log.writes.empty());

    // A display that loses its plot in the middle of a drag leaves the values alone.
    display().setSize (860, 448);
    const float before = get (xelo::id::eq (2, "freq"));
    press (node (2));
    // Taking away the width removes the plot while the node is held, so there is no longer an axis
    // to turn the pointer into a frequency.
    display().setSize (0, 448);
    drag ({ 30, 30 });
    release ({ 30, 30 });
    EXPECT_EQ (get (xelo::id::eq (2, "freq")), before);
    // Stricter than comparing values, since writing the same frequency again would pass the check
    // above but still count here.
    EXPECT_EQ (log.writesTo (xelo::id::eq (2, "freq")), 0);
    // The log has run since the first zero-sized press, so this also shows that the earlier drag
    // added nothing. The held gesture must still end on release although the plot is gone.
    EXPECT_EQ (log.gestures, (Log { "+eq3_freq", "+eq3_gain", "-eq3_freq", "-eq3_gain" }));
}

TEST_F (EqPage, WheelAndDoubleClickTurnQAndTheSwitchWithinTheirRanges)
{
    const auto q = xelo::id::eq (3, "q"), on = xelo::id::eq (3, "on");
    wheel (node (3), 1.0f / 8.0f);
    EXPECT_NEAR (get (q), 1.15f, 0.01f);
    for (int turn = 0; turn < 40; ++turn)
        wheel (node (3), 1.0f);
    // Many full turns in one direction must stop exactly on the limit, 18 going up and 0.1 going
    // down.
    EXPECT_FLOAT_EQ (get (q), 18.0f);
    for (int turn = 0; turn < 80; ++turn)
        wheel (node (3), -1.0f);
    EXPECT_FLOAT_EQ (get (q), 0.1f);

    doubleClick (node (3));
    EXPECT_EQ (get (on), 0.0f);
    doubleClick (node (3)); // the faded node of a band that is off still answers
    EXPECT_EQ (get (on), 1.0f);
}

TEST_F (EqPage, ControlsFollowTheSelectedBand)
{
    EXPECT_EQ (page.selectedBand, 1);

    // A click on another band's node selects it and rebinds the controls.
    press (node (4));
    release (node (4));
    // The display and the page each hold the selected band, and the two have to agree whichever of
    // them was clicked.
    EXPECT_EQ (display().selected, 4);
    EXPECT_EQ (page.selectedBand, 4);
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ (page.bandButtons[(size_t) b].getToggleState(), b == 4) << "button " << b + 1;

    // A band button does the same; pressing the one already selected changes nothing.
    page.bandButtons[6].onClick();
    EXPECT_EQ (display().selected, 6);
    // Kept only to compare addresses. The same attachment afterwards means the second click did
    // not rebind the knob.
    const auto* attachment = page.freqKnob.attachment.get();
    page.bandButtons[6].onClick();
    EXPECT_EQ (page.freqKnob.attachment.get(), attachment);

    // Every control now edits band index 6 and leaves the band it showed before alone.
    struct Control
    {
        const char* field;
        // Each move notifies synchronously, so the parameter has its new value by the time the
        // checks after the call read it.
        std::function<void()> move;
        float expected;
    };
    const Control controls[] {
        { "freq", [this] { page.freqKnob.slider.setValue (5000.0, juce::sendNotificationSync); }, 5000.0f },
        { "gain", [this] { page.gainKnob.slider.setValue (-4.0, juce::sendNotificationSync); }, -4.0f },
        { "q", [this] { page.qKnob.slider.setValue (2.5, juce::sendNotificationSync); }, 2.5f },
        { "thresh", [this] { page.threshKnob.slider.setValue (-40.0, juce::sendNotificationSync); }, -40.0f },
        { "range", [this] { page.rangeKnob.slider.setValue (6.0, juce::sendNotificationSync); }, 6.0f },
        { "on", [this] { page.onToggle.button.setToggleState (false, juce::sendNotificationSync); }, 0.0f },
        { "dyn", [this] { page.dynToggle.button.setToggleState (true, juce::sendNotificationSync); }, 1.0f },
        { "type", [this] { page.typeBox.box.setSelectedItemIndex (5, juce::sendNotificationSync); }, 5.0f },
        { "chan", [this] { page.chanBox.box.setSelectedItemIndex (2, juce::sendNotificationSync); }, 2.0f },
    };
    for (const auto& control : controls)
    {
        // Band index 4 was bound before band index 6, so an attachment left behind would show up
        // as a change here.
        const float before = get (xelo::id::eq (4, control.field));
        control.move();
        EXPECT_NEAR (get (xelo::id::eq (6, control.field)), control.expected, 0.01f) << control.field;
        EXPECT_EQ (get (xelo::id::eq (4, control.field)), before) << control.field;
    }
}

TEST_F (EqPage, MovementKeepsTheSignedLargerSwingAndDecays)
{
    struct Tick
    {
        float raised; // 0: the band did not move
        float held;
    };
    // Each row continues from the one before: -3 x 0.85 = -2.55, then x 0.85 = -2.1675. A new
    // value is compared with the held one before it decays. In the last row -4 is as large as the
    // held 4 and does not replace it, so 4 x 0.85 = 3.4 remains; compared after the decay, -4
    // would have won.
    const Tick ticks[] {
        { -3.0f, -3.0f },          // a cut shows as a cut
        { 0.0f, -2.55f },          // nothing new: 0.85 of it
        { 1.0f, -2.1675f },        // a smaller boost does not take over
        { 4.0f, 4.0f },            // a larger one does, sign and all
        { -4.0f, 3.4f },           // as large is not larger
    };
    for (const auto& tick : ticks)
    {
        if (tick.raised != 0.0f)
            processor.eqMovement[5].raiseMagnitude (tick.raised);
        page.refresh();
        EXPECT_NEAR (page.movement[5], tick.held, 1.0e-5f) << "raised " << tick.raised;
        // Refreshing empties the meter, so one swing is not counted again at the next refresh.
        EXPECT_EQ (processor.eqMovement[5].peek(), 0.0f); // taken
    }
    EXPECT_EQ (page.movement[4], 0.0f);
}

TEST_F (EqPage, StatusNamesTheSelectedBandsMovement)
{
    struct Case
    {
        bool dynamic;
        float held;
        const char* text;
        bool lit;
    };
    const Case cases[] {
        { false, -3.0f, "static", false },
        { true, -3.04f, "moving -3.0 dB", true },
        { true, 2.5f, "moving +2.5 dB", true },
        { true, 0.1f, "moving +0.1 dB", false }, // within 0.1 dB: dim
        { true, 0.0f, "moving 0.0 dB", false },
    };
    page.bindBand (2);
    for (const auto& c : cases)
    {
        set (xelo::id::eq (2, "dyn"), c.dynamic ? 1.0f : 0.0f);
        // Written straight into the page without a refresh, which would decay the value before the
        // text is read.
        page.movement[2] = c.held;
        // In the first case a swing of -3 dB is held but the band is not dynamic, so the text
        // ignores it.
        EXPECT_EQ (page.statusText(), c.text);
        EXPECT_EQ (page.statusColour(), c.lit ? xelo::theme::bandColours[2].darker (0.3f) : xelo::theme::textDim) << c.text;
    }
}

TEST_F (EqPage, NodesAreDiscsInTheirBandsColourWhereTheirSettingsPutThem)
{
    // Inside a disc but clear of its number.
    auto discColour = [this] (int band) {
        // A new canvas for each sample, so nothing painted for an earlier setting can remain under
        // the pixel read.
        Canvas canvas (860, 448);
        display().paint (canvas.g);
        const auto at = node (band) + Point (5.0f, 2.0f);
        return canvas.at ((int) at.x, (int) at.y);
    };
    EXPECT_TRUE (coloursMatch (discColour (3), xelo::theme::bandColours[3]));
    // Switched off: the same colour, faded over the pocket.
    EXPECT_FALSE (coloursMatch (discColour (0), xelo::theme::bandColours[0], 20));

    press (node (3));
    drag ({ 500, 120 });
    release ({ 500, 120 });
    // Checked before the colour, because the sample is taken relative to the node and would follow
    // it to a wrong place.
    EXPECT_NEAR (node (3).x, 500.0f, 0.5f);
    EXPECT_TRUE (coloursMatch (discColour (3), xelo::theme::bandColours[3]));
}

TEST_F (EqPage, SumCurveIsDimWhileTheEqualiserIsOff)
{
    // Every gain at 0 dB: the sum runs flat along the 0 dB line, 2 px wide over rows 223 and 224.
    auto sumColour = [this] {
        Canvas canvas (860, 448);
        display().paint (canvas.g);
        // 0 dB lies at y = 442 - 18 / 36 x 436 = 224, and a 2 px line centred there covers 223 to
        // 225, which is why row 223 is inside it. The low cut at band index 0 would bend the curve
        // on the left, but it is off by default.
        return canvas.at (130, 223);
    };
    EXPECT_TRUE (coloursMatch (sumColour(), xelo::theme::text));
    set (xelo::id::eqOn, 0.0f);
    EXPECT_TRUE (coloursMatch (sumColour(), xelo::theme::textDim));
}
} // namespace
