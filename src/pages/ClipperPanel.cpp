/*
 * Binds three knobs to the clipper's parameters and feeds the display beside them. Each refresh
 * takes one excess value from the processor's feed, stores it in the display's ring buffer and
 * updates the held peak that paintStrip prints. layout has to run before the readout can appear,
 * since it sets the rectangle that both refresh and paintStrip use.
 */
#include "pages/ClipperPanel.h"

#include "editor/Theme.h"
#include "pages/NoteText.h"
#include "pages/SectionLabel.h"

#include <algorithm>

namespace xelo
{
ClipperPanel::ClipperPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::clipper],
                   "Shaves the very tips off the loudest hits before the limiter, so the limiter has less to do and the kick stays solid.",
                   id::clipChan),
      clipDisplay (parameters),
      driveKnob ("Extra Drive", theme::accent),
      clipAtKnob ("Clip At", theme::accent),
      softnessKnob ("Softness", theme::accent)
{
    addAndMakeVisible (clipDisplay);
    for (auto* knob : { &driveKnob, &clipAtKnob, &softnessKnob })
    {
        // The value arc takes the panel's colour, which replaces the accent passed to the knob's
        // constructor for this slider colour.
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        addAndMakeVisible (*knob);
    }
    driveKnob.bind (parameters, id::clipDrive);
    clipAtKnob.bind (parameters, id::clipCeiling);
    softnessKnob.bind (parameters, id::clipSoft);
}

void ClipperPanel::refresh()
{
    // Only ticks while the page is shown are recorded; the first one after showing it takes
    // the largest excess since it was hidden.
    const float v = feed.clipperOverCeiling.take();
    auto& d = clipDisplay;
    // Store first, then advance: afterwards writeIndex points at the oldest entry, which is where
    // the display starts drawing. After slot 239 it returns to 0.
    d.history[(size_t) d.writeIndex] = v;
    d.writeIndex = (d.writeIndex + 1) % ClipDisplay::length;
    // The peak rises at once and falls by a tenth per refresh: with no further clipping 6.0 dB
    // reads 5.4, then 4.9, so short hits stay readable.
    d.heldPeak = std::max (v, 0.9f * d.heldPeak);
    d.repaint();
    // The held peak is printed by the panel, not by the display, so its area needs a repaint of
    // its own.
    repaint (readoutArea);
}

void ClipperPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    clipDisplay.setBounds (body);

    const int sx = strip.getX(), sy = strip.getY();
    const int W = std::max (strip.getWidth() - 28, 0), H = std::max (strip.getHeight() - 20, 0);
    const int ch = std::min (H, 18), H2 = H - ch;
    auto atLeast0 = [] (int v) { return std::max (v, 0); };

    // The right-hand 180 px are the readout's.
    const int A = W < 180 ? 0 : W - 180;
    // Width is handed out from left to right, so a narrow strip squeezes Softness first and Extra
    // Drive last. A strip 708 px wide leaves A at 500 and gives 170, 130 and 130; at 388 px A is
    // 180, Clip At gets 10 and Softness nothing, and atLeast0 turns the negative widths into zero.
    const int g = std::min (A, 170);
    const int c = std::min (A - g, 130);
    driveKnob.setBounds (sx + 18, sy + ch + 14, atLeast0 (g - 8), atLeast0 (H2 - 8));
    clipAtKnob.setBounds (sx + g + 20, sy + ch + 26, atLeast0 (c - 12), atLeast0 (H2 - 32));
    softnessKnob.setBounds (sx + g + c + 20, sy + ch + 26, atLeast0 (std::min (A - g - c, 130) - 12), atLeast0 (H2 - 32));

    // On a strip too narrow for both, the readout takes the whole width and the knobs get none.
    const int rw = std::min (W, 180);
    readoutArea = { sx + W - rw + 24, sy + ch + 16, atLeast0 (rw - 20), atLeast0 (H2 - 12) };
}

void ClipperPanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    const int sx = strip.getX(), sy = strip.getY();
    // These sizes repeat the ones in layout; change them together, or the heading no longer fits
    // the row kept free above the knobs.
    const int W = std::max (strip.getWidth() - 28, 0), H = std::max (strip.getHeight() - 20, 0);
    const int ch = std::min (H, 18);

    drawSectionLabel (g, { sx + 14, sy + 10, W, ch }, "4x oversampled clipper (before the limiter)", colour);

    const int rx = readoutArea.getX(), rcw = readoutArea.getWidth();
    // y moves down as left shrinks, and each row takes at most what remains: a height of 70 gives
    // 16 to the label, 44 to the number and 10 to the note.
    int y = readoutArea.getY(), left = readoutArea.getHeight();

    const int labelHeight = std::min (left, 16);
    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    g.drawText ("CLIPPING NOW", juce::Rectangle<int> (rx, y, rcw, labelHeight), juce::Justification::centred, true);
    y += labelHeight;
    left -= labelHeight;

    const float held = clipDisplay.heldPeak;
    const int numberHeight = std::min (left, 44);
    // The number changes colour at the same 1.5 and 3 dB limits as the history bars.
    g.setColour (theme::onLight (ClipDisplay::amountColour (held, theme::text), 3.0));
    g.setFont (theme::font (28.0f, true));
    g.drawText (juce::String (held, 1) + " dB", juce::Rectangle<int> (rx, y, rcw, numberHeight), juce::Justification::centred, true);
    y += numberHeight;
    left -= numberHeight;

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, false));
    drawNote (g, "The Maximizer threshold drives into the clipper. Clip At above the limiter ceiling = limiter keeps "
                 "that share. Softness 0 % = hard (bite).",
              juce::Rectangle<int> (rx, y, rcw, left).toFloat(), juce::Justification::centredTop);
}
} // namespace xelo
