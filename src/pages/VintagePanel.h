#pragma once

#include "editor/ChoiceBox.h"
#include "editor/Knob.h"
#include "pages/CompDisplay.h"
#include "pages/ModulePanel.h"

namespace xelo
{
// The one-band vintage compressor: its curve, its recent gain reduction and how far it turns
// the signal down now.
class VintagePanel : public ModulePanel
{
public:
    explicit VintagePanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    CompDisplay display;
    ChoiceBox modelBox;
    Knob thresholdKnob;
    Knob ratioKnob;
    Knob attackKnob;
    Knob releaseKnob;
    Knob makeupKnob;
    Knob mixKnob;
    Knob ignoreBelowKnob;
    juce::Rectangle<int> meterArea; // the readout, set by layout

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VintagePanel)
};
} // namespace xelo
