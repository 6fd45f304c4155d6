#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// The tonal balance of the master against the target chosen in the editor's target box. It
// belongs to no module and has no bottom strip.
class BalancePanel : public ModulePanel
{
public:
    explicit BalancePanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

    // The target whose curve is drawn: a profile row, or one past the last for the captured
    // reference; name without its loudness.
    void setTarget (int index, const juce::String& name);

    // Another target: the measurement starts over.
    void clearLevels();

    int targetIndex = 0;
    juce::String targetName;
    double levels[10] {}; // smoothed octave energies, 31.5 Hz to 16 kHz
    bool hasLevels = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BalancePanel)
};
} // namespace xelo
