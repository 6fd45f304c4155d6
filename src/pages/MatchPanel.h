#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// The Match EQ: learns a reference and the track, and EQs the difference.
class MatchPanel : public ModulePanel
{
public:
    explicit MatchPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatchPanel)
};
} // namespace xelo
