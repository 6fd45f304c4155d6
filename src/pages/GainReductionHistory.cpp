/*
 * Keeps two ring buffers that share one write index and draws them as filled areas. push()
 * overwrites the oldest slot, steps the index and asks for a repaint; paint() reads from that
 * index onwards, so time runs from left to right. Both buffers are written in the same push, which
 * keeps a level lined up with its reduction. There is no timer here: the picture moves one step
 * per push.
 */
#include "pages/GainReductionHistory.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/PlotLabel.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
GainReductionHistory::GainReductionHistory()
{
    // Slots not yet pushed draw as empty: -100 is clamped to the bottom edge, and a reduction of 0
    // has no height.
    levels.fill (-100.0f);
    reductions.fill (0.0f);
}

void GainReductionHistory::push (float levelDb, float reductionDb, float newCeilingDb)
{
    ceilingDb = newCeilingDb;
    levels[(size_t) writeIndex] = levelDb;
    reductions[(size_t) writeIndex] = reductionDb;
    writeIndex = (writeIndex + 1) % length;
    repaint();
}

void GainReductionHistory::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    FrameCache::paintUnderlay (*this, 0, [&] { qv::hw::drawPocket (g, { 0.0f, 0.0f, w, h }); });

    // The right-hand 30 px of the plot hold the level labels.
    const float left = 10.0f, top = 8.0f;
    const float pw = std::max (std::max (w - 20.0f, 0.0f) - 30.0f, 0.0f);
    const float ph = std::max (h - 16.0f, 0.0f);
    const float right = left + pw, bottom = top + ph;
    // 0 dB maps to the top and -48 to the bottom; -12 on a plot 192 px high lies 144 px above the
    // bottom. Nothing is clamped here, so the level trace limits its values first.
    auto levelY = [&] (float db) { return bottom - ph * (db + 48.0f) / 48.0f; };

    g.setFont (theme::font (10.5f, false));
    for (const int db : { 0, -6, -12, -18, -24, -36, -48 })
    {
        const float y = levelY ((float) db);
        if (pw > 0.0f)
        {
            g.setColour (theme::outline.withAlpha ((juce::uint8) 0x99));
            g.fillRect (left, std::round (y), pw, 1.0f);
        }
        g.setColour (theme::textDim);
        g.drawText (juce::String (db), juce::Rectangle<float> (right + 2.0f, y - 7.0f, 28.0f, 14.0f),
                    juce::Justification::centredLeft, true);
    }

    // Oldest first, so that the newest entry sits at the right edge.
    auto x = [&] (int i) { return left + (float) i * pw / (float) (length - 1); };
    // With writeIndex at 5, entry 0 is slot 5 and entry 299 is slot 4, the last one written.
    auto entry = [&] (const std::array<float, length>& ring, int i) { return ring[(size_t) ((writeIndex + i) % length)]; };

    juce::Path levelArea;
    // Starting and ending on the bottom edge gives the filled area a flat base.
    levelArea.startNewSubPath (left, bottom);
    for (int i = 0; i < length; ++i)
        levelArea.lineTo (x (i), levelY (juce::jlimit (-48.0f, 0.0f, entry (levels, i))));
    levelArea.lineTo (right, bottom);
    levelArea.closeSubPath();
    g.setColour (theme::moduleColours[module::maximizer].withAlpha ((juce::uint8) 0x59));
    g.fillPath (levelArea);

    juce::Path reductionArea;
    reductionArea.startNewSubPath (left, top);
    // Reduction has its own scale of 24 dB over the full height: 6 dB hangs down a quarter, level
    // with the -12 label. Anything above 24 stays at the bottom.
    for (int i = 0; i < length; ++i)
        reductionArea.lineTo (x (i), top + ph * juce::jlimit (0.0f, 1.0f, entry (reductions, i) / 24.0f));
    reductionArea.lineTo (right, top);
    reductionArea.closeSubPath();
    g.setColour (theme::hot.withAlpha ((juce::uint8) 0x8c));
    g.fillPath (reductionArea);

    const float ceilingY = levelY (ceilingDb);
    g.setColour (theme::warn);
    if (pw > 0.0f)
        g.fillRect (left, std::round (ceilingY), pw, 1.0f);
    // Over the traces, which run through both captions whenever the limiter works.
    g.setFont (theme::font (11.0f, true));
    drawPlotLabel (g, "Ceiling " + juce::String (ceilingDb, 1) + " dB", juce::Rectangle<float> (16.0f, ceilingY + 2.0f, 140.0f, 14.0f),
                   juce::Justification::centredLeft, theme::onLight (theme::warn));
    drawPlotLabel (g, "Gain reduction (from top, 0-24 dB)", juce::Rectangle<float> (right - 236.0f, bottom - 18.0f, 230.0f, 14.0f),
                   juce::Justification::centredRight, theme::onLight (theme::hot));
}
} // namespace xelo
