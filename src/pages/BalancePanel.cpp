#include "pages/BalancePanel.h"

#include "editor/Theme.h"

#include <algorithm>

namespace xelo
{
BalancePanel::BalancePanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::accent,
                   "Tonal balance: where your finished master sits against the target chosen at the top. Dots in the green "
                   "band are fine; red ones are worth a look.",
                   {})
{
    showStrip = false;
}

void BalancePanel::refresh() {}

void BalancePanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}

void BalancePanel::setTarget (int index, const juce::String& name)
{
    targetIndex = index;
    targetName = name;
}

void BalancePanel::clearLevels()
{
    std::fill (std::begin (levels), std::end (levels), 0.0);
    hasLevels = false;
}
} // namespace xelo
