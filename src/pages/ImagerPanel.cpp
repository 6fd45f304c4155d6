/*
 * Puts a stereo scope beside a crossover display, with a width knob for each of three bands and
 * the mono bass controls in the strip. The knobs are bound to their parameters, and
 * paintBandWidth() reads the same width values through raw pointers to draw a bar and a caption
 * per band, called through crossover's paintBand. refresh() drives both displays from the feed.
 */
#include "pages/ImagerPanel.h"

#include "editor/Theme.h"
#include "pages/StripColumns.h"

#include <algorithm>

namespace xelo
{
namespace
{
constexpr int globalColumn = 150;

// Bands count from 0 in the code but from 1 in the parameter IDs: band 0 gives "img1_width". The
// knob and the bar both use this, so they show the same parameter.
juce::String widthId (int band) { return "img" + juce::String (band + 1) + "_width"; }
} // namespace

ImagerPanel::ImagerPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::imager],
                   "Stereo width per band, and mono below a frequency of your choice. It is mid/side work by nature: Width turns the side up or down.",
                   {}),
      crossover (parameters, id::imgX1, id::imgX2, colour),
      scope (feed),
      monoToggle ("Mono Bass", theme::accent),
      belowKnob ("Below", theme::accent)
{
    addAndMakeVisible (crossover);
    addAndMakeVisible (scope);

    for (int band = 0; band < 3; ++band)
    {
        auto& knob = widthKnobs[(size_t) band];
        knob = std::make_unique<Knob> ("Width", colour);
        knob->bind (parameters, widthId (band));
        addAndMakeVisible (*knob);
        widths[band] = parameters.getRawParameterValue (widthId (band));
    }

    monoToggle.button.setColour (juce::ToggleButton::tickColourId, colour);
    monoToggle.bind (parameters, id::imgMonoOn);
    addAndMakeVisible (monoToggle);

    belowKnob.slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    belowKnob.bind (parameters, id::imgMonoFreq);
    addAndMakeVisible (belowKnob);

    crossover.paintBand = [this] (juce::Graphics& g, juce::Rectangle<float> area, int band) { paintBandWidth (g, area, band); };
}

void ImagerPanel::refresh()
{
    crossover.analyzer.update (feed.outputScope, feed.sampleRate.load());
    crossover.repaint();
    scope.update();
}

void ImagerPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    // The scope's width follows the height but takes at most half the body less 4 px. A body of
    // 1000 by 200 gives 340, leaving 652 for the crossover after the gap; 900 by 300 gives 446 to
    // each. The outer limit of 0 covers a body too low for the formula.
    const int scopeWidth = std::max (std::min (body.getWidth(), std::min (2 * body.getHeight() - 60, body.getWidth() / 2 - 4)), 0);
    scope.setBounds (body.withWidth (scopeWidth));
    const int rest = body.getWidth() - scopeWidth;
    const int gap = std::min (rest, 8);
    crossover.setBounds (body.getX() + scopeWidth + gap, body.getY(), rest - gap, body.getHeight());

    const StripColumns c (strip, globalColumn);
    const int top = c.top();
    // The column is shared out from the top, each part limited by what remains: 170 px gives 20
    // for the caption, 30 for the switch, 6 for the gap and 114 for the knob. At 40 px the switch
    // gets 20 and the knob nothing.
    const int caption = std::min (c.height, 20);
    const int toggleHeight = std::max (std::min (c.height - caption, 30), 0);
    const int gap6 = std::min (c.height - caption - toggleHeight, 6);
    monoToggle.setBounds (c.globalX() + 14, top + caption, std::max (c.global, 28) - 28, toggleHeight);
    belowKnob.setBounds (c.globalX() + (c.global - 100) / 2, top + caption + toggleHeight + gap6, 100,
                         c.height - caption - toggleHeight - gap6);

    // The width knobs stop growing at 140 px and are centred in the rest: a height of 200 leaves
    // 180 under the caption, so 20 px stay free above and below.
    const int knobHeight = std::min (c.height - caption, 140);
    for (int band = 0; band < 3; ++band)
        widthKnobs[(size_t) band]->setBounds (c.columnX (band) + (c.column - 120) / 2, top + caption + (c.height - caption - knobHeight) / 2,
                                              120, knobHeight);
}

void ImagerPanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    StripColumns (strip, globalColumn).drawCaptions (g, colour, "Low end");
}

juce::String ImagerPanel::widthText (int band, float widthPercent)
{
    // Only widths above 0 get a plus; negative ones carry their own minus and 0 has no sign.
    return bandNames[band] + "  " + (widthPercent > 0.0f ? "+" : "") + juce::String (widthPercent) + "%";
}

void ImagerPanel::paintBandWidth (juce::Graphics& g, juce::Rectangle<float> area, int band) const
{
    // 6 px stay free on either side, up to a bar of 120 px; a band narrower than 32 px gets
    // neither bar nor caption.
    const float bw = std::min (area.getWidth() - 12.0f, 120.0f);
    if (bw < 20.0f)
        return;
    const float bx = area.getX() + (area.getWidth() - bw) / 2.0f;
    const float by = area.getBottom() - 40.0f;
    const float width = widths[band] != nullptr ? widths[band]->load() : 0.0f;

    g.setColour (theme::bg.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (bx, by, bw, 10.0f, 3.0f);

    // Maps -100 to an empty bar, 0 to half and +100 to the full width. In a bar of 120 px, +50
    // fills 90, and centring leaves 15 px at each end, so the fill spreads from the middle to both
    // sides.
    const float fill = (100.0f + width) / 200.0f * bw;
    g.setColour (colour);
    g.fillRoundedRectangle (bx + (bw - fill) / 2.0f, by, fill, 10.0f, 3.0f);

    g.setColour (theme::text);
    g.setFont (theme::font (11.0f, true));
    g.drawText (widthText (band, width), juce::Rectangle<float> (bx - 20.0f, by - 16.0f, std::max (bw + 40.0f, 0.0f), 14.0f),
                juce::Justification::centred, true);
}
} // namespace xelo
