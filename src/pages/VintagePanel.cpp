#include "pages/VintagePanel.h"

#include "editor/Theme.h"

namespace xelo
{
VintagePanel::VintagePanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::vintageComp],
                   "One-band glue compressor in three flavours. Glue: firm and punchy. Opto: slow and smooth. Vari-Mu: soft, with tube colour.",
                   id::vcChan)
{
}

void VintagePanel::refresh() {}

void VintagePanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
