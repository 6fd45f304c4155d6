/*
 * Draws the newest output samples as a cloud of points folded into a half disc, above a bar for
 * their correlation. update fills left, right and correlation and asks for a repaint; paint only
 * reads them. disc gives the grid and the points the same centre and radius, so the two always
 * line up.
 */
#include "pages/Vectorscope.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
constexpr int correlationRow = 34;
}

Vectorscope::Vectorscope (DisplayFeed& f) : feed (f) {}

void Vectorscope::update()
{
    feed.outputScope.copyLatest (left, right, frames);
    // From 0 towards a steady 1 this gives 0.2, 0.36, 0.488, so the bar's speed depends on how
    // often update is called.
    correlation += (correlationOf (left, right, frames) - correlation) * 0.2f;
    repaint();
}

float Vectorscope::correlationOf (const float* l, const float* r, int n)
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = 0; i < n; ++i)
    {
        lr += l[i] * r[i];
        ll += l[i] * l[i];
        rr += r[i] * r[i];
    }
    // Level drops out: a right channel at half the left still gives 0.5 / sqrt (1 * 0.25) = 1. The
    // check also keeps a zero energy, as with n = 0, out of the division.
    if (ll > 1.0e-9 && rr > 1.0e-9)
        return (float) (lr / std::sqrt (ll * rr));
    return 0.0f;
}

juce::String Vectorscope::correlationText (float c) { return juce::String (c, 2); }

Vectorscope::Disc Vectorscope::disc() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const float areaWidth = std::max (w - 20.0f, 0.0f);
    const float areaHeight = std::max (h - std::min (h, (float) correlationRow) - 20.0f, 0.0f);
    // At 220 x 254 the area is 200 x 200 and its width is the limit: diameter 190, radius 95,
    // centre (110, 180.3). The baseline sits below the middle because the disc only extends
    // upwards.
    const float diameter = 0.95f * std::min (1.6f * areaHeight, areaWidth);
    return { 10.0f + areaWidth / 2.0f, 10.0f + areaHeight / 2.0f + 0.37f * diameter, diameter / 2.0f };
}

void Vectorscope::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const auto [cx, cy, r] = disc();
    // Only what depends on size and theme belongs in here; the points and the bar change with
    // update and stay outside.
    FrameCache::paintUnderlay (*this, 0, [&, cx = cx, cy = cy, r = r] {
        qv::hw::drawPocket (g, getLocalBounds().toFloat());

        const float diagonalX = r * std::sin (0.785f), diagonalY = r * std::cos (0.785f);
        g.setColour (theme::outline);
        juce::Path arc;
        arc.addCentredArc (cx, cy, r, r, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
        g.strokePath (arc, juce::PathStrokeType (1.0f));
        g.drawLine (cx, cy, cx - diagonalX, cy - diagonalY, 1.0f);
        g.drawLine (cx, cy, cx, cy - r, 1.0f);
        g.drawLine (cx, cy, cx + diagonalX, cy - diagonalY, 1.0f);

        g.setColour (theme::textDim);
        g.setFont (theme::font (10.5f, false));
        g.drawText ("L", juce::Rectangle<float> (cx - 0.74f * r - 14.0f, cy - 0.74f * r - 16.0f, 14.0f, 12.0f), juce::Justification::centred);
        g.drawText ("R", juce::Rectangle<float> (cx + 0.74f * r, cy - 0.74f * r - 16.0f, 14.0f, 12.0f), juce::Justification::centred);
    });

    // The loudest sample reaches 70 % of the radius; quiet material is blown up 4 times at most.
    float peak = 1.0e-4f;
    for (int i = 0; i < frames; ++i)
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    // With a peak of 0.5, that level in one channel alone lands at 70 % of the radius. In both
    // channels at once it is sqrt (2) longer, 99 %, so mono peaks still fit.
    const float scale = 0.7f * r / std::max (peak, 0.25f);

    g.setColour (theme::moduleColours[module::imager].withAlpha ((juce::uint8) 0x8c));
    for (int j = 0; j < frames; j += 2)
    {
        const float mid = (left[j] + right[j]) * 0.70710677f;
        const float side = (left[j] - right[j]) * 0.70710677f;
        // The lower half folds onto the upper one.
        const float x = mid >= 0.0f ? cx - side * scale : cx + side * scale;
        // Side flips together with mid, a half turn about the centre, so a left-only sample lands
        // on the left diagonal whether it is +1 or -1.
        const float y = cy - std::abs (mid) * scale;
        if (y >= cy - r - 2.0f && x > cx - r - 2.0f && x < cx + r + 2.0f)
            g.fillRect (x, y, 1.6f, 1.6f);
    }

    const int row = std::min (h, correlationRow);
    const auto rowTop = (float) (h - row + 6);
    const auto rowHeight = (float) std::max (row - 12, 0);
    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, false));
    g.drawText ("Correlation", juce::Rectangle<float> (12.0f, rowTop, 68.0f, rowHeight), juce::Justification::centredLeft, true);

    const auto track = (float) std::max (std::max (12 + std::max (w - 24, 0) - 82, 0) - 24, 0);
    g.setColour (theme::panelHi);
    g.fillRoundedRectangle (82.0f, rowTop, track, rowHeight, 3.0f);

    const float centre = 82.0f + track / 2.0f;
    // At w = 320 the track is 202 wide and its centre 183: a correlation of 0.5 fills 183 to
    // 233.5, -0.5 fills 132.5 to 183.
    const float value = 82.0f + (correlation + 1.0f) / 2.0f * track;
    g.setColour (correlation < 0.0f ? theme::hot : theme::accent);
    g.fillRect (std::min (centre, value), rowTop + 2.0f, std::abs (value - centre), std::max (rowHeight - 4.0f, 0.0f));

    if (w >= 24)
    {
        g.setColour (theme::textDim);
        g.drawText (correlationText (correlation), juce::Rectangle<float> ((float) w - 42.0f, rowTop, 30.0f, rowHeight),
                    juce::Justification::centredRight, true);
    }
}
} // namespace xelo
