#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// The three-band transient shaper.
class TransientsPanel : public ModulePanel
{
public:
    explicit TransientsPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransientsPanel)
};
} // namespace xelo
