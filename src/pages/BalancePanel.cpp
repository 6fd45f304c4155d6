/*
 * Hands a whole page to one display: each refresh updates it, and a new target or a cleared
 * measurement is written into its public fields and then repainted.
 */
#include "pages/BalancePanel.h"

#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace xelo
{
BalancePanel::BalancePanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::accent,
                   "Tonal balance: where your finished master sits against the target chosen at the top. Dots in the green "
                   "band are fine; red ones are worth a look.",
                   {}),
      display (p)
{
    showStrip = false;
    addAndMakeVisible (display);
}

void BalancePanel::refresh() { display.update(); }

void BalancePanel::layout (juce::Rectangle<int> body, juce::Rectangle<int> strip)
{
    // The display spans body and strip together; when one of them is empty it takes the other
    // alone.
    display.setBounds (body.isEmpty() ? strip : strip.isEmpty() ? body : body.getUnion (strip));
}

void BalancePanel::setTarget (int index)
{
    // The caption stops at the first double space; a name without one is kept whole.
    const auto name = processor.getTargetName (index).upToFirstOccurrenceOf ("  ", false, false);
    display.targetIndex = index;
    if (display.targetName != name)
    {
        display.targetName = name;
        display.repaint();
    }
}

void BalancePanel::clearLevels()
{
    std::fill (std::begin (display.levels), std::end (display.levels), 0.0);
    display.hasLevels = false;
    display.repaint();
}
} // namespace xelo
