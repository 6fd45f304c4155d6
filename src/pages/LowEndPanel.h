#pragma once

#include "editor/Knob.h"
#include "pages/LowEndDisplay.h"
#include "pages/ModulePanel.h"

namespace xelo
{
// Kick and bass below the low-end crossover: the shaper's five knobs over a view of the output
// below 500 Hz that reads the kick's key and the mono safety of the lows.
class LowEndPanel : public ModulePanel
{
public:
    explicit LowEndPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    LowEndDisplay display;
    Knob crossoverKnob;
    Knob punchKnob;
    Knob sustainKnob;
    Knob subKnob;
    Knob harmonicsKnob;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowEndPanel)
};
} // namespace xelo
