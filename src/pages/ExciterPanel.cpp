#include "pages/ExciterPanel.h"

#include "editor/Theme.h"

namespace xelo
{
ExciterPanel::ExciterPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::exciter],
                   "Adds harmonics per band: warmth to the lows, presence to the mids, air to the highs. The little curves show how each band is bent.",
                   id::excChan)
{
}

void ExciterPanel::refresh() {}

void ExciterPanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
