#pragma once

#include "editor/ChoiceBox.h"
#include "editor/Knob.h"
#include "editor/Toggle.h"
#include "pages/GainReductionHistory.h"
#include "pages/ModulePanel.h"

namespace xelo
{
// The output limiter. Its refresh does nothing: the editor's timer calls record on every tick,
// shown or not, so the history never has gaps.
class MaximizerPanel : public ModulePanel
{
public:
    explicit MaximizerPanel (XeloMasterProcessor& processor);

    void refresh() override;

    // One editor tick: the limiter's reduction since the last one, the larger of the output's
    // two peak holds as the editor took them this tick (linear), and the ceiling go to the
    // history and the strip's meter.
    void record (float outputPeak);

    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    GainReductionHistory grHistory;
    Knob thresholdKnob;
    Knob ceilingKnob;
    Knob releaseKnob;
    Knob linkKnob;
    ChoiceBox characterBox;
    ChoiceBox qualityBox;
    Toggle truePeakToggle;
    float heldReduction = 0.0f; // dB, shown by the strip's meter
    juce::Rectangle<int> readoutArea; // the strip's meter and number, set by layout

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaximizerPanel)
};
} // namespace xelo
