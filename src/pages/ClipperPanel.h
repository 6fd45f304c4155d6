#pragma once

#include "editor/Knob.h"
#include "pages/ClipDisplay.h"
#include "pages/ModulePanel.h"

namespace xelo
{
// The soft clipper just before the limiter: its curve, how much it clipped while the page was
// shown, and how much it clips now.
class ClipperPanel : public ModulePanel
{
public:
    explicit ClipperPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    ClipDisplay clipDisplay;
    Knob driveKnob;
    Knob clipAtKnob;
    Knob softnessKnob;
    juce::Rectangle<int> readoutArea; // the right-hand column of the strip, set by layout

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipperPanel)
};
} // namespace xelo
