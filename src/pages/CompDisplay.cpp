/*
 * Draws two plots from one reading of the compressor's settings: on the left the measured curve
 * with the threshold as a dashed line, on the right the stored reductions as a filled area hanging
 * from the top. Each paint brings the curve up to date before tracing it, so the curve and the
 * threshold line agree. The history and its write index are only read here.
 */
#include "pages/CompDisplay.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/PlotPair.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
CompDisplay::CompDisplay (XeloMasterProcessor& p, const DisplayFeed& f) : processor (p), feed (f) {}

void CompDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    FrameCache::paintUnderlay (*this, 0, [&] { qv::hw::drawPocket (g, { 0.0f, 0.0f, w, h }); });

    const auto plots = PlotPair::within (w, h);
    const float y2 = plots.boxTop, bh = plots.boxHeight, bottom = plots.boxBottom();
    const float gx = plots.rightBoxX();
    // Held at 0 for a box narrower than the scale; the grid lines are then left out.
    const float gw = std::max (0.0f, plots.rightBoxWidth() - 26.0f); // 26 px for the scale

    const auto settings = processor.vintageCompSettings();
    const float threshold = settings.thresholdDb;
    const int model = settings.model;
    curve.update (settings, feed.sampleRate.load());
    const auto pageColour = theme::moduleColours[module::vintageComp];

    // The curve: both axes from -48 dB to 0 dB.
    plots.drawCurveBox (g, vintageModeNames[juce::jlimit (0, 2, model)].toUpperCase() + " CURVE");

    // Not limited to the box: a threshold below -48 dB lies left of it.
    if (bh >= 0.1f)
    {
        const float x = plots.curveX (threshold, -48.0f, 0.0f);
        const float dashes[] { 4.0f, 3.0f };
        g.setColour (pageColour.withAlpha ((juce::uint8) 0xb2));
        g.drawDashedLine ({ x, y2, x, bottom }, dashes, 2, 1.0f);
    }

    const auto path = plots.curvePath (-48.0f, 0.0f, [this] (float in) { return curve.outputDb (in); });
    g.setColour (pageColour);
    g.strokePath (path, juce::PathStrokeType (2.2f));

    // The history: 0 dB reduction at the top, 12 dB at the bottom.
    plots.drawRightTitle (g, "GAIN REDUCTION");
    g.setColour (theme::panelHi);
    g.fillRoundedRectangle (gx, y2, gw, bh, 4.0f);

    g.setFont (theme::font (10.5f, false));
    for (int k = 0; k <= 4; ++k)
    {
        // Line k stands for 3k dB of reduction: k = 2 lies halfway down and is labelled -6.
        const float ly = y2 + (float) k / 4.0f * bh;
        if (gw > 0.0f)
        {
            g.setColour (theme::outline.withAlpha ((juce::uint8) 0x99));
            g.fillRect (gx, std::round (ly), gw, 1.0f);
        }
        g.setColour (theme::textDim);
        g.drawText ("-" + juce::String (3 * k), juce::Rectangle<float> (gx + gw + 2.0f, ly - 7.0f, 24.0f, 14.0f),
                    juce::Justification::centredLeft, true);
    }

    // Oldest first, so that new entries appear at the right edge.
    juce::Path area;
    // The outline starts and ends on the 0 dB line, so closing it runs along the top edge.
    area.startNewSubPath (gx, y2);
    for (int j = 0; j < length; ++j)
    {
        // With writeIndex at 10, j = 0 reads slot 10, the oldest, and j = 295 wraps to slot 5. A
        // reduction of 3 dB gives 0.25 of the height, and anything above 12 dB stays at the
        // bottom.
        const float v = juce::jlimit (0.0f, 1.0f, history[(size_t) ((writeIndex + j) % length)] / 12.0f);
        // 300 entries have 299 gaps between them, so the last one lands on the right edge.
        area.lineTo (gx + (float) j * gw / (float) (length - 1), y2 + v * bh);
    }
    area.lineTo (gx + gw, y2);
    area.closeSubPath();
    g.setColour (theme::hot.withAlpha ((juce::uint8) 0x8c));
    g.fillPath (area);
}
} // namespace xelo
