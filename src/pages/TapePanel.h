#pragma once

#include "editor/ChoiceBox.h"
#include "editor/Knob.h"
#include "pages/ModulePanel.h"
#include "pages/TapeDisplay.h"

namespace xelo
{
// Tape saturation: its curve with the loudest recent moment, and the tone of the chosen speed.
class TapePanel : public ModulePanel
{
public:
    explicit TapePanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    TapeDisplay display;
    Knob driveKnob;
    Knob bumpKnob;
    Knob highKnob;
    Knob mixKnob;
    ChoiceBox speedBox;
    juce::Rectangle<int> textArea; // the help text, set by layout

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapePanel)
};
} // namespace xelo
