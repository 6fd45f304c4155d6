#pragma once

#include "pages/ModulePanel.h"
#include "pages/TonalBalanceDisplay.h"

namespace xelo
{
// The tonal balance of the master against the target chosen in the editor's target box. It
// belongs to no module and has no bottom strip: its display fills the page below the header.
class BalancePanel : public ModulePanel
{
public:
    explicit BalancePanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

    // The target whose curve is drawn: a profile row, or one past the last for the captured
    // reference. The caption names it without its loudness.
    void setTarget (int index);

    // Another target: the measurement starts over.
    void clearLevels();

    TonalBalanceDisplay display;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BalancePanel)
};
} // namespace xelo
