#include "PaintSupport.h"
#include "ProcessorTestSupport.h"
#include "TextRecorder.h"
#include "editor/PluginEditor.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/ClipperPanel.h"
#include "pages/CompCurve.h"
#include "pages/MaximizerPanel.h"
#include "pages/TapePanel.h"
#include "pages/VintagePanel.h"
#include "processor/PluginProcessor.h"
#include "processor/dsp/GainComputer.h"

#include <cmath>
#include <functional>
#include <memory>

// The pages of the limiter, the clipper, the vintage compressor and the tape: their histories
// and holds as the editor's timer feeds them, their curves, their readouts and their fills.
namespace
{
using Rect = juce::Rectangle<int>;
namespace m = xelo::module;

// The characters a painting draws, in order and without white space, so that a test can ask
// whether a text was drawn in full: a missing text or one cut short with an ellipsis does not
// match.
juce::String drawnText (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, std::max (component.getWidth(), 1), std::max (component.getHeight(), 1), true,
                       juce::SoftwareImageType());
    xelo::test::TextRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        component.paintEntireComponent (g, false);
    }
    juce::String drawn;
    for (const auto& text : recorder.finish())
        drawn << text.text;
    return drawn.removeCharacters (" ");
}

::testing::AssertionResult drew (const juce::String& drawn, const juce::String& text)
{
    if (drawn.contains (text.removeCharacters (" \n")))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" is not drawn in full";
}

juce::Colour over (juce::Colour base, juce::Colour fill) { return base.overlaidWith (fill); }

class LoudnessPageTest : public ::testing::Test
{
protected:
    void set (const juce::String& id, float realValue) { xelo::test::setParameter (processor, id, realValue); }

    xelo::XeloMasterProcessor processor;
};

// --- histories and holds, fed by the editor's timer

