#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// Stereo width per band; mid/side by nature, so it has no channel choice.
class ImagerPanel : public ModulePanel
{
public:
    explicit ImagerPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImagerPanel)
};
} // namespace xelo
