#include "pages/EqPanel.h"

#include "editor/Theme.h"

namespace xelo
{
EqPanel::EqPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::equalizer],
                   "Eight bands, each for stereo, mid or side. Any bell or shelf can be dynamic: it only moves when that frequency gets loud.",
                   {})
{
}

void EqPanel::refresh() {}

void EqPanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
