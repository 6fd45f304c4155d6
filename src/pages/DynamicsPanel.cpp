#include "pages/DynamicsPanel.h"

#include "editor/Theme.h"

namespace xelo
{
DynamicsPanel::DynamicsPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::dynamics],
                   "Three-band compressor: glue for the low end, the body and the top separately. Drag the two lines to move the band edges.",
                   id::dynChan)
{
}

void DynamicsPanel::refresh() {}

void DynamicsPanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
