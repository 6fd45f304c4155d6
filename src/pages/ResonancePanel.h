#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// The resonance tamer.
class ResonancePanel : public ModulePanel
{
public:
    explicit ResonancePanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonancePanel)
};
} // namespace xelo
