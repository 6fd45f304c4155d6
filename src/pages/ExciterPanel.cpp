/*
 * Gives each of three bands a mode box, an amount knob and a small transfer curve inside the
 * crossover display, with one mix knob for all of them. The controls are bound to their
 * parameters, while the drawing reads the same parameters through raw value pointers fetched once
 * in the constructor. refresh() updates the spectrum and repaints the crossover display, whose
 * paintBand callback leads to paintBandCurve(). The curve is sampled from Exciter::transfer(), so
 * it follows that function without a copy of its formula here.
 */
#include "pages/ExciterPanel.h"

#include "editor/Theme.h"
#include "pages/StripColumns.h"
#include "processor/modules/Exciter.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
// layout() and paintStrip() both build their StripColumns from this width; with different values
// the captions would no longer sit over their controls.
constexpr int globalColumn = 110;
} // namespace

ExciterPanel::ExciterPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::exciter],
                   "Adds harmonics per band: warmth to the lows, presence to the mids, air to the highs. The little curves show how each band is bent.",
                   id::excChan),
      crossover (parameters, id::excX1, id::excX2, colour),
      mixKnob ("Mix", theme::accent)
{
    addAndMakeVisible (crossover);

    // The arrays start with empty pointers and layout() dereferences them unchecked, so all three
    // bands must be filled here.
    for (int band = 0; band < 3; ++band)
    {
        auto& box = modeBoxes[(size_t) band];
        box = std::make_unique<ChoiceBox> ("Mode");
        box->bind (parameters, id::exc (band, "mode"));
        addAndMakeVisible (*box);

        auto& knob = amountKnobs[(size_t) band];
        knob = std::make_unique<Knob> ("Amount", colour);
        knob->bind (parameters, id::exc (band, "amount"));
        addAndMakeVisible (*knob);

        // Kept as pointers so that painting needs no lookup by name. The lookup gives null for an
        // unknown ID, which paintBandCurve() replaces with a default.
        amounts[band] = parameters.getRawParameterValue (id::exc (band, "amount"));
        modes[band] = parameters.getRawParameterValue (id::exc (band, "mode"));
    }

    mixPercent = parameters.getRawParameterValue (id::excMix);
    mixKnob.slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    mixKnob.bind (parameters, id::excMix);
    addAndMakeVisible (mixKnob);

    // Capturing this is fine for the callback's lifetime: crossover is a member and goes away with
    // the panel.
    crossover.paintBand = [this] (juce::Graphics& g, juce::Rectangle<float> area, int band) { paintBandCurve (g, area, band); };
}

void ExciterPanel::refresh()
{
    crossover.analyzer.update (feed.outputScope, feed.sampleRate.load());
    crossover.repaint();
}

void ExciterPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    crossover.setBounds (body);

    const StripColumns c (strip, globalColumn);
    const int top = c.top();
    const int mixCaption = c.captionHeight();
    // Centred in what is left under the caption. With a height of 170 and a caption of 20, (170 -
    // 20 - 110) / 2 = 20, so the knob starts 40 px below the top.
    mixKnob.setBounds (c.globalX() + (c.global - 100) / 2, top + mixCaption + (c.height - mixCaption - 110) / 2, 100, 110);

    // Height is handed out in order: caption, box, gap, then the knob. 170 px gives 20, 44, 6 and
    // 100; 50 px gives 20, 30, 0 and 0. Each share is limited by what remains, so none turns
    // negative.
    const int caption = std::min (c.height, 20);
    const int boxHeight = std::max (std::min (c.height - caption, 44), 0);
    const int gap = std::min (c.height - caption - boxHeight, 6);
    for (int band = 0; band < 3; ++band)
    {
        const int x = c.columnX (band);
        modeBoxes[(size_t) band]->setBounds (x + 24, top + caption, std::max (c.column - 48, 0), boxHeight);
        amountKnobs[(size_t) band]->setBounds (x + (c.column - 100) / 2, top + caption + boxHeight + gap, 100,
                                               c.height - caption - boxHeight - gap);
    }
}

void ExciterPanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    StripColumns (strip, globalColumn).drawCaptions (g, colour, "Global");
}

float ExciterPanel::curveValue (int mode, float amountPercent, float mixPercent, float input)
{
    // The input moves from last place to second here; all four arguments are numbers, so a mix-up
    // would still compile.
    return Exciter::transfer (mode, input, amountPercent, mixPercent);
}

juce::String ExciterPanel::bandText (int band, int mode)
{
    // Only the mode is range-checked; band must be a valid index into bandNames.
    return bandNames[band] + "  " + (juce::isPositiveAndBelow (mode, exciterModeNames.size()) ? exciterModeNames[mode] : juce::String());
}

void ExciterPanel::paintBandCurve (juce::Graphics& g, juce::Rectangle<float> area, int band) const
{
    // At least 8 px stay free on either side: an area 100 px wide gives a box of 84, and from 106
    // px on it stays at 90. Below 46 px the band gets no curve at all.
    const float bw = std::min (area.getWidth() - 16.0f, 90.0f);
    const float bh = std::min (area.getHeight() - 60.0f, 90.0f);
    if (bw < 30.0f)
        return;
    const float bx = area.getX() + (area.getWidth() - bw) / 2.0f;
    const float by = area.getY() + (area.getHeight() - bh) / 2.0f;

    // Read afresh on every paint, so a turned knob shows at the next repaint without a listener.
    // The mode is stored as a float and cut to an index.
    const float amount = amounts[band] != nullptr ? amounts[band]->load() : 0.0f;
    const int mode = modes[band] != nullptr ? (int) modes[band]->load() : 0;
    const float mix = mixPercent != nullptr ? mixPercent->load() : 100.0f;

    g.setColour (theme::bg.withAlpha ((juce::uint8) 0xbf));
    g.fillRoundedRectangle (bx - 4.0f, by - 4.0f, std::max (bw + 8.0f, 0.0f), std::max (bh + 8.0f, 0.0f), 4.0f);

    g.setColour (theme::outline);
    // The diagonal is output equal to input; the curve's distance from it shows how much the band
    // is bent.
    g.drawLine (bx, by + bh, bx + bw, by, 1.0f);

    juce::Path curve;
    for (int i = 0; i <= 40; ++i)
    {
        // 41 points cover the input evenly: i = 0 gives -1, 20 gives 0 and 40 gives +1.
        const float u = (float) i / 20.0f - 1.0f;
        // Clamped so that an output beyond full scale runs along the box's edge instead of leaving
        // it. Screen y grows downwards, hence the subtraction below: 0.5 in a box 90 px high lies
        // 67.5 px above its bottom.
        const float v = std::clamp (curveValue (mode, amount, mix, u), -1.0f, 1.0f);
        const juce::Point<float> point (bx + (u + 1.0f) / 2.0f * bw, by + bh - (v + 1.0f) / 2.0f * bh);
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (theme::text);
    g.setFont (theme::font (11.0f, true));
    g.drawText (bandText (band, mode), juce::Rectangle<float> (bx - 30.0f, by + bh + 6.0f, std::max (bw + 60.0f, 0.0f), 14.0f),
                juce::Justification::centred, true);
}
} // namespace xelo
