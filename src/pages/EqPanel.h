#pragma once

#include "editor/ChoiceBox.h"
#include "editor/Knob.h"
#include "editor/Toggle.h"
#include "pages/EqDisplay.h"
#include "pages/ModulePanel.h"

#include <array>

namespace xelo
{
// The eight-band equaliser; each band has its own channel, so the page has no channel choice.
// One set of controls in the strip always shows the selected band.
class EqPanel : public ModulePanel
{
public:
    explicit EqPanel (XeloMasterProcessor& processor);

    // Binds the strip's controls to the band's parameters, each replacing its attachment.
    void bindBand (int band);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    // What the dynamic section says about the selected band, and in which colour.
    juce::String statusText() const;
    juce::Colour statusColour() const;

    EqDisplay display;
    std::array<juce::TextButton, EqDisplay::bandCount> bandButtons;
    Toggle onToggle;
    Toggle dynToggle;
    ChoiceBox typeBox;
    ChoiceBox chanBox;
    Knob freqKnob;
    Knob gainKnob;
    Knob qKnob;
    Knob threshKnob;
    Knob rangeKnob;
    juce::Rectangle<int> dynamicArea;
    std::array<float, EqDisplay::bandCount> movement {};
    int selectedBand = 1;

    // The status line, right of the "Dynamic" switch.
    juce::Rectangle<int> statusBounds() const;

private:
    bool selectedIsDynamic() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};
} // namespace xelo
