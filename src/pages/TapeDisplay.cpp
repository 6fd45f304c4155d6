/*
 * Paints a saturation curve on the left and a frequency response on the right, both computed
 * afresh in paint from the current parameter values. TapePanel::refresh writes the held peak into
 * level and then calls for a repaint; paint turns that peak back into an input level and marks it
 * on the curve. Nothing is stored between paints except level, so a moved knob shows at the next
 * repaint.
 */
#include "pages/TapeDisplay.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/FrequencyAxis.h"
#include "pages/PlotPair.h"
#include "processor/dsp/Decibels.h"
#include "processor/modules/Tape.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
TapeDisplay::TapeDisplay (juce::AudioProcessorValueTreeState& tree, DisplayFeed& f) : parameters (tree), feed (f) {}

float TapeDisplay::saturatedLevelDb (float inputDb, float drivePercent, float mixPercent)
{
    // The bias rounds the two halves of a wave differently and the DC blocker centres what comes
    // out, so a tone's level is half its swing.
    const float x = decibelsToGain (inputDb);
    // Evaluating the law at +x and -x gives the wave's top and bottom. For outputs of 0.8 and -0.6
    // the swing is 1.4 and the level 0.7, whatever constant offset both halves share.
    const float swing = Tape::transfer (x, drivePercent, mixPercent) - Tape::transfer (-x, drivePercent, mixPercent);
    return juce::Decibels::gainToDecibels (0.5f * std::abs (swing), -100.0f);
}

void TapeDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    FrameCache::paintUnderlay (*this, 0, [&] { qv::hw::drawPocket (g, { 0.0f, 0.0f, w, h }); });

    const auto plots = PlotPair::within (w, h);
    const float y2 = plots.boxTop, bh = plots.boxHeight, bottom = plots.boxBottom(), bw = plots.curveWidth();
    const float tx = plots.rightBoxX(), tw = plots.rightBoxWidth();

    auto& tree = parameters;
    const float drive = tree.getRawParameterValue (id::tapeDrive)->load();
    const float bump = tree.getRawParameterValue (id::tapeBump)->load();
    const float high = tree.getRawParameterValue (id::tapeHigh)->load();
    const float mix = tree.getRawParameterValue (id::tapeMix)->load();
    // The value indexes tapeSpeedNames and selects the law in toneDb, so it is held to 0..2 after
    // the cast.
    const int speed = juce::jlimit (0, 2, (int) tree.getRawParameterValue (id::tapeSpeed)->load());
    const auto pageColour = theme::moduleColours[module::tape];

    // Saturation: both axes from -24 dB to +6 dB.
    auto sx = [&] (float db) { return plots.curveX (db, -24.0f, 6.0f); };
    plots.drawCurveBox (g, "SATURATION");
    g.setColour (theme::outline);
    const float x0 = sx (0.0f);
    if (bh > 0.0f)
        g.fillRect (std::round (x0), y2, 1.0f, bh);

    const auto curve = plots.curvePath (-24.0f, 6.0f, [drive, mix] (float in) { return saturatedLevelDb (in, drive, mix); });
    g.setColour (pageColour);
    g.strokePath (curve, juce::PathStrokeType (2.2f));

    // The meter reads the saturator's driven input: back to the input level.
    if (level > 0.0001f)
    {
        // Dividing by what an input of 1.0 becomes at this drive undoes the drive gain: a level
        // equal to driven (1.0f) gives a ratio of 1 and puts the line at 0 dB.
        const float ratio = level / Tape::Saturator::at (drive).driven (1.0f);
        const float loudest = juce::Decibels::gainToDecibels (ratio, -100.0f);
        // A moment outside -24..+6 dB keeps its line at the edge of the box instead of leaving it.
        const float x = juce::jlimit (12.0f, 12.0f + bw, sx (loudest));
        g.setColour (theme::hot.withAlpha ((juce::uint8) 0xcc));
        g.fillRect (x - 1.0f, y2, 2.0f, bh);
    }

    g.setColour (theme::textDim);
    g.setFont (theme::font (10.0f, false));
    g.drawText ("0 dB", juce::Rectangle<float> (x0 - 30.0f, bottom - 14.0f, 28.0f, 12.0f), juce::Justification::centredRight, true);

    plots.drawRightTitle (g, "TONE AT " + tapeSpeedNames[speed].toUpperCase());

    // Tone: -6 dB at the bottom to +6 dB at the top.
    const juce::Rectangle<float> toneBox (tx, y2, tw, bh);
    g.setColour (theme::panelHi);
    g.fillRoundedRectangle (toneBox, 4.0f);
    axis::drawFrequencyGrid (g, toneBox);
    if (tw > 0.0f)
    {
        // The lines split the 12 dB range into quarters: k = 1, 2 and 3 stand for -3, 0 and +3 dB,
        // with 0 dB drawn stronger.
        for (int k = 1; k <= 3; ++k)
        {
            g.setColour (k == 2 ? theme::outline : theme::outline.withAlpha ((juce::uint8) 0x73));
            g.fillRect (tx, std::round (bottom - (float) k / 4.0f * bh), tw, 1.0f);
        }
    }

    juce::Path tone;
    // One point every 2 px. A width of 0 still gives a single start point, a negative one gives an
    // empty path.
    for (int step = 0; 2.0f * (float) step <= tw; ++step)
    {
        const float x = tx + 2.0f * (float) step;
        const float db = (float) Tape::toneDb (axis::frequencyForX (x, toneBox), speed, bump, high, mix, feed.sampleRate.load());
        // The clamp keeps the curve inside the box; 0 dB becomes 6 / 12, half the height above the
        // bottom.
        const juce::Point<float> point (x, bottom - (juce::jlimit (-6.0f, 6.0f, db) + 6.0f) / 12.0f * bh);
        if (step == 0)
            tone.startNewSubPath (point);
        else
            tone.lineTo (point);
    }
    g.setColour (pageColour);
    g.strokePath (tone, juce::PathStrokeType (2.2f));
    axis::drawFrequencyLabels (g, toneBox);
}
} // namespace xelo
