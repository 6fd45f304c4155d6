/*
 * Shows and records what the limiter does, next to the controls that set it. record() is the data
 * path: it takes the reduction from the feed, updates the held value for the strip's meter and
 * pushes reduction, output peak and ceiling to the history. layout() computes readoutArea, which
 * record() uses to limit its repaint and paintStrip() uses to draw the meter, so all three depend
 * on that one rectangle.
 */
#include "pages/MaximizerPanel.h"

#include "editor/Theme.h"
#include "pages/SectionLabel.h"

#include <algorithm>

namespace xelo
{
// The empty channel identifier means the base class creates no channel choice, and the description
// gets the full header width.
MaximizerPanel::MaximizerPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::maximizer],
                   "The limiter: Threshold makes it louder, Ceiling is the level nothing passes. Character changes how it "
                   "grabs and lets go.",
                   {}),
      thresholdKnob ("Threshold", theme::accent),
      ceilingKnob ("Ceiling", theme::accent),
      releaseKnob ("Release", theme::accent),
      linkKnob ("Stereo Link", theme::accent),
      characterBox ("Character"),
      qualityBox ("True-peak detail"),
      truePeakToggle ("True Peak", theme::accent)
{
    addAndMakeVisible (grHistory);

    for (auto* knob : { &thresholdKnob, &ceilingKnob, &releaseKnob, &linkKnob })
    {
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        addAndMakeVisible (*knob);
    }
    thresholdKnob.bind (parameters, id::maxThreshold);
    ceilingKnob.bind (parameters, id::maxCeiling);
    releaseKnob.bind (parameters, id::maxRelease);
    linkKnob.bind (parameters, id::maxLink);
    linkKnob.slider.setTooltip ("100 %: both channels are always turned down together, so the stereo picture never moves. "
                                "Lower: a peak on one side pulls the other side down less, which is louder but can shift "
                                "the image a little.");

    characterBox.bind (parameters, id::maxMode);
    characterBox.box.setTooltip ("Clean: neutral. Punch / Loud: a soft clipper shaves the tips first. Transparent: looks "
                                 "further ahead and holds long loud passages steady, so it is hard to hear working. Smooth: "
                                 "slower and more glued. Aggressive: fast and forward.");
    qualityBox.bind (parameters, id::maxQuality);
    qualityBox.box.setTooltip ("How many points between two samples are checked for peaks. 4x is the usual standard; 8x and "
                               "16x catch the last tenths of a dB, for a little more processing.");

    truePeakToggle.button.setColour (juce::ToggleButton::tickColourId, colour);
    truePeakToggle.bind (parameters, id::maxTruePeak);

    addAndMakeVisible (characterBox);
    addAndMakeVisible (qualityBox);
    addAndMakeVisible (truePeakToggle);
}

void MaximizerPanel::refresh() {}

void MaximizerPanel::record (float outputPeak)
{
    // Taken once and kept, because the held meter and the history both need this same value.
    const float reduction = feed.maximizerReduction.take();
    // The held value goes in and comes back out, carrying the meter from tick to tick, while the
    // history below receives the reduction without the hold.
    heldReduction = ActivityMeter::hold (heldReduction, reduction, 0.9f);
    // The -1 dB stands in only when the parameter tree has no such identifier, in which case the
    // lookup returns null.
    float ceiling = -1.0f;
    if (auto* value = parameters.getRawParameterValue (id::maxCeiling))
        ceiling = value->load();
    // The floor turns a silent output, a peak of 0, into -100 dB instead of minus infinity. A peak
    // of 0.5 becomes about -6 dB.
    grHistory.push (juce::Decibels::gainToDecibels (outputPeak, -100.0f), reduction, ceiling);
    // Limits the strip's repaint to the meter and its number, the only part of it that this call
    // changes.
    repaint (readoutArea);
}

void MaximizerPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    grHistory.setBounds (body);

    const int sx = strip.getX(), sy = strip.getY();
    // For a strip of 900 by 200 px, W is 872 and H is 180; after the 16 px caption H2 is 164.
    const int W = std::max (strip.getWidth() - 28, 0), H = std::max (strip.getHeight() - 20, 0);
    const int ch = std::min (H, 16), H2 = H - ch;
    auto atLeast0 = [] (int v) { return std::max (v, 0); };

    // The right-hand 120 px are the meter's.
    const int A = W < 120 ? 0 : W - 120;
    // Each knob column takes its share of what the earlier ones left, so the knobs shrink to zero
    // from the right. With A at 752 they get 140, 96, 96 and 96, which leaves E at 324 for the gap
    // and the boxes.
    const int g = std::min (A, 140);
    const int c = std::min (A - g, 96);
    const int r = std::min (A - g - c, 96);
    const int k = std::min (A - g - c - r, 96);
    thresholdKnob.setBounds (sx + 18, sy + ch + 14, atLeast0 (g - 8), atLeast0 (H2 - 8));
    ceilingKnob.setBounds (sx + g + 18, sy + ch + 28, atLeast0 (c - 8), atLeast0 (H2 - 36));
    releaseKnob.setBounds (sx + g + c + 18, sy + ch + 28, atLeast0 (r - 8), atLeast0 (H2 - 36));
    linkKnob.setBounds (sx + g + c + r + 18, sy + ch + 28, atLeast0 (k - 8), atLeast0 (H2 - 36));

    const int E = A - g - c - r - k;
    const int e = std::min (E, 10);
    const int b = std::min (E - e, 180);
    const int bx = sx + g + c + r + k + e + 20;
    // From here y moves down the column and left is what remains below it. From 164, the first box
    // and its gap use 50 and leave 114; the second box and its gap use 54 and leave 60, enough for
    // the toggle's full 28.
    int y = sy + ch + 10, left = H2;
    const int m1 = std::min (left, 44);
    characterBox.setBounds (bx, y, atLeast0 (b - 12), m1);
    y += m1 + std::min (left - m1, 6);
    // Recomputed from the distance y has moved, so the start value sy + ch + 10 must match the one
    // y was given above.
    left = H2 - (y - (sy + ch + 10));
    const int m2 = std::min (left, 44);
    qualityBox.setBounds (bx, y, atLeast0 (b - 12), m2);
    y += m2 + std::min (left - m2, 10);
    left = H2 - (y - (sy + ch + 10));
    truePeakToggle.setBounds (bx + 8, y, atLeast0 (b - 28), std::min (left, 28));

    // Uses the 120 px kept back from A, less 20 px of padding; in a narrower strip it uses
    // whatever W offers, and the width stops at zero.
    readoutArea = { sx + W - std::min (W, 120) + 24, sy + ch + 14, std::max (std::min (W, 120), 20) - 20, atLeast0 (H2 - 8) };
}

void MaximizerPanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    const int sx = strip.getX(), sy = strip.getY();
    // Has to use the same margins and caption height as layout(), since the caption is placed from
    // these and the meter from readoutArea.
    const int W = std::max (strip.getWidth() - 28, 0), H = std::max (strip.getHeight() - 20, 0);
    const int ch = std::min (H, 16);

    drawSectionLabel (g, { sx + 14, sy + 10, W, ch }, "Lookahead brick-wall limiter", colour);

    const int cx = readoutArea.getX(), y0 = readoutArea.getY(), cw = readoutArea.getWidth(), cH = readoutArea.getHeight();
    // The label comes out of the readout's height first, and the bar and the number share the
    // rest.
    const int labelHeight = std::min (cH, 16);
    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    g.drawText ("GAIN REDUCTION", juce::Rectangle<int> (cx, y0, cw, labelHeight), juce::Justification::centred, true);

    const int y1 = y0 + labelHeight, cH1 = cH - labelHeight;
    const int mw = std::min (cw, 26);
    const int mh = std::max (cH1 - 4, 0);
    g.setColour (theme::panelHi);
    g.fillRoundedRectangle ((float) cx, (float) y1, (float) mw, (float) mh, 3.0f);
    // Hangs from the top: 24 dB fill the box.
    const float fill = juce::jlimit (0.0f, 1.0f, heldReduction / 24.0f);
    g.setColour (theme::hot);
    // A held reduction of 6 dB gives a fill of 0.25, so 34 px of a 136 px bar. From 24 dB on the
    // bar stays full, while the number beside it goes on rising.
    g.fillRoundedRectangle ((float) cx, (float) y1, (float) mw, fill * (float) mh, 3.0f);

    // Negated, so that no reduction reads -0.0.
    g.setColour (theme::text);
    g.setFont (theme::font (20.0f, true));
    g.drawText (juce::String (-heldReduction, 1), juce::Rectangle<int> (cx + mw + 6, y1, std::max (cw - mw - 6, 0), cH1),
                juce::Justification::centred, true);
}
} // namespace xelo
