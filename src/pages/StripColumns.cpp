/*
 * Draws the captions and dividers of a three-band strip from the column positions its layout
 * holds, so they follow the controls placed by the same object.
 */
#include "pages/StripColumns.h"

#include "editor/Theme.h"
#include "pages/CrossoverDisplay.h"
#include "pages/SectionLabel.h"

namespace xelo
{
void StripColumns::drawCaptions (juce::Graphics& g, juce::Colour bandColour, const juce::String& globalCaption) const
{
    const int caption = captionHeight();
    if (globalCaption.isNotEmpty())
        drawSectionLabel (g, { globalX(), top(), global, caption }, globalCaption, theme::textDim);
    for (int band = 0; band < 3; ++band)
        drawSectionLabel (g, { columnX (band), top(), column, caption }, bandNames[band] + " band", bandColour);
}

void StripColumns::drawDividers (juce::Graphics& g) const
{
    const int caption = captionHeight();
    if (height <= caption)
        return;
    g.setColour (theme::outline);
    // Four pixels back from a column's left edge is the middle of the 8 px gap before it.
    for (const int band : { 1, 2 })
        g.fillRect (columnX (band) - 4, top() + caption, 1, height - caption);
}
} // namespace xelo
