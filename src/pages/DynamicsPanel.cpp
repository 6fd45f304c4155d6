/*
 * Binds a set of knobs per band and two shared ones to the compressor's parameters, and paints
 * each band's meter inside the crossover display. A refresh takes new readings from the feed,
 * merges them into the shown values and repaints the display, which calls back into the meter
 * painting band by band. Layout and strip painting build their columns from the same strip and
 * width, so the knobs stay under their captions.
 */
#include "pages/DynamicsPanel.h"

#include "editor/Theme.h"
#include "pages/StripColumns.h"

#include <algorithm>

namespace xelo
{
namespace
{
constexpr int globalColumn = 90;
}

// The base class is constructed first, so its parameters and colour are ready for the crossover
// display.
DynamicsPanel::DynamicsPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::dynamics],
                   "Three-band compressor: glue for the low end, the body and the top separately. Drag the two lines to move the band edges.",
                   id::dynChan),
      crossover (parameters, id::dynX1, id::dynX2, colour),
      kneeKnob ("Knee", theme::accent),
      mixKnob ("Mix", theme::accent)
{
    addAndMakeVisible (crossover);

    // Both lists run in step, and layout() relies on their order: the first three knobs form the
    // upper row, the last two the lower.
    static const char* const captions[knobsPerBand] { "Threshold", "Ratio", "Makeup", "Attack", "Release" };
    static const char* const ids[knobsPerBand] { "thresh", "ratio", "gain", "attack", "release" };
    for (int band = 0; band < 3; ++band)
    {
        for (int k = 0; k < knobsPerBand; ++k)
        {
            // Bands lie one after the other: the attack knob of band 2 is at 2 * 5 + 3 = 13.
            auto& knob = bandKnobs[(size_t) (band * knobsPerBand + k)];
            knob = std::make_unique<Knob> (captions[k], colour);
            knob->bind (parameters, id::dyn (band, ids[k]));
            addAndMakeVisible (*knob);
        }
        // Points at the value in dB, not from 0 to 1, so painting can use it without a conversion.
        thresholds[band] = parameters.getRawParameterValue (id::dyn (band, "thresh"));
    }

    for (auto* knob : { &kneeKnob, &mixKnob })
    {
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        addAndMakeVisible (*knob);
    }
    kneeKnob.bind (parameters, id::dynKnee);
    mixKnob.bind (parameters, id::dynMix);

    // The display is a member of this panel, so the captured pointer stays valid for as long as
    // the callback exists.
    crossover.paintBand = [this] (juce::Graphics& g, juce::Rectangle<float> area, int band) { paintBandMeter (g, area, band); };
}

void DynamicsPanel::refresh()
{
    for (int band = 0; band < 3; ++band)
    {
        // The value shown last goes back in with the new reading, so each call builds on the one
        // before.
        reduction[band] = ActivityMeter::hold (reduction[band], feed.dynamicsReduction[band].take(), 0.85f);
        level[band] = ActivityMeter::hold (level[band], feed.dynamicsDetectorPeak[band].take(), 0.85f);
    }
    crossover.analyzer.update (feed.outputScope, feed.sampleRate.load());
    // The meters are painted from within the display, so this repaint covers them too.
    crossover.repaint();
}

void DynamicsPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    crossover.setBounds (body);

    const StripColumns c (strip, globalColumn);
    const int caption = c.captionHeight();
    const int rowTop = c.y + caption + 8;
    const int rowHeight = (c.height - caption) / 2;
    // The lower row takes what the division left over: 181 px below the caption give 90 and 91.
    const int secondHeight = std::max (c.height - caption - rowHeight, 0);
    // Three knobs with two gaps of 2 px fill a column: 184 px give 60 each. The lower row is set
    // in by a sixth on both sides, here 30 px, which leaves two knobs of 61.
    const int firstWidth = (c.column - 4) / 3;
    const int inset = c.column / 6;
    const int secondWidth = std::max ((std::max (c.column - 2 * inset, 0) - 2) / 2, 0);

    for (int band = 0; band < 3; ++band)
    {
        const int x = c.columnX (band);
        auto knob = [&] (int k) -> Knob& { return *bandKnobs[(size_t) (band * knobsPerBand + k)]; };
        for (int k = 0; k < 3; ++k)
            knob (k).setBounds (x + k * (firstWidth + 2), rowTop, firstWidth, rowHeight);
        for (int k = 0; k < 2; ++k)
            knob (3 + k).setBounds (x + inset + k * (secondWidth + 2), rowTop + rowHeight, secondWidth, secondHeight);
    }

    // 6 px stay free on either side; the lower limits keep a small strip from giving negative
    // sizes.
    const int globalWidth = std::max (c.global - 12, 0);
    kneeKnob.setBounds (c.globalX() + 6, c.y + caption + 10, globalWidth, std::max (rowHeight - 4, 0));
    mixKnob.setBounds (c.globalX() + 6, c.y + caption + rowHeight + 10, globalWidth,
                       std::max (c.height - caption - rowHeight - 4, 0));
}

void DynamicsPanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    const StripColumns c (strip, globalColumn);
    c.drawCaptions (g, colour, "Global");
    c.drawDividers (g);
}

float DynamicsPanel::levelY (juce::Rectangle<float> area, float db)
{
    // Linear in dB and not limited: in an area from 10 to 190, -90 dB lies at 190, -30 dB at 70,
    // and a level over 0 dB above the top.
    return area.getBottom() - area.getHeight() * (db + 90.0f) / 90.0f;
}

// The floor of -100 dB lies below the meter's -90 dB check, so a silent band gets no level line.
float DynamicsPanel::levelDb (int band) const { return juce::Decibels::gainToDecibels (level[band], -100.0f); }

juce::String DynamicsPanel::reductionText (float reductionDb) { return "-" + juce::String (reductionDb, 1); }

void DynamicsPanel::paintBandMeter (juce::Graphics& g, juce::Rectangle<float> area, int band) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // A low edge dragged above the high one leaves the middle band no room at all.
    if (w < 0.0f)
        return;

    // Without a parameter the line lies at 0 dB, the top of the area.
    const float threshold = thresholds[band] != nullptr ? thresholds[band]->load() : 0.0f;
    const float yT = levelY (area, threshold);
    static const float dashes[] { 4.0f, 3.0f };
    g.setColour (colour.withAlpha ((juce::uint8) 0xcc));
    g.drawDashedLine ({ x + 2.0f, yT, x + w - 2.0f, yT }, dashes, 2, 1.2f);

    // The band's level as its detector reads it: where it crosses the threshold line, the band
    // is compressed.
    const float db = levelDb (band);
    if (db > -90.0f)
    {
        g.setColour (theme::text.withAlpha ((juce::uint8) 0xb2));
        g.fillRect (x + 2.0f, levelY (area, db) - 0.75f, std::max (w - 4.0f, 0.0f), 1.5f);
    }

    // A band 50 px wide gets a 20 px meter; from 65 px on it stays at 26.
    const float mw = std::min (0.4f * w, 26.0f), mh = 0.55f * h;
    const float mx = x + (w - mw) / 2.0f, my = y + 30.0f;
    g.setColour (theme::bg.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (mx, my, mw, mh, 3.0f);

    // 12 dB fill the box.
    const float fraction = std::clamp (reduction[band] / 12.0f, 0.0f, 1.0f);
    g.setColour (theme::hot.withAlpha ((juce::uint8) 0xd9));
    // Grows downwards from the top: 3 dB fill a quarter. Beyond 12 dB the box stays full while the
    // figure below it goes on rising.
    g.fillRoundedRectangle (mx, my, mw, fraction * mh, 3.0f);

    g.setColour (theme::text);
    g.setFont (theme::font (11.0f, true));
    // 30 px wider than the meter on each side, so the text stays centred on it and has room even
    // in a narrow band.
    const float textWidth = std::max (mw + 60.0f, 0.0f);
    g.drawText (bandNames[band], juce::Rectangle<float> (mx - 30.0f, my - 18.0f, textWidth, 16.0f), juce::Justification::centred, true);
    g.drawText (reductionText (reduction[band]), juce::Rectangle<float> (mx - 30.0f, my + mh + 2.0f, textWidth, 16.0f),
                juce::Justification::centred, true);
}
} // namespace xelo
