#pragma once

#include "pages/ModulePanel.h"

namespace xelo
{
// Harmonics per band.
class ExciterPanel : public ModulePanel
{
public:
    explicit ExciterPanel (XeloMasterProcessor& processor);

    void refresh() override;
    void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExciterPanel)
};
} // namespace xelo
