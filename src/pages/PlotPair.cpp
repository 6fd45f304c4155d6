/*
 * Works out where two neighbouring plots lie in a display of a given size and draws the fixed
 * parts around their curves. A caller gets the measures from within() and then draws through that
 * object, whose methods only read them. curvePath() takes its x from curveX(), so a marker that a
 * caller places with curveX() lines up with the curve.
 */
#include "pages/PlotPair.h"

#include "editor/Theme.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
void drawTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area)
{
    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    g.drawText (title, area, juce::Justification::centredLeft, true);
}
} // namespace

PlotPair PlotPair::within (float width, float height)
{
    const float w1 = std::max (0.0f, width - 20.0f);
    const float h1 = std::max (0.0f, height - 16.0f);
    PlotPair p;
    // The height limit takes over in a flat display. At 500 x 200, w1 is 480 and h1 184, so the
    // left part gets 0.4 * 480 = 192, the gap 14, and the right part starts at 216 with 274 left.
    p.leftWidth = std::min ({ w1, 0.4f * w1, 1.15f * h1 });
    const float gap = std::min (w1 - p.leftWidth, 14.0f);
    p.rightX = 10.0f + p.leftWidth + gap;
    p.rightWidth = w1 - p.leftWidth - gap;
    p.titleHeight = std::min (h1, 16.0f);
    p.boxTop = 8.0f + p.titleHeight + 4.0f;
    p.boxHeight = std::max (0.0f, h1 - p.titleHeight - 8.0f);
    return p;
}

void PlotPair::drawCurveBox (juce::Graphics& g, const juce::String& title) const
{
    drawTitle (g, title, { 10.0f, 8.0f, leftWidth, titleHeight });
    g.setColour (theme::panelHi);
    g.fillRoundedRectangle (12.0f, boxTop, curveWidth(), boxHeight, 4.0f);
    g.setColour (theme::outline);
    g.drawLine (12.0f, boxBottom(), 12.0f + curveWidth(), boxTop, 1.0f);
}

float PlotPair::curveX (float db, float lowestDb, float highestDb) const
{
    // The two limits must differ, as their distance is the divisor. From -24 to 6 dB, 0 dB lies
    // 24/30 = 80 % across.
    return 12.0f + (db - lowestDb) / (highestDb - lowestDb) * curveWidth();
}

juce::Path PlotPair::curvePath (float lowestDb, float highestDb, const std::function<float (float)>& outputFor) const
{
    juce::Path path;
    // Counting whole steps keeps rounding errors from dropping the last point: 30 dB gives 60
    // steps, so 61 points.
    const int steps = (int) std::lround ((highestDb - lowestDb) / 0.5f);
    for (int j = 0; j <= steps; ++j)
    {
        const float in = lowestDb + 0.5f * (float) j;
        const float out = juce::jlimit (lowestDb, highestDb, outputFor (in));
        const juce::Point<float> point (curveX (in, lowestDb, highestDb),
                                        boxBottom() - (out - lowestDb) / (highestDb - lowestDb) * boxHeight);
        if (j == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    return path;
}

void PlotPair::drawRightTitle (juce::Graphics& g, const juce::String& title) const
{
    drawTitle (g, title, { rightX, 8.0f, rightWidth, titleHeight });
}
} // namespace xelo
