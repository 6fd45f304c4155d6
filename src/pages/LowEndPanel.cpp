/*
 * Builds the low-end page from a live display in the body and a strip that holds five knobs and a
 * help text. The constructor ties each knob to its parameter, and refresh() then runs the
 * display's analysis before asking for a repaint. layout() places the knobs and paintStrip() draws
 * the text in the same strip; both work out its inner size with the same formulas, which have to
 * stay alike.
 */
#include "pages/LowEndPanel.h"

#include "editor/Theme.h"
#include "pages/SectionLabel.h"

#include <algorithm>

namespace xelo
{
namespace
{
constexpr int helpWidth = 260; // the strip's right end, kept for the help text
}

LowEndPanel::LowEndPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::lowEnd],
                   "Kick and bass, below the crossover: how hard the kick hits, how long it rings, how much sub, and harmonics for small speakers.",
                   id::leChan),
      display (parameters, feed),
      crossoverKnob ("Crossover", theme::accent),
      punchKnob ("Punch", theme::accent),
      sustainKnob ("Sustain", theme::accent),
      subKnob ("Sub 50 Hz", theme::accent),
      harmonicsKnob ("Harmonics", theme::accent)
{
    addAndMakeVisible (display);

    const std::pair<Knob*, const juce::String*> knobs[] { { &crossoverKnob, &id::leFreq }, { &punchKnob, &id::lePunch },
                                                          { &sustainKnob, &id::leSustain }, { &subKnob, &id::leSub },
                                                          { &harmonicsKnob, &id::leHarm } };
    for (const auto& [knob, parameterId] : knobs)
    {
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        knob->bind (parameters, *parameterId);
        addAndMakeVisible (*knob);
    }
}

void LowEndPanel::refresh()
{
    display.analyse();
    display.repaint();
}

void LowEndPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    display.setBounds (body);

    // A strip 900 px wide gives w = 872; less 260 for the help and four gaps of 8 that leaves 580,
    // so a slot is 116 px. The fifth knob then ends at 624, clear of the help text, which starts
    // at 634.
    const int w = std::max (0, strip.getWidth() - 28), h = std::max (0, strip.getHeight() - 20);
    const int labelHeight = std::min (h, 18);
    // Truncates towards zero: negative on a narrow strip, which leaves the knobs no width.
    const int slot = (std::max (0, w - helpWidth) - 32) / 5;
    int k = 0;
    for (auto* knob : { &crossoverKnob, &punchKnob, &sustainKnob, &subKnob, &harmonicsKnob })
    {
        // A slot under 5 px gives a width of 0, since taking 4 off it would leave nothing or less.
        knob->setBounds (strip.getX() + 16 + k * (slot + 8), strip.getY() + labelHeight + 20, slot >= 5 ? slot - 4 : 0,
                         std::max (0, h - labelHeight - 20));
        ++k;
    }
}

void LowEndPanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    const int w = std::max (0, strip.getWidth() - 28), h = std::max (0, strip.getHeight() - 20);
    const int labelHeight = std::min (h, 18);
    drawSectionLabel (g, { strip.getX() + 14, strip.getY() + 10, w, labelHeight }, "Kick & bass (below the crossover)", colour);

    const int textWidth = std::min (w, helpWidth);
    g.setColour (theme::textDim);
    g.setFont (theme::font (11.5f, false));
    // The five paragraphs may wrap to nine lines in all; if they need more, JUCE squeezes the text
    // into the box.
    g.drawFittedText ("Punch: louder kick attack.\n"
                      "Sustain: negative tightens the tail so kick and bass don't smear.\n"
                      "Sub: shelf at 50 Hz.\n"
                      "Harmonics: adds the octave (100-300 Hz) so the kick and bass still read on laptops and phones.\n"
                      "Keep the low end mono below about 120 Hz (Imager page).",
                      { strip.getX() + 22 + w - textWidth, strip.getY() + labelHeight + 14, std::max (0, textWidth - 16),
                        std::max (0, h - labelHeight - 8) },
                      juce::Justification::topLeft, 9);
}
} // namespace xelo
