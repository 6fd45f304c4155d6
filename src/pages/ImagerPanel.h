#pragma once

#include "editor/Knob.h"
#include "editor/Toggle.h"
#include "pages/CrossoverDisplay.h"
#include "pages/ModulePanel.h"
#include "pages/Vectorscope.h"

#include <array>
#include <atomic>
#include <memory>

namespace xelo
{
// Stereo width per band, mid/side by nature, so it has no channel choice: the vectorscope of
// the output beside the band edges, each band's width as a bar, and mono below a frequency.
class ImagerPanel : public ModulePanel
{
public:
    explicit ImagerPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;
    void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip) override;

    // A band's width bar inside the crossover display: half full at 0 %, empty at -100 %.
    void paintBandWidth (juce::Graphics& g, juce::Rectangle<float> area, int band) const;

    // The band's name and its width in percent, "+" when wider.
    static juce::String widthText (int band, float widthPercent);

    CrossoverDisplay crossover;
    Vectorscope scope;
    std::array<std::unique_ptr<Knob>, 3> widthKnobs;
    Toggle monoToggle;
    Knob belowKnob;

private:
    std::atomic<float>* widths[3] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImagerPanel)
};
} // namespace xelo
