#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace xelo
{
// An upper-case caption of a page's bottom strip, centred in area, in the colour darkened as far
// as the strip's grey needs to read it.
void drawSectionLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour);
} // namespace xelo
