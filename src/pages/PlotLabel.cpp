/*
 * Measures where a line of text will land, covers that spot with a plate, then draws the text on
 * top.
 */
#include "pages/PlotLabel.h"

#include "kit/HardwareKit.h"

#include <algorithm>

namespace xelo
{
void drawPlotLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                    juce::Colour colour)
{
    if (text.isEmpty() || area.isEmpty())
        return;

    // Where the text lands in the area, as drawText places one line.
    const auto font = g.getCurrentFont();
    const juce::Rectangle<float> size (std::min (font.getStringWidthFloat (text), area.getWidth()),
                                       std::min (font.getHeight(), area.getHeight()));
    // Uses the justification that drawText gets below, so plate and text coincide; the plate may
    // reach 2 px past the area at each side.
    const auto plate = justification.appliedToRectangle (size, area).expanded (2.0f, 0.0f).getIntersection (area.expanded (2.0f, 0.0f));
    g.setColour (qv::hw::col::pocket);
    g.fillRoundedRectangle (plate, 2.0f);

    g.setColour (colour);
    g.drawText (text, area, justification, true);
}
} // namespace xelo