TEST_F (LoudnessPageTest, HistoriesAndHoldsAsTheTimerFeedsThem)
{
    using Editor = xelo::XeloMasterEditor;
    struct Case
    {
        const char* name;
        int page;
        int ringLength; // 0: the page keeps no ring
        bool recordsWhileHidden;
        std::function<void (float)> raise;
        std::function<float (Editor&)> hold;
        std::function<const float* (Editor&)> ring;
        std::function<int (Editor&)> writeIndex;
        float loud;
        int ticksBelowATenth;
    };
    auto& p = processor;
    auto page = [] (Editor& e, int id) -> xelo::ModulePanel& { return *e.pages[(size_t) id]; };
    auto clip = [page] (Editor& e) -> xelo::ClipDisplay& { return static_cast<xelo::ClipperPanel&> (page (e, m::clipper)).clipDisplay; };
    auto comp = [page] (Editor& e) -> xelo::CompDisplay& { return static_cast<xelo::VintagePanel&> (page (e, m::vintageComp)).display; };
    auto tape = [page] (Editor& e) -> xelo::TapeDisplay& { return static_cast<xelo::TapePanel&> (page (e, m::tape)).display; };
    const Case cases[] {
        { "Maximizer", m::maximizer, 300, true, [&p] (float v) { p.maximizer.gainReductionDb.raise (v); },
          [] (Editor& e) { return e.maximizerPage->heldReduction; }, [] (Editor& e) { return e.maximizerPage->grHistory.reductions.data(); },
          [] (Editor& e) { return e.maximizerPage->grHistory.writeIndex; }, 6.0f, 39 },
        { "Clipper", m::clipper, 240, false, [&p] (float v) { p.clipper.overCeilingDb.raise (v); },
          [clip] (Editor& e) { return clip (e).heldPeak; }, [clip] (Editor& e) { return clip (e).history.data(); },
          [clip] (Editor& e) { return clip (e).writeIndex; }, 3.0f, 33 },
        { "Vintage Comp", m::vintageComp, 300, false, [&p] (float v) { p.vintageComp.gainReductionDb.raise (v); },
          [comp] (Editor& e) { return comp (e).peak; }, [comp] (Editor& e) { return comp (e).history.data(); },
          [comp] (Editor& e) { return comp (e).writeIndex; }, 6.0f, 39 },
        { "Tape", m::tape, 0, false, [&p] (float v) { p.tape.saturationLevel.raise (v); },
          [tape] (Editor& e) { return tape (e).level; }, nullptr, nullptr, 1.0f, 22 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto editor = std::make_unique<Editor> (processor);
        auto tick = [&] { static_cast<juce::Timer&> (*editor).timerCallback(); };

        // Hidden: only the limiter records; the others leave the meter for their next shown tick.
        editor->selectModule (m::equalizer);
        c.raise (0.5f);
        tick();
        EXPECT_EQ (c.hold (*editor), c.recordsWhileHidden ? 0.5f : 0.0f);
        if (c.ringLength > 0)
        {
            EXPECT_EQ (c.writeIndex (*editor), c.recordsWhileHidden ? 1 : 0);
        }
        editor->selectModule (c.page);
        tick();
        EXPECT_FLOAT_EQ (c.hold (*editor), c.recordsWhileHidden ? 0.45f : 0.5f);

        // A louder reading takes over at once, then the hold falls by 10 % per tick.
        c.raise (c.loud);
        tick();
        EXPECT_EQ (c.hold (*editor), c.loud);
        int ticks = 0;
        while (c.hold (*editor) >= 0.1f && ticks < 1000)
        {
            tick();
            ++ticks;
        }
        EXPECT_EQ (ticks, c.ticksBelowATenth);

        if (c.ringLength == 0)
            continue;
        // Once round the ring and five more: the slot to write next holds the oldest entry.
        const int start = c.writeIndex (*editor);
        for (int i = 1; i <= c.ringLength + 5; ++i)
        {
            c.raise ((float) i);
            tick();
        }
        const int next = c.writeIndex (*editor);
        EXPECT_EQ (next, (start + 5) % c.ringLength);
        EXPECT_EQ (c.ring (*editor)[next], 6.0f);
        EXPECT_EQ (c.ring (*editor)[(next + c.ringLength - 1) % c.ringLength], (float) (c.ringLength + 5));
        editor.reset();
    }
}

// --- curves

TEST (LoudnessCurves, ClipperKneeHardAtZeroSoftnessAndFromATenthOfTheCeilingAtFull)
{
    struct Case
    {
        float in, drive, ceiling, softness, out;
    };
    const Case cases[] {
        // Softness 0: straight up to the ceiling, flat above it.
        { -6.0f, 0.0f, 0.0f, 0.0f, -6.0f },
        { -0.5f, 0.0f, 0.0f, 0.0f, -0.5f },
        { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 6.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        // Softness 100 % is limited to 0.9: straight only up to a tenth of the ceiling (-20 dB).
        { -21.0f, 0.0f, 0.0f, 100.0f, -21.0f },
        { -10.0f, 0.0f, 0.0f, 100.0f, -10.1124f },
        { 6.0f, 0.0f, 0.0f, 100.0f, -0.2314f },
        { 6.0f, 0.0f, 0.0f, 250.0f, -0.2314f },
        // The flat part sits at the ceiling, above the 0 dB line or below it.
        { 5.0f, 0.0f, 3.0f, 0.0f, 3.0f },
        { 0.0f, 0.0f, -6.0f, 0.0f, -6.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (xelo::ClipDisplay::outputLevelDb (c.in, c.drive, c.ceiling, c.softness), c.out, 1.0e-3f)
            << c.in << " dB in, softness " << c.softness << ", ceiling " << c.ceiling;

    // Drive moves the whole curve to the left.
    for (const float in : { -12.0f, -3.0f, 0.0f, 4.0f })
        EXPECT_NEAR (xelo::ClipDisplay::outputLevelDb (in - 12.0f, 12.0f, 1.0f, 30.0f),
                     xelo::ClipDisplay::outputLevelDb (in, 0.0f, 1.0f, 30.0f), 1.0e-4f)
            << in;
}

// Opto is feed-forward and its RMS detector reads a sine's peak: on steady tones the measured
// curve is the gain computer's static law with its 12 dB knee.
TEST (LoudnessCurves, MeasuredOptoCurveIsTheGainComputersLaw)
{
    struct Case
    {
        float threshold, ratio;
    };
    for (const auto c : { Case { -30.0f, 1.2f }, Case { -30.0f, 10.0f }, Case { -20.0f, 4.0f }, Case { 0.0f, 4.0f } })
    {
        xelo::VintageComp::Settings settings;
        settings.model = xelo::VintageComp::opto;
        settings.thresholdDb = c.threshold;
        settings.ratio = c.ratio;
        xelo::CompCurve curve;
        EXPECT_TRUE (curve.update (settings, 44100.0));
        EXPECT_FALSE (curve.update (settings, 44100.0)); // nothing changed: not measured again
        for (float in = -48.0f; in <= 0.0f; in += 3.0f)
            EXPECT_NEAR (curve.outputDb (in), in - xelo::softKneeReductionDb (in, c.threshold, c.ratio, 12.0f), 0.1f)
                << "threshold " << c.threshold << ", ratio " << c.ratio << ", " << in << " dB in";
    }
}

TEST (LoudnessCurves, TapeUnityAtLowLevelAndRolledOffAtTheTop)
{
    struct Case
    {
        float in, drive, out, tolerance;
    };
    const Case cases[] {
        // No drive: unity at low level, bending only near the top of the plot.
        { -24.0f, 0.0f, -24.0f, 0.005f },
        { -12.0f, 0.0f, -12.0f, 0.02f },
        { 0.0f, 0.0f, -0.178f, 0.002f },
        { 6.0f, 0.0f, 5.319f, 0.002f },
        // Full drive keeps the low-level slope and rounds much earlier.
        { -24.0f, 100.0f, -24.0f, 0.05f },
        { 0.0f, 100.0f, -4.6f, 0.1f },
        { 6.0f, 100.0f, -3.9f, 0.1f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (xelo::TapeDisplay::saturatedLevelDb (c.in, c.drive, 100.0f), c.out, c.tolerance) << c.in << " dB at drive " << c.drive;

    // Mix 0 is the dry sample whatever the drive.
    for (const float in : { -24.0f, 0.0f, 6.0f })
        EXPECT_NEAR (xelo::TapeDisplay::saturatedLevelDb (in, 100.0f, 0.0f), in, 1.0e-4f) << in;
}

TEST (LoudnessCurves, TapeToneBumpAndRollOffPerSpeed)
{
    using xelo::Tape;
    // A full bump adds 3 dB at the head's frequency (less the DC blocker's few hundredths); in the
    // middle the tone is flat, and the high softening's two shelves cancel.
    EXPECT_NEAR (Tape::toneDb (42.0, 0, 100.0f, 0.0f, 100.0f, 44100.0), 3.0, 0.1);
    EXPECT_NEAR (Tape::toneDb (62.0, 1, 100.0f, 0.0f, 100.0f, 44100.0), 3.0, 0.1);
    EXPECT_NEAR (Tape::toneDb (105.0, 2, 100.0f, 0.0f, 100.0f, 44100.0), 3.0, 0.1);
    EXPECT_NEAR (Tape::toneDb (1000.0, 1, 0.0f, 100.0f, 100.0f, 44100.0), 0.0, 0.02);

    // A second-order low-pass of Q 0.6 lies 20 log10 (0.6) below unity at its corner: 12.5, 19
    // and 27 kHz, the last limited to 0.49 of twice the rate when that lies lower.
    const double atCorner = 20.0 * std::log10 (0.6);
    EXPECT_NEAR (Tape::toneDb (12500.0, 0, 0.0f, 0.0f, 100.0f, 44100.0), atCorner, 0.01);
    EXPECT_NEAR (Tape::toneDb (19000.0, 1, 0.0f, 0.0f, 100.0f, 44100.0), atCorner, 0.01);
    EXPECT_NEAR (Tape::toneDb (27000.0, 2, 0.0f, 0.0f, 100.0f, 44100.0), atCorner, 0.01);
    EXPECT_NEAR (Tape::toneDb (0.49 * 44100.0, 2, 0.0f, 0.0f, 100.0f, 22050.0), atCorner, 0.01);

    // Mix 0 is the dry path; a speed outside the table is its nearest end; no rate draws flat
    // instead of NaN.
    EXPECT_NEAR (Tape::toneDb (62.0, 1, 100.0f, 40.0f, 0.0f, 44100.0), 0.0, 1.0e-9);
    EXPECT_EQ (Tape::toneDb (5000.0, 7, 50.0f, 40.0f, 100.0f, 44100.0), Tape::toneDb (5000.0, 2, 50.0f, 40.0f, 100.0f, 44100.0));
    EXPECT_EQ (Tape::toneDb (5000.0, -1, 50.0f, 40.0f, 100.0f, 44100.0), Tape::toneDb (5000.0, 0, 50.0f, 40.0f, 100.0f, 44100.0));
    EXPECT_EQ (Tape::toneDb (5000.0, 1, 50.0f, 40.0f, 100.0f, 0.0), 0.0);
}

// --- readouts

TEST_F (LoudnessPageTest, ReadoutsShowTheHeldValues)
{
    xelo::MaximizerPanel maximizer (processor);
    xelo::ClipperPanel clipper (processor);
    xelo::VintagePanel vintage (processor);
    xelo::TapePanel tape (processor);
    for (auto* page : std::initializer_list<juce::Component*> { &maximizer, &clipper, &vintage, &tape })
        page->setSize (860, 688);

    // Nothing held: no reduction reads -0.0, the ceiling its default.
    auto text = drawnText (maximizer);
    EXPECT_TRUE (drew (text, "GAIN REDUCTION -0.0"));
    EXPECT_TRUE (drew (text, "Ceiling -1.0 dB"));
    EXPECT_TRUE (drew (drawnText (clipper), "CLIPPING NOW 0.0 dB"));
    EXPECT_TRUE (drew (drawnText (vintage), "TURNING DOWN -0.0"));

    maximizer.heldReduction = 3.2f;
    maximizer.grHistory.push (-3.0f, 3.2f, -0.5f);
    text = drawnText (maximizer);
    EXPECT_TRUE (drew (text, "GAIN REDUCTION -3.2"));
    EXPECT_TRUE (drew (text, "Ceiling -0.5 dB"));
    clipper.clipDisplay.heldPeak = 1.24f;
    EXPECT_TRUE (drew (drawnText (clipper), "CLIPPING NOW 1.2 dB"));
    vintage.display.peak = 2.46f;
    EXPECT_TRUE (drew (drawnText (vintage), "TURNING DOWN -2.5"));

    // The titles follow the model and the speed, a value outside the table its nearest end.
    EXPECT_TRUE (drew (drawnText (vintage), "GLUE CURVE"));
    set (xelo::id::vcMode, 2.0f);
    EXPECT_TRUE (drew (drawnText (vintage), "VARI-MU CURVE"));
    EXPECT_TRUE (drew (drawnText (tape), "TONE AT 15 IPS"));
    set (xelo::id::tapeSpeed, 2.0f);
    EXPECT_TRUE (drew (drawnText (tape), "TONE AT 30 IPS"));
}

TEST_F (LoudnessPageTest, EveryTextFitsInTheEditorsWindow)
{
    struct Case
    {
        int page;
        juce::StringArray texts;
    };
    const Case cases[] {
        { m::maximizer,
          { "Ceiling -1.0 dB", "Gain reduction (from top, 0-24 dB)", "-48", "LOOKAHEAD BRICK-WALL LIMITER", "GAIN REDUCTION",
            "-0.0", "Threshold", "Stereo Link", "Character", "True-peak detail", "True Peak" } },
        { m::clipper,
          { "in (dBFS)", "out", "AMOUNT CLIPPED (dB over ceiling, 0-6 dB)", "1 dB", "3 dB",
            "Club masters often clip about 1 dB off the sharpest kick peaks so the limiter works less. Past about 3 dB on "
            "sustained material the distortion becomes audible: let the limiter do the rest.",
            "4X OVERSAMPLED CLIPPER (BEFORE THE LIMITER)", "CLIPPING NOW", "0.0 dB",
            "The Maximizer threshold drives into the clipper. Clip At above the limiter ceiling = limiter keeps that share. "
            "Softness 0 % = hard (bite).",
            "Extra Drive", "Clip At", "Softness" } },
        { m::vintageComp,
          { "GLUE CURVE", "GAIN REDUCTION", "-12", "VINTAGE COMPRESSOR", "TURNING DOWN", "-0.0", "dB. For glue, aim for 1 to 3.",
            "Model", "Makeup", "Ignore Below" } },
        { m::tape,
          { "SATURATION", "0 dB", "TONE AT 15 IPS", "10k", "TAPE (2X OVERSAMPLED)",
            "The red line on the curve is your loudest moment: left of the bend it is clean, on the bend it is being rounded. "
            "Start around 30 % drive at 15 ips.",
            "Drive", "Tape Speed", "Low Bump", "High Softening", "Mix" } },
    };
    xelo::XeloMasterEditor editor (processor);
    for (const auto& c : cases)
    {
        editor.selectModule (c.page);
        auto& page = *editor.pages[(size_t) c.page];
        ASSERT_EQ (page.getBounds().getWidth(), 860);
        ASSERT_EQ (page.getBounds().getHeight(), 688);
        const auto text = drawnText (page);
        for (const auto& expected : c.texts)
            EXPECT_TRUE (drew (text, expected)) << xelo::module::names[c.page];
    }
}

// --- strip layout

TEST_F (LoudnessPageTest, StripControlsAtTheEditorsSizeAndWhenNarrow)
{
    struct Case
    {
        const char* what;
        std::function<Rect()> bounds;
        Rect wide, narrow;
    };
    xelo::MaximizerPanel maximizer (processor);
    xelo::ClipperPanel clipper (processor);
    xelo::VintagePanel vintage (processor);
    xelo::TapePanel tape (processor);
    auto of = [] (juce::Component& c) { return [&c] { return c.getBounds(); }; };
    auto area = [] (const Rect& r) { return [&r] { return r; }; };
    // The strip of an 860 x 688 page starts at y 488; a 100 px wide page leaves nothing for the
    // controls, and no width goes below zero.
    const Case cases[] {
        { "Threshold", of (maximizer.thresholdKnob), { 18, 518, 132, 156 }, { 18, 518, 0, 156 } },
        { "Ceiling", of (maximizer.ceilingKnob), { 158, 532, 88, 128 }, { 18, 532, 0, 128 } },
        { "Stereo Link", of (maximizer.linkKnob), { 350, 532, 88, 128 }, { 18, 532, 0, 128 } },
        { "Character", of (maximizer.characterBox), { 458, 514, 168, 44 }, { 20, 514, 0, 44 } },
        { "True-peak detail", of (maximizer.qualityBox), { 458, 564, 168, 44 }, { 20, 564, 0, 44 } },
        { "True Peak", of (maximizer.truePeakToggle), { 466, 618, 152, 28 }, { 28, 618, 0, 28 } },
        { "History", of (maximizer.grHistory), { 0, 32, 860, 448 }, { 0, 32, 100, 448 } },
        { "Extra Drive", of (clipper.driveKnob), { 18, 520, 162, 154 }, { 18, 520, 0, 154 } },
        { "Clip At", of (clipper.clipAtKnob), { 190, 532, 118, 130 }, { 20, 532, 0, 130 } },
        { "Softness", of (clipper.softnessKnob), { 320, 532, 118, 130 }, { 20, 532, 0, 130 } },
        { "Vintage readout", area (vintage.meterArea), { 748, 520, 92, 154 }, { 20, 520, 60, 154 } },
        { "Model", of (vintage.modelBox), { 20, 574, 118, 46 }, { -45, 574, 118, 46 } },
        { "Vintage Threshold", of (vintage.thresholdKnob), { 144, 534, 83, 126 }, { 14, 534, 0, 126 } },
        { "Ignore Below", of (vintage.ignoreBelowKnob), { 654, 534, 83, 126 }, { 20, 534, 0, 126 } },
        { "Drive", of (tape.driveKnob), { 18, 520, 142, 154 }, { 18, 520, 64, 154 } },
        { "Tape Speed", of (tape.speedBox), { 170, 574, 118, 46 }, { 27, 574, 118, 46 } },
        { "Mix", of (tape.mixKnob), { 514, 534, 100, 126 }, { 90, 534, 0, 126 } },
        { "Help text", area (tape.textArea), { 628, 516, 218, 162 }, { 86, 516, 0, 162 } },
    };
    for (const bool wide : { true, false })
    {
        for (auto* page : std::initializer_list<juce::Component*> { &maximizer, &clipper, &vintage, &tape })
            page->setSize (wide ? 860 : 100, 688);
        for (const auto& c : cases)
            EXPECT_EQ (c.bounds(), wide ? c.wide : c.narrow) << c.what << (wide ? " wide" : " narrow");
    }
}

TEST_F (LoudnessPageTest, ControlsAreBoundToTheirParameters)
{
    xelo::MaximizerPanel maximizer (processor);
    xelo::ClipperPanel clipper (processor);
    xelo::VintagePanel vintage (processor);
    xelo::TapePanel tape (processor);
    const std::pair<xelo::Knob*, juce::String> knobs[] {
        { &maximizer.thresholdKnob, xelo::id::maxThreshold }, { &maximizer.ceilingKnob, xelo::id::maxCeiling },
        { &maximizer.releaseKnob, xelo::id::maxRelease },     { &maximizer.linkKnob, xelo::id::maxLink },
        { &clipper.driveKnob, xelo::id::clipDrive },          { &clipper.clipAtKnob, xelo::id::clipCeiling },
        { &clipper.softnessKnob, xelo::id::clipSoft },        { &vintage.thresholdKnob, xelo::id::vcThresh },
        { &vintage.ratioKnob, xelo::id::vcRatio },            { &vintage.attackKnob, xelo::id::vcAttack },
        { &vintage.releaseKnob, xelo::id::vcRelease },        { &vintage.makeupKnob, xelo::id::vcMakeup },
        { &vintage.mixKnob, xelo::id::vcMix },                { &vintage.ignoreBelowKnob, xelo::id::vcHpf },
        { &tape.driveKnob, xelo::id::tapeDrive },             { &tape.bumpKnob, xelo::id::tapeBump },
        { &tape.highKnob, xelo::id::tapeHigh },               { &tape.mixKnob, xelo::id::tapeMix },
    };
    for (const auto& [knob, id] : knobs)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (0.25f);
        EXPECT_NEAR (knob->slider.getValue(), parameter->convertFrom0to1 (0.25f), 1.0e-3) << id;
        // Drawn in the page's colour, not the caption's accent.
        EXPECT_NE (knob->slider.findColour (juce::Slider::rotarySliderFillColourId), xelo::theme::accent) << id;
    }

    const std::pair<xelo::ChoiceBox*, juce::String> boxes[] {
        { &maximizer.characterBox, xelo::id::maxMode }, { &maximizer.qualityBox, xelo::id::maxQuality },
        { &vintage.modelBox, xelo::id::vcMode },        { &tape.speedBox, xelo::id::tapeSpeed },
    };
    for (const auto& [box, id] : boxes)
    {
        set (id, 1.0f);
        EXPECT_EQ (box->box.getSelectedId(), 2) << id;
    }
    set (xelo::id::maxTruePeak, 0.0f);
    EXPECT_FALSE (maximizer.truePeakToggle.button.getToggleState());
}

// --- fills

class FillTest : public LoudnessPageTest
{
protected:
    struct Picture
    {
        juce::Image image;
        juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }
    };

    // The display alone, painted as the editor would, into an image of its own size.
    static Picture paint (juce::Component& display)
    {
        Canvas canvas (display.getWidth(), display.getHeight());
        display.paintEntireComponent (canvas.g, false);
        return { canvas.image };
    }

    const juce::Colour pocket = qv::hw::col::pocket;
};

TEST_F (FillTest, LimiterLevelRisesFromTheBottomAndReductionHangsFromTheTop)
{
    xelo::GainReductionHistory history;
    history.setSize (500, 416); // a plot of 440 x 400 from (10, 8)
    for (int i = 0; i < xelo::GainReductionHistory::length; ++i)
        history.push (-12.0f, 12.0f, -1.0f);
    const auto canvas = paint (history);

    const auto levelFill = xelo::theme::moduleColours[m::maximizer].withAlpha ((juce::uint8) 0x59);
    const auto reductionFill = xelo::theme::hot.withAlpha ((juce::uint8) 0x8c);
    // -12 dB reaches a quarter down the plot, 12 dB of reduction half of it.
    EXPECT_TRUE (coloursMatch (canvas.at (200, 8 + 76), over (pocket, reductionFill)));
    EXPECT_TRUE (coloursMatch (canvas.at (200, 8 + 176), over (over (pocket, levelFill), reductionFill)));
    EXPECT_TRUE (coloursMatch (canvas.at (200, 8 + 248), over (pocket, levelFill)));

    // Beyond the scales: 30 dB are drawn as 24, +2 dBFS at 0 dB; the start leaves both empty.
    for (int i = 0; i < xelo::GainReductionHistory::length; ++i)
        history.push (2.0f, 30.0f, -1.0f);
    EXPECT_TRUE (coloursMatch (paint (history).at (200, 8 + 396), over (over (pocket, levelFill), reductionFill)));
    xelo::GainReductionHistory fresh;
    fresh.setSize (500, 416);
    EXPECT_TRUE (coloursMatch (paint (fresh).at (200, 8 + 248), pocket));
}

TEST_F (FillTest, LimiterMeterHangsFromTheTopOfItsBox)
{
    xelo::MaximizerPanel page (processor);
    page.setSize (860, 688);
    // The meter box: (736, 534) in the page, 26 x 136.
    struct Case
    {
        float held;
        bool upperFilled, lowerFilled;
    };
    const Case cases[] { { 0.0f, false, false }, { 12.0f, true, false }, { 30.0f, true, true } };
    for (const auto& c : cases)
    {
        page.heldReduction = c.held;
        Canvas canvas (860, 688);
        page.paintEntireComponent (canvas.g, false);
        EXPECT_TRUE (coloursMatch (canvas.at (749, 534 + 30), c.upperFilled ? xelo::theme::hot : xelo::theme::panelHi)) << c.held;
        EXPECT_TRUE (coloursMatch (canvas.at (749, 534 + 105), c.lowerFilled ? xelo::theme::hot : xelo::theme::panelHi)) << c.held;
    }
}

TEST_F (FillTest, ClipBarsColouredAndScaledByTheAmount)
{
    xelo::ClipperPanel page (processor);
    auto& display = page.clipDisplay;
    display.setSize (644, 320); // W 620, H 300: history box from x 307, 325 wide, bottom at 256
    // Four blocks of 60 ticks, oldest first: 1.5 dB, 3 dB, 8 dB and none.
    for (int i = 0; i < xelo::ClipDisplay::length; ++i)
        display.history[(size_t) i] = i < 60 ? 1.5f : i < 120 ? 3.0f : i < 180 ? 8.0f : 0.0f;
    const auto canvas = paint (display);

    // Every 48th bar starts on a whole pixel and covers it alone.
    auto column = [] (int block) { return 307 + 65 * (block + 1); };
    const float gh = 230.0f, b = 256.0f;
    struct Case
    {
        int block;
        juce::Colour colour;
        float height; // of the bar, in dB
    };
    const Case cases[] {
        { 0, xelo::theme::moduleColours[m::clipper], 1.5f },
        { 1, xelo::theme::warn, 3.0f },
        { 2, xelo::theme::hot, 6.0f },
        { 3, xelo::theme::panelHi, 0.0f },
    };
    for (const auto& c : cases)
    {
        const int top = (int) std::floor (b - c.height / 6.0f * gh);
        EXPECT_TRUE (coloursMatch (canvas.at (column (c.block), (int) b - 3), c.colour)) << c.block;
        if (c.height > 0.0f && c.height < 6.0f)
        {
            EXPECT_TRUE (coloursMatch (canvas.at (column (c.block), top - 3), xelo::theme::panelHi)) << c.block;
        }
    }
}

TEST_F (FillTest, CompressorHistoryHangsFromTheTopAndStartsEmpty)
{
    xelo::VintagePanel page (processor);
    auto& display = page.display;
    display.setSize (620, 316); // boxes from y 28, 276 high; history box from x 266, 316 wide
    const float top = 28.0f, bh = 276.0f;
    const int x = 420;

    auto empty = paint (display);
    EXPECT_TRUE (coloursMatch (empty.at (x, (int) (top + 0.1f * bh)), xelo::theme::panelHi));

    display.history.fill (6.0f); // half of the 12 dB scale
    const auto canvas = paint (display);
    EXPECT_TRUE (coloursMatch (canvas.at (x, (int) (top + 0.4f * bh)), over (xelo::theme::panelHi, xelo::theme::hot.withAlpha ((juce::uint8) 0x8c))));
    EXPECT_TRUE (coloursMatch (canvas.at (x, (int) (top + 0.6f * bh)), xelo::theme::panelHi));
}

TEST_F (FillTest, TapeLoudestMomentLineStaysInsideTheCurveBox)
{
    xelo::TapePanel page (processor);
    auto& display = page.display;
    display.setSize (620, 316); // the saturation box from (12, 28), 236 x 276
    set (xelo::id::tapeDrive, 0.0f);
    const float left = 12.0f, bw = 236.0f;
    const int y = 28 + 20;
    const auto line = over (xelo::theme::panelHi, xelo::theme::hot.withAlpha ((juce::uint8) 0xcc));
    struct Case
    {
        float level;
        int column; // -1: no line anywhere
    };
    // At drive 0 the meter reads a quarter of the input: 0.25 x 10^(-9/20) is -9 dB in, the
    // middle of the plot; 1.0 is +12 dB, beyond the right edge.
    const Case cases[] {
        { 0.0001f, -1 },
        { 0.25f * std::pow (10.0f, -9.0f / 20.0f), (int) (left + 0.5f * bw) },
        { 1.0f, (int) (left + bw) - 1 },
        { 1.0e-4f * 1.01f, (int) left },
    };
    for (const auto& c : cases)
    {
        display.level = c.level;
        const auto canvas = paint (display);
        if (c.column < 0)
        {
            for (int x = 12; x < 248; x += 4)
                EXPECT_FALSE (coloursMatch (canvas.at (x, y), line, 8)) << x;
            continue;
        }
        EXPECT_TRUE (coloursMatch (canvas.at (c.column, y), line)) << c.level;
    }
}

TEST_F (FillTest, ZeroSizedDisplaysDrawNothingAndTinyOnesStayFinite)
{
    xelo::MaximizerPanel maximizer (processor);
    xelo::ClipperPanel clipper (processor);
    xelo::VintagePanel vintage (processor);
    xelo::TapePanel tape (processor);
    clipper.clipDisplay.history.fill (4.0f);
    vintage.display.history.fill (20.0f);
    tape.display.level = 0.5f;
    juce::Component* const displays[] { &maximizer.grHistory, &clipper.clipDisplay, &vintage.display, &tape.display };
    for (auto* display : displays)
    {
        display->setSize (0, 0);
        Canvas canvas (8, 8);
        display->paint (canvas.g);
        EXPECT_TRUE (canvas.isBlank());

        // Narrower than the plots' margins: no plot width or height, and nothing divides by it.
        for (const auto& size : { juce::Point<int> (4, 4), juce::Point<int> (24, 300), juce::Point<int> (50, 20), juce::Point<int> (300, 12) })
        {
            display->setSize (size.x, size.y);
            Canvas small (size.x, size.y);
            display->paint (small.g);
            EXPECT_FALSE (small.isBlank()) << size.x << " x " << size.y; // the pocket at least
        }
    }
}
} // namespace
