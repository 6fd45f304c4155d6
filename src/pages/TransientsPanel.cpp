/*
 * Runs a three-band page with an attack and a sustain knob per band below a crossover display. The
 * display calls back into paintBandMeter for each band's meter, which draws the gain change held
 * in activity. refresh updates those held values and the spectrum before it asks for the repaint,
 * so both are current when painting starts. layout and paintStrip each work out the same columns
 * from the strip, which keeps knobs and captions lined up.
 */
#include "pages/TransientsPanel.h"

#include "editor/Theme.h"
#include "pages/StripColumns.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
TransientsPanel::TransientsPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::transients],
                   "Per band: Attack makes the start of each hit harder or softer, Sustain makes what rings after it longer or shorter.",
                   id::trChan),
      crossover (parameters, id::trX1, id::trX2, colour)
{
    addAndMakeVisible (crossover);

    // The knobs are created here, so layout may use the pointers without a check. The band number
    // and the control's name together select the parameter.
    for (int band = 0; band < 3; ++band)
    {
        attackKnobs[(size_t) band] = std::make_unique<Knob> ("Attack", colour);
        sustainKnobs[(size_t) band] = std::make_unique<Knob> ("Sustain", colour);
        attackKnobs[(size_t) band]->bind (parameters, id::tr (band, "attack"));
        sustainKnobs[(size_t) band]->bind (parameters, id::tr (band, "sustain"));
        addAndMakeVisible (*attackKnobs[(size_t) band]);
        addAndMakeVisible (*sustainKnobs[(size_t) band]);
    }

    // The callback keeps a pointer to this panel, which stays valid because crossover is a member
    // and goes when the panel does.
    crossover.paintBand = [this] (juce::Graphics& g, juce::Rectangle<float> area, int band) { paintBandMeter (g, area, band); };
}

void TransientsPanel::refresh()
{
    // Signed: a smaller change of either sign never replaces the one shown.
    for (int band = 0; band < 3; ++band)
        activity[band] = ActivityMeter::hold (activity[band], feed.transientsActivity[band].take(), 0.85f);
    // One smoothing step per refresh, so the refresh rate sets how fast the spectrum falls.
    crossover.analyzer.update (feed.outputScope, feed.sampleRate.load());
    crossover.repaint();
}

void TransientsPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    crossover.setBounds (body);

    const StripColumns c (strip, 0);
    // A knob pair uses at most 230 px and is centred in its column. A strip 920 px wide gives
    // columns of 294, an offset of 32 and two knobs of 103 px each.
    const int used = std::min (c.column, 230);
    const int offset = (c.column - used) / 2;
    // c.y is the strip's own top, so the row starts 40 px below it once the height allows a 20 px
    // caption. A strip 160 px high leaves 144 inside the margins and 100 for the knobs.
    const int rowTop = c.y + std::min (c.height, 20) + 20;
    const int rowHeight = std::max (c.height - std::min (c.height, 20) - 24, 0);
    for (int band = 0; band < 3; ++band)
    {
        const int x = c.columnX (band) + offset + 6;
        attackKnobs[(size_t) band]->setBounds (x, rowTop, std::max (used / 2 - 12, 0), rowHeight);
        sustainKnobs[(size_t) band]->setBounds (x + used / 2, rowTop, std::max (used - used / 2 - 12, 0), rowHeight);
    }
}

void TransientsPanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    // The arguments must match those in layout: another global width would shift the captions away
    // from their knobs.
    const StripColumns c (strip, 0);
    c.drawCaptions (g, colour, {});
    c.drawDividers (g);
}

juce::String TransientsPanel::activityText (float activityDb)
{
    // A negative number brings its own minus sign, so only the plus is added by hand; zero reads
    // "0.0".
    return (activityDb > 0.0f ? "+" : "") + juce::String (activityDb, 1);
}

void TransientsPanel::paintBandMeter (juce::Graphics& g, juce::Rectangle<float> area, int band) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The box is 40 % of the band's width up to 26 px. Below 10 px, that is in a band narrower
    // than 25 px, neither the meter nor its texts are drawn.
    const float mw = std::min (0.4f * w, 26.0f);
    if (mw < 10.0f)
        return;

    const float mh = 0.55f * h;
    const float mx = x + (w - mw) / 2.0f, my = y + 30.0f;
    g.setColour (theme::bg.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (mx, my, mw, mh, 3.0f);

    // The shaper's limit of 9 dB fills half the box, up or down.
    const float v = activity[band] / 9.0f;
    // At 4.5 dB v is 0.5 and the bar is a quarter of the box high: 25 px in a box of 100. Larger
    // changes than 9 dB stop at the box's edge.
    const float barHeight = std::min (std::abs (v), 1.0f) * mh / 2.0f;
    const float centre = my + mh / 2.0f;
    // Boosts grow upwards from the centre line in the page colour, cuts grow downwards in the hot
    // colour.
    if (v >= 0.0f)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (mx, centre - barHeight, mw, barHeight);
    }
    else
    {
        g.setColour (theme::hot.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (mx, centre, mw, barHeight);
    }
    g.setColour (theme::text);
    g.fillRect (mx - 3.0f, centre - 0.5f, mw + 6.0f, 1.0f);

    g.setFont (theme::font (11.0f, true));
    // The texts reach 30 px past the box on both sides, so they stay centred on it and have room
    // for more than its own width.
    const float textWidth = std::max (mw + 60.0f, 0.0f);
    g.drawText (bandNames[band], juce::Rectangle<float> (mx - 30.0f, my - 18.0f, textWidth, 16.0f), juce::Justification::centred, true);
    g.drawText (activityText (activity[band]), juce::Rectangle<float> (mx - 30.0f, my + mh + 2.0f, textWidth, 16.0f),
                juce::Justification::centred, true);
}
} // namespace xelo
