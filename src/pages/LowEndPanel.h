#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// Kick and bass below the low-end crossover.
class LowEndPanel : public ModulePanel
{
public:
    explicit LowEndPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowEndPanel)
};
} // namespace xelo
