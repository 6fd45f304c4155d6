#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// The three-band compressor.
class DynamicsPanel : public ModulePanel
{
public:
    explicit DynamicsPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsPanel)
};
} // namespace xelo
