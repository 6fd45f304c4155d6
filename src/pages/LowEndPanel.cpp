#include "pages/LowEndPanel.h"

#include "editor/Theme.h"

namespace xelo
{
LowEndPanel::LowEndPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::lowEnd],
                   "Kick and bass, below the crossover: how hard the kick hits, how long it rings, how much sub, and harmonics for small speakers.",
                   id::leChan)
{
}

void LowEndPanel::refresh() {}

void LowEndPanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
