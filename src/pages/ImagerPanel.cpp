#include "pages/ImagerPanel.h"

#include "editor/Theme.h"

namespace xelo
{
ImagerPanel::ImagerPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::imager],
                   "Stereo width per band, and mono below a frequency of your choice. It is mid/side work by nature: Width turns the side up or down.",
                   {})
{
}

void ImagerPanel::refresh() {}

void ImagerPanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
