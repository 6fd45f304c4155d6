/*
 * Draws the clipper's transfer curve on the left and a bar history of the clipped amount on the
 * right. Each paint reads the three clipper parameters afresh and runs the input range through
 * outputLevelDb, so the curve follows the knobs without any stored state. The history, its write
 * position and the held peak are public fields that ClipperPanel fills on each refresh; painting
 * only reads them. The pocket and the advice text go through a cached underlay, while everything
 * that moves is drawn over it.
 */
#include "pages/ClipDisplay.h"

#include "editor/FrameCache.h"
#include "editor/Theme.h"
#include "kit/HardwareKit.h"
#include "pages/NoteText.h"
#include "pages/PlotLabel.h"
#include "processor/dsp/Decibels.h"
#include "processor/modules/Clipper.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
ClipDisplay::ClipDisplay (juce::AudioProcessorValueTreeState& tree) : parameters (tree) {}

juce::Colour ClipDisplay::amountColour (float db, juce::Colour normal)
{
    // Both limits are exclusive: exactly 1.5 dB keeps the given colour and exactly 3 dB is still
    // warn.
    return db > 3.0f ? theme::hot : db > 1.5f ? theme::warn : normal;
}

float ClipDisplay::outputLevelDb (float inputDb, float driveDb, float ceilingDb, float softnessPercent)
{
    // The transfer function takes a linear sample value, so the level is converted on the way in
    // and back out. A level has no sign, hence the abs, and the -100 dB floor keeps a zero output
    // finite.
    const float out = Clipper::transfer (decibelsToGain (inputDb), driveDb, ceilingDb, softnessPercent);
    return juce::Decibels::gainToDecibels (std::abs (out), -100.0f);
}

void ClipDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    const float W = std::max (w - 24.0f, 0.0f), H = std::max (h - 20.0f, 0.0f);
    // The curve's square takes 45 % of the width unless the height is less. At 624 x 220, W is
    // 600, H is 200 and s is 200; the history then starts at 228 and is 384 wide, ending 12 px
    // before the right edge.
    const float s = std::min (0.45f * W, H);

    // The history, right of the curve, above a band of advice that depends on the size alone:
    // it is laid out only when the pocket under it is drawn again.
    const float hx = s + 12.0f + std::min (W - s, 16.0f);
    const float hw = W - s - std::min (W - s, 16.0f);
    const float noteHeight = std::min (H, 54.0f);
    // Only what follows from the size belongs in this lambda: a parameter or history value drawn
    // here would go stale until the pocket is next redrawn.
    FrameCache::paintUnderlay (*this, 0, [&] {
        qv::hw::drawPocket (g, { 0.0f, 0.0f, w, h });

        const int noteX = (int) std::lround (hx), noteY = (int) std::lround (10.0f + H - noteHeight);
        const int noteW = std::max ((int) std::lround (hw), 0), noteH = std::max ((int) std::lround (noteHeight) - 8, 0);
        g.setColour (theme::textDim);
        g.setFont (theme::font (11.5f, false));
        drawNote (g, "Club masters often clip about 1 dB off the sharpest kick peaks so the limiter works less. Past "
                     "about 3 dB on sustained material the distortion becomes audible: let the limiter do the rest.",
                  juce::Rectangle<int> (noteX, noteY + 4, noteW, noteH).toFloat(), juce::Justification::centredLeft);
    });

    // The curve: both axes from -18 dB to +6 dB.
    const float left = 18.0f, top = 16.0f;
    const float pw = std::max (s - 12.0f, 0.0f), ph = std::max (H - 12.0f, 0.0f);
    const float right = left + pw, bottom = top + ph;
    // 24 dB span each axis, so 0 dB lies at 18 / 24, three quarters of the way along; y counts up
    // from the bottom because screen coordinates grow downwards.
    auto x = [&] (float db) { return left + (db + 18.0f) * pw / 24.0f; };
    auto y = [&] (float db) { return bottom - (db + 18.0f) * ph / 24.0f; };

    auto& tree = parameters;
    // Each value is loaded once, so all the points of one curve share the same settings even if a
    // parameter changes during the paint.
    const float drive = tree.getRawParameterValue (id::clipDrive)->load();
    const float ceiling = tree.getRawParameterValue (id::clipCeiling)->load();
    const float softness = tree.getRawParameterValue (id::clipSoft)->load();

    g.setColour (theme::outline);
    // Offsets from -18 dB: the lines stand at -18, -12, -6, 0 and +6 dBFS.
    for (const float v : { 0.0f, 6.0f, 12.0f, 18.0f, 24.0f })
    {
        if (ph > 0.0f)
            g.fillRect (std::round (left + v * pw / 24.0f), top, 1.0f, ph);
        if (pw > 0.0f)
            g.fillRect (left, std::round (bottom - v * ph / 24.0f), pw, 1.0f);
    }
    // The diagonal is output equal to input; the gap between it and the curve is what drive and
    // clipping change.
    g.drawLine (left, bottom, right, top, 1.0f);

    juce::Path curve;
    float level = -18.0f;
    // 240 steps of 0.1 dB run from -18 to about +5.9 dB, one step short of the right edge.
    for (int i = 0; i < 240; ++i, level += 0.1f)
    {
        const juce::Point<float> point (x (level), y (outputLevelDb (level, drive, ceiling, softness)));
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    const auto pageColour = theme::moduleColours[module::clipper];
    g.setColour (pageColour);
    g.strokePath (curve, juce::PathStrokeType (2.2f));

    // On plates: the grid's edge lines run through where they stand.
    g.setFont (theme::font (10.5f, false));
    drawPlotLabel (g, "in (dBFS)", juce::Rectangle<float> (left, bottom - 14.0f, pw, 14.0f), juce::Justification::centredRight, theme::textDim);
    drawPlotLabel (g, "out", juce::Rectangle<float> (left, top, pw, 14.0f), juce::Justification::centredLeft, theme::textDim);
    g.setColour (theme::textDim);

    // The title gives way before the advice does. With H at 200 the advice takes 54, the title 16
    // and the bars 130; with H at 54 or less both title and bars come out at zero height, not
    // negative.
    const float th = std::min (H - noteHeight, 16.0f);
    const float gh = H - noteHeight - th;
    const float boxTop = 10.0f + th, b = boxTop + gh;

    g.setFont (theme::font (11.0f, true));
    g.drawText ("AMOUNT CLIPPED (dB over ceiling, 0-6 dB)", juce::Rectangle<float> (hx, 10.0f, hw, th),
                juce::Justification::centredLeft, true);
    g.setColour (theme::panelHi);
    g.fillRoundedRectangle (hx, boxTop, hw, gh, 4.0f);

    // Oldest first; 6 dB fill the box.
    const float barWidth = std::max (hw / (float) length, 1.0f);
    for (int i = 0; i < length; ++i)
    {
        // With writeIndex at 5, i = 0 reads slot 5, the oldest, and i = 239 wraps round to slot 4,
        // the newest.
        const float v = history[(size_t) ((writeIndex + i) % length)];
        // Written as a negated comparison so that a NaN is skipped along with zero.
        if (! (v > 0.0f))
            continue;
        const float height = std::min (v / 6.0f, 1.0f) * gh;
        g.setColour (amountColour (v, pageColour));
        // Each position is worked out from i, so rounding doesn't add up across the box. Below 240
        // px of width the bars stay 1 px wide and overlap, newer over older.
        g.fillRect (hx + (float) i * hw / (float) length, b - height, barWidth, height);
    }

    // On the 6 dB scale, 1 dB is a sixth of the box and 3 dB is half of it, matching the bar
    // heights above.
    const float y1 = std::round (b - gh / 6.0f), y3 = std::round (b - gh / 2.0f);
    g.setColour (theme::text.withAlpha ((juce::uint8) 0x59));
    if (hw > 0.0f)
    {
        g.fillRect (hx, y1, hw, 1.0f);
        g.fillRect (hx, y3, hw, 1.0f);
    }
    // The newest bars stand under the guides' labels.
    g.setFont (theme::font (10.0f, false));
    drawPlotLabel (g, "1 dB", juce::Rectangle<float> (hx + hw - 40.0f, y1 - 13.0f, 36.0f, 12.0f), juce::Justification::centredRight, theme::textDim);
    drawPlotLabel (g, "3 dB", juce::Rectangle<float> (hx + hw - 40.0f, y3 - 13.0f, 36.0f, 12.0f), juce::Justification::centredRight, theme::textDim);
}
} // namespace xelo
