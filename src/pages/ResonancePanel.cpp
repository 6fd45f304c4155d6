/*
 * Combines the resonance display with six knobs, a listen button and a readout of the strongest
 * reduction. refresh() advances the display's held values, and both the plot and the readout are
 * painted from them, so the two agree. The knobs are bound to parameters, whereas the listen
 * button reads and writes a flag on the processor directly. layout() stores the readout's
 * rectangle for refresh() and paintStrip().
 */
#include "pages/ResonancePanel.h"

#include "editor/Theme.h"
#include "pages/SectionLabel.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <utility>

namespace xelo
{
namespace
{
// Above this the readout turns hot: most of the module's 12 dB reach is in use.
constexpr float hotReductionDb = 8.0f;
} // namespace

// The base class is constructed before the members, which is why the display and the knobs can be
// given its parameters, feed and colour here.
ResonancePanel::ResonancePanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::resonance],
                   "Finds narrow peaks that stick out (harsh rings, whistles, a boomy note) and turns down just those, only while they stick out.",
                   id::resChan),
      display (parameters, feed),
      amountKnob ("Amount", colour),
      sensKnob ("Sensitivity", colour),
      focusKnob ("Focus", colour),
      speedKnob ("Speed", colour),
      fromKnob ("From", colour),
      toKnob ("To", colour)
{
    addAndMakeVisible (display);

    // Pairs each knob with its parameter in one table, so that binding and showing cannot be done
    // for one and forgotten for another.
    const std::pair<Knob*, const juce::String*> bindings[] { { &amountKnob, &id::resAmount }, { &sensKnob, &id::resSens },
                                                             { &focusKnob, &id::resFocus },   { &speedKnob, &id::resSpeed },
                                                             { &fromKnob, &id::resLo },       { &toKnob, &id::resHi } };
    for (const auto& [knob, identifier] : bindings)
    {
        knob->bind (parameters, *identifier);
        addAndMakeVisible (*knob);
    }
    amountKnob.slider.setTooltip ("How much of each resonance is taken away (up to 12 dB).");
    sensKnob.slider.setTooltip ("How far a peak has to stick out before it counts. Higher finds more.");
    focusKnob.slider.setTooltip ("Low: also treats broad bumps. High: only very narrow rings.");
    speedKnob.slider.setTooltip ("How quickly it lets go again once a resonance has passed.");

    // Not a parameter: a listening aid that lives in the processor and never reaches an export.
    listenButton.setClickingTogglesState (true);
    // The flag may already be set when a page is created, so the button adopts it, without a
    // notification that would run click handlers.
    listenButton.setToggleState (processor.resonanceListen.load(), juce::dontSendNotification);
    listenButton.setTooltip ("Plays only what is being removed, so you can hear exactly what you are taking out. "
                             "For listening only: it is never part of an export.");
    listenButton.onClick = [this] { processor.resonanceListen.store (listenButton.getToggleState()); };
    addAndMakeVisible (listenButton);
}

ResonancePanel::~ResonancePanel() = default;

void ResonancePanel::refresh()
{
    display.update();
    display.repaint();
    // Only the readout changes in the strip; the knobs repaint themselves when they move.
    repaint (readoutArea);
}

void ResonancePanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    display.setBounds (body);

    auto content = strip.reduced (14, 10);
    content.removeFromTop (18); // the caption row
    // Measured before the right column is cut off, because the knob width below is worked out from
    // the full width.
    const int d = content.getWidth();

    auto column = content.removeFromRight (std::min (200, d)).reduced (8, 4);
    listenButton.setBounds (column.removeFromTop (30));
    column.removeFromTop (6);
    // What remains under the button and its gap: 184 by 118 px in a strip of 900 by 200.
    readoutArea = column;

    // For a full width of 872 this is (872 - 200 - 20) / 6 = 108, so the knobs are 104 wide and
    // 112 apart. In a very narrow strip it goes negative, and the limit in the loop turns that
    // into zero width.
    const int c = (d - std::min (200, d) - 20) / 6;
    Knob* knobs[] { &amountKnob, &sensKnob, &focusKnob, &speedKnob, &fromKnob, &toKnob };
    const auto row = juce::Rectangle<int> (content.getX(), content.getY(), d, content.getHeight()).reduced (0, 12);
    for (int k = 0; k < 6; ++k)
        knobs[k]->setBounds (row.getX() + 2 + k * (c + 4), row.getY(), std::max (c - 4, 0), row.getHeight());
}

// Works from the held values, not the momentary ones, so the number falls as gradually as the
// plot. At 8.4 it reads "-8.4 dB" in the hot colour; exactly 8 still has the normal one.
ResonancePanel::Readout ResonancePanel::readout() const
{
    const float strongest = display.strongestReduction();
    return { "TAMING NOW", "-" + juce::String (strongest, 1) + " dB", strongest > hotReductionDb ? theme::hot : theme::text };
}

void ResonancePanel::paintStrip (juce::Graphics& g, juce::Rectangle<int> strip)
{
    // The insets and the 18 px height mirror the caption row that layout() sets aside.
    drawSectionLabel (g,
                      { strip.getX() + 14, strip.getY() + 10, std::max (strip.getWidth() - 28, 0),
                        std::min (std::max (strip.getHeight() - 20, 0), 18) },
                      "Resonance tamer", colour);

    const auto shown = readout();
    // A copy, because the calls below cut rows off it; the member must stay whole for the next
    // paint and for refresh().
    auto area = readoutArea;
    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, true));
    g.drawText (shown.caption, area.removeFromTop (std::min (area.getHeight(), 16)), juce::Justification::centred, true);

    g.setColour (shown.colour);
    g.setFont (theme::font (26.0f, true));
    g.drawText (shown.value, area.removeFromTop (std::min (area.getHeight(), 38)), juce::Justification::centred, true);

    g.setColour (theme::textDim);
    g.setFont (theme::font (11.0f, false));
    // Gets the height left after the 16 px caption and the 38 px value, 64 px of a 118 px readout,
    // and shrinks to fit within it.
    g.drawFittedText ("at the strongest resonance. This module delays the sound by about 43 ms; your DAW lines it up by itself.",
                      area, juce::Justification::centredTop, 4);
}
} // namespace xelo
