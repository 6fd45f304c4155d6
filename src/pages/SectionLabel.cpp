/*
 * Draws one line of bold capitals, passing the colour through theme::onLight first and ending text
 * too wide for area with an ellipsis.
 */
#include "pages/SectionLabel.h"

#include "editor/Theme.h"

namespace xelo
{
void drawSectionLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour)
{
    g.setColour (theme::onLight (colour));
    g.setFont (theme::font (12.0f, true));
    g.drawText (text.toUpperCase(), area, juce::Justification::centred, true);
}
} // namespace xelo
