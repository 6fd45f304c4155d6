#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// The one-band vintage compressor.
class VintagePanel : public ModulePanel
{
public:
    explicit VintagePanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VintagePanel)
};
} // namespace xelo
