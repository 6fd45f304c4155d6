#include "pages/ClipperPanel.h"

#include "editor/Theme.h"

namespace xelo
{
ClipperPanel::ClipperPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::clipper],
                   "Shaves the very tips off the loudest hits before the limiter, so the limiter has less to do and the kick stays solid.",
                   id::clipChan)
{
}

void ClipperPanel::refresh() {}

void ClipperPanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
