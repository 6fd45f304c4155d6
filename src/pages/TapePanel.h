#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// Tape saturation.
class TapePanel : public ModulePanel
{
public:
    explicit TapePanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapePanel)
};
} // namespace xelo
