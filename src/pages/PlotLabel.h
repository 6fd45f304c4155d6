#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace xelo
{
// A label over a display's data, in the current font: the text on a plate of the pocket's grey
// the size of the text, so that the curves, fills and lines drawn before it stay behind it.
void drawPlotLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                    juce::Colour colour);
} // namespace xelo
