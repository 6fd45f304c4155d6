#include "pages/MatchPanel.h"

#include "editor/Theme.h"

namespace xelo
{
MatchPanel::MatchPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::matchEq],
                   "Gives your track the tone of a reference: it learns both, and EQs the difference. Amount sets how far it goes.",
                   id::matchChan)
{
}

void MatchPanel::refresh() {}

void MatchPanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
