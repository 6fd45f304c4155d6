#include "pages/TapeDisplay.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/FrequencyAxis.h"
#include "pages/PlotPair.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
float driveGain (float drivePercent) { return std::pow (10.0f, 0.16f * drivePercent / 20.0f); }
} // namespace

TapeDisplay::TapeDisplay (XeloMasterProcessor& p) : processor (p) {}

float TapeDisplay::saturatedLevelDb (float inputDb, float drivePercent)
{
    const float g = driveGain (drivePercent);
    const float bias = 0.0012f * drivePercent;
    const float t0 = std::tanh (bias);
    // Scaled so that the slope at low levels is 1 whatever the drive.
    const float slope = 1.0f - t0 * t0;
    const float x = std::pow (10.0f, inputDb / 20.0f);
    const float y = (std::tanh (0.25f * g * x + bias) - t0) / slope * 4.0f / g;
    return y != 0.0f ? std::max (20.0f * std::log10 (std::abs (y)), -100.0f) : -100.0f;
}

double TapeDisplay::toneDb (double frequency, int speed, float bumpPercent, double sampleRate)
{
    const int n = juce::jlimit (0, 2, speed);
    const double rate = 2.0 * sampleRate;
    if (! (rate > 0.0))
        return 0.0;
    BiquadCoeffs bump, rollOff;
    bump.make (EqType::bell, rate, Tape::headBumpHz[n], 0.9, 0.03 * bumpPercent);
    rollOff.make (EqType::highCut, rate, Tape::rollOffHz[n], 0.6, 0.0);
    return bump.magnitudeDb (frequency, rate) + rollOff.magnitudeDb (frequency, rate);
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

    auto& tree = processor.parameters;
    const float drive = tree.getRawParameterValue (id::tapeDrive)->load();
    const float bump = tree.getRawParameterValue (id::tapeBump)->load();
    const int speed = juce::jlimit (0, 2, (int) tree.getRawParameterValue (id::tapeSpeed)->load());
    const auto pageColour = theme::moduleColours[module::tape];

    // Saturation: both axes from -24 dB to +6 dB.
    auto sx = [&] (float db) { return plots.curveX (db, -24.0f, 6.0f); };
    plots.drawCurveBox (g, "SATURATION");
    g.setColour (theme::outline);
    const float x0 = sx (0.0f);
    if (bh > 0.0f)
        g.fillRect (std::round (x0), y2, 1.0f, bh);

    const auto curve = plots.curvePath (-24.0f, 6.0f, [drive] (float in) { return saturatedLevelDb (in, drive); });
    g.setColour (pageColour);
    g.strokePath (curve, juce::PathStrokeType (2.2f));

    // The meter reads the saturator's drive signal 0.25 g x: back to the input level x.
    if (level > 0.0001f)
    {
        const float ratio = 4.0f * level / driveGain (drive);
        const float loudest = ratio > 0.0f ? std::max (20.0f * std::log10 (ratio), -100.0f) : -100.0f;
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
        for (int k = 1; k <= 3; ++k)
        {
            g.setColour (k == 2 ? theme::outline : theme::outline.withAlpha ((juce::uint8) 0x73));
            g.fillRect (tx, std::round (bottom - (float) k / 4.0f * bh), tw, 1.0f);
        }
    }

    juce::Path tone;
    for (int step = 0; 2.0f * (float) step <= tw; ++step)
    {
        const float x = tx + 2.0f * (float) step;
        const float db = (float) toneDb (axis::frequencyForX (x, toneBox), speed, bump, processor.currentSampleRate);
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
