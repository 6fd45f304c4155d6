#pragma once

#include "editor/Knob.h"
#include "pages/MatchDisplay.h"
#include "pages/ModulePanel.h"

namespace xelo
{
// The Match EQ: learns a reference and the track, and EQs the difference. The page only starts
// and stops the assistant's learning runs and clears what was learned.
class MatchPanel : public ModulePanel
{
public:
    explicit MatchPanel (XeloMasterProcessor& processor);
    ~MatchPanel() override;

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    MatchDisplay display;
    juce::TextButton learnReferenceButton { "Learn Reference" };
    juce::TextButton learnTrackButton { "Learn My Track" };
    juce::TextButton clearButton { "Clear" };
    Knob amountKnob, smoothingKnob;
    juce::Rectangle<int> helpArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatchPanel)
};
} // namespace xelo
