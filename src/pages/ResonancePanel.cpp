#include "pages/ResonancePanel.h"

#include "editor/Theme.h"

namespace xelo
{
ResonancePanel::ResonancePanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::resonance],
                   "Finds narrow peaks that stick out (harsh rings, whistles, a boomy note) and turns down just those, only while they stick out.",
                   id::resChan)
{
}

void ResonancePanel::refresh() {}

void ResonancePanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
