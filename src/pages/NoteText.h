#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace xelo
{
// A note of a few sentences, wrapped at word breaks to the area's width and placed in it as the
// justification says. In the current font, or as little smaller as it takes to fit (down to
// four fifths of it); never squeezed narrower. Lines that still do not fit are left out.
void drawNote (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification);
} // namespace xelo
