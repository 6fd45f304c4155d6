#include "pages/TapePanel.h"

#include "editor/Theme.h"

namespace xelo
{
TapePanel::TapePanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::tape],
                   "Tape colour: gentle saturation that rounds the loudest parts, a low bump, and a softer top. Slower tape = darker and fatter.",
                   id::tapeChan)
{
}

void TapePanel::refresh() {}

void TapePanel::layout (juce::Rectangle<int>, juce::Rectangle<int>) {}
} // namespace xelo
