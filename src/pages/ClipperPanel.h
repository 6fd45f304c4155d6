#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// The soft clipper just before the limiter.
class ClipperPanel : public ModulePanel
{
public:
    explicit ClipperPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipperPanel)
};
} // namespace xelo
