#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The one logarithmic frequency axis of the displays: 20 Hz at the left edge of a plot,
// 20 kHz at its right edge.
namespace xelo::axis
{
inline constexpr float lowestHz = 20.0f;
inline constexpr float decadesShown = 3.0f; // 20 Hz to 20 kHz

// The plot inside a display's bounds: 8 px in at the sides, 6 px at top and bottom.
juce::Rectangle<float> plotArea (juce::Rectangle<int> bounds);

// x of a frequency on the plot; frequencies below 1 Hz sit where 1 Hz would.
float xForFrequency (float hz, juce::Rectangle<float> plot);

// The frequency under x; a plot without width maps every x to 20 Hz.
float frequencyForX (float x, juce::Rectangle<float> plot);

// The vertical lines from 30 Hz to 10 kHz; level lines are each display's own.
void drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<float> plot);

// The grid's labels along the plot's bottom, drawn after the data so that nothing covers them.
void drawFrequencyLabels (juce::Graphics& g, juce::Rectangle<float> plot);
} // namespace xelo::axis
