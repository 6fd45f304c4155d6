#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// The eight-band equaliser; each band has its own channel, so the page has no channel choice.
class EqPanel : public ModulePanel
{
public:
    explicit EqPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};
} // namespace xelo
