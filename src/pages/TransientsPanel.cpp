#include "pages/TransientsPanel.h"

#include "editor/Theme.h"

namespace xelo
{
TransientsPanel::TransientsPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::transients],
                   "Per band: Attack makes the start of each hit harder or softer, Sustain makes what rings after it longer or shorter.",
                   id::trChan)
{
}

void TransientsPanel::refresh() {}

void TransientsPanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
