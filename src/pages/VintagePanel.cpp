/*
 * Binds seven knobs and a model box to the compressor's parameters and shows its gain reduction as
 * a history and a number. refresh takes one reading and hands it to the display, whose held peak
 * paintStrip then prints. layout places the children and sets meterArea, which both refresh and
 * paintStrip rely on, so it has to run before either has a readout to draw.
 */
#include "pages/VintagePanel.h"

#include "editor/Theme.h"
#include "pages/SectionLabel.h"

#include <algorithm>
#include <utility>

namespace xelo
{
VintagePanel::VintagePanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::vintageComp],
                   "One-band glue compressor in three flavours. Glue: firm and punchy. Opto: slow and smooth. Vari-Mu: soft, with tube colour.",
                   id::vcChan),
      display (p, feed),
      modelBox ("Model"),
      thresholdKnob ("Threshold", theme::accent),
      ratioKnob ("Ratio", theme::accent),
      attackKnob ("Attack", theme::accent),
      releaseKnob ("Release", theme::accent),
      makeupKnob ("Makeup", theme::accent),
      mixKnob ("Mix", theme::accent),
      ignoreBelowKnob ("Ignore Below", theme::accent)
{
    addAndMakeVisible (display);

    const std::pair<Knob*, const juce::String*> knobs[] {
        { &thresholdKnob, &id::vcThresh }, { &ratioKnob, &id::vcRatio }, { &attackKnob, &id::vcAttack },
        { &releaseKnob, &id::vcRelease },  { &makeupKnob, &id::vcMakeup }, { &mixKnob, &id::vcMix },
        { &ignoreBelowKnob, &id::vcHpf },
    };
    // The knobs are built with the accent colour; the module's own colour replaces it here. A
    // further knob needs an entry in this table, one in layout's row, and layout's count of 7
    // raised.
    for (const auto& [knob, parameterId] : knobs)
    {
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        knob->bind (parameters, *parameterId);
        addAndMakeVisible (*knob);
    }
    ignoreBelowKnob.slider.setTooltip ("The compressor ignores everything below this frequency when it decides how much to turn "
                                       "down, so the kick does not make the whole track pump.");

    modelBox.bind (parameters, id::vcMode);
    addAndMakeVisible (modelBox);
}

void VintagePanel::refresh()
{
    // Taking the reading empties the meter, so it is taken once and the same value feeds both the
    // held peak and the history.
    const float v = feed.vintageReduction.take();
    auto& d = display;
    d.peak = ActivityMeter::hold (d.peak, v, 0.9f);
    d.history[(size_t) d.writeIndex] = v;
    // After the step the index points at the oldest entry, the next to be overwritten, and wraps
    // to 0 at the end.
    d.writeIndex = (d.writeIndex + 1) % CompDisplay::length;
    d.repaint();
    repaint (meterArea);
}

void VintagePanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    display.setBounds (body);

    const int sx = strip.getX(), sy = strip.getY();
    const int W = std::max (strip.getWidth() - 28, 0), H = std::max (strip.getHeight() - 20, 0);
    const int lh = std::min (H, 18), H2 = H - lh;

    // The readout claims its width first, then the model box, and the knobs share what is left; in
    // a narrow strip the knobs shrink first.
    const int a = std::min (W, 104);
    meterArea = { sx + W - a + 20, sy + lh + 14, std::max (a - 12, 0), std::max (H2 - 8, 0) };

    const int b = std::min (W - a, 130);
    modelBox.setBounds (sx + 14 + (b - 118) / 2, sy + lh + 10 + (H2 - 46) / 2, 118, 46);

    // The 12 covers six gaps of 2. A strip 1000 wide has W = 972, so slot = 726 / 7 = 103; the
    // knobs run from sx + 144 to sx + 877 and the readout starts at sx + 888. A negative slot
    // becomes width 0 below.
    const int slot = (W - a - b - 12) / 7;
    Knob* const row[] { &thresholdKnob, &ratioKnob, &attackKnob, &releaseKnob, &makeupKnob, &mixKnob, &ignoreBelowKnob };
    for (int k = 0; k < 7; ++k)
        row[k]->setBounds (sx + b + 14 + k * (slot + 2), sy + lh + 28, std::max (slot, 0), std::max (H2 - 36, 0));
}

void VintagePanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    // These margins and the heading height must match those in layout, or the heading runs into
    // the controls.
    const int W = std::max (strip.getWidth() - 28, 0), H = std::max (strip.getHeight() - 20, 0);
    const int lh = std::min (H, 18);
    drawSectionLabel (g, { strip.getX() + 14, strip.getY() + 10, W, lh }, "Vintage compressor", colour);

    const int mx = meterArea.getX(), my = meterArea.getY(), mw = meterArea.getWidth(), mh = meterArea.getHeight();
    const int m1 = std::min (mh, 16);
    // The heading and the number take their rows first and the hint gets the rest: a meterArea 124
    // high splits into 16, 40 and 68.
    const int m2 = std::min (mh - m1, 40);

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    g.drawText ("TURNING DOWN", juce::Rectangle<int> (mx, my, mw, m1), juce::Justification::centred, true);

    g.setColour (theme::text);
    g.setFont (theme::font (24.0f, true));
    // The peak is held as a positive amount of reduction, so the minus is added here: 2.34 reads
    // "-2.3".
    g.drawText ("-" + juce::String (display.peak, 1), juce::Rectangle<int> (mx, my + m1, mw, m2), juce::Justification::centred, true);

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, false));
    g.drawFittedText ("dB. For glue, aim for 1 to 3.", mx, my + m1 + m2, mw, mh - m1 - m2, juce::Justification::centredTop, 3);
}
} // namespace xelo
