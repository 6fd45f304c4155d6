#pragma once

#include "editor/Knob.h"
#include "pages/ModulePanel.h"
#include "pages/ResonanceDisplay.h"

namespace xelo
{
// The resonance tamer: its display over the body; six knobs, the switch that plays only what
// is removed, and the strongest current reduction in the strip.
class ResonancePanel : public ModulePanel
{
public:
    explicit ResonancePanel (XeloMasterProcessor& processor);
    ~ResonancePanel() override;

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    // What the readout under the listen switch shows for the held reductions.
    struct Readout
    {
        juce::String caption, value;
        juce::Colour colour;
    };
    Readout readout() const;

    ResonanceDisplay display;
    Knob amountKnob, sensKnob, focusKnob, speedKnob, fromKnob, toKnob;
    juce::TextButton listenButton { "Hear What Is Removed" };
    juce::Rectangle<int> readoutArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonancePanel)
};
} // namespace xelo
