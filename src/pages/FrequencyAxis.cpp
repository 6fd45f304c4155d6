/*
 * Maps frequencies to x and back on a logarithmic scale and draws the grid and its labels through
 * the same mapping, so lines, captions and data placed with it agree. No state is kept: callers
 * pass the plot each time. Both drawing calls do nothing on a plot without height.
 */
#include "pages/FrequencyAxis.h"

#include "editor/Theme.h"
#include "pages/PlotLabel.h"

#include <algorithm>
#include <cmath>

namespace xelo::axis
{
namespace
{
// Must match the 1000 in frequencyForX(), or the two mappings stop being inverses.
const float logRange = std::log (1000.0f);
}

juce::Rectangle<float> plotArea (juce::Rectangle<int> bounds)
{
    return { 8.0f, 6.0f, (float) std::max (bounds.getWidth() - 16, 0), (float) std::max (bounds.getHeight() - 12, 0) };
}

float xForFrequency (float hz, juce::Rectangle<float> plot)
{
    // 200 Hz on a plot 900 px wide: log (10) / log (1000) is a third, so 300 px from the left. The
    // floor keeps the logarithm finite at zero.
    return plot.getX() + plot.getWidth() * std::log (std::max (hz, 1.0f) / lowestHz) / logRange;
}

float frequencyForX (float x, juce::Rectangle<float> plot)
{
    // Written as a negation so that a NaN width is caught too.
    if (! (plot.getWidth() > 0.0f))
        return lowestHz;
    return lowestHz * std::pow (1000.0f, (x - plot.getX()) / plot.getWidth());
}

void drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<float> plot)
{
    if (! (plot.getHeight() > 0.0f))
        return;

    static constexpr float lines[] { 30,   40,   50,   60,   70,   80,   90,   100,  200,  300,  400,  500,  600,
                                     700,  800,  900,  1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000 };
    const auto strong = theme::outline.withAlpha ((juce::uint8) 0xe6);
    const auto faint = theme::outline.withAlpha ((juce::uint8) 0x66);
    for (const float hz : lines)
    {
        const bool decade = hz == 100.0f || hz == 1000.0f || hz == 10000.0f;
        g.setColour (decade ? strong : faint);
        // Rounded so that the line fills one pixel column.
        const auto x = (float) std::lround (xForFrequency (hz, plot));
        g.fillRect (x, plot.getY(), 1.0f, plot.getHeight());
    }
}

void drawFrequencyLabels (juce::Graphics& g, juce::Rectangle<float> plot)
{
    if (! (plot.getHeight() > 0.0f))
        return;

    static constexpr int labels[] { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
    g.setFont (theme::font (10.5f, false));
    for (const int hz : labels)
    {
        const auto text = hz < 1000 ? juce::String (hz) : juce::String (hz / 1000) + "k";
        const juce::Rectangle<float> box (xForFrequency ((float) hz, plot) - 20.0f, plot.getBottom() - 14.0f, 40.0f, 12.0f);
        drawPlotLabel (g, text, box, juce::Justification::centred, theme::textDim);
    }
}
} // namespace xelo::axis
