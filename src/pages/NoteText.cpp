/*
 * Fits wrapped text into a rectangle by laying it out from the top, shrinking the font, dropping
 * lines that still overflow, and only then moving the block to its vertical position.
 */
#include "pages/NoteText.h"

#include <cmath>

namespace xelo
{
namespace
{
juce::GlyphArrangement layOut (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    // The y given here is the first baseline, hence the ascent. Vertical placement waits until the
    // final text height is known.
    glyphs.addJustifiedText (font, text, area.getX(), area.getY() + font.getAscent(), area.getWidth(),
                             justification.getOnlyHorizontalFlags());
    return glyphs;
}

bool fits (const juce::GlyphArrangement& glyphs, juce::Rectangle<float> area)
{
    return glyphs.getNumGlyphs() == 0 || glyphs.getBoundingBox (0, -1, true).getBottom() <= area.getBottom() + 0.5f;
}
} // namespace

void drawNote (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification)
{
    if (text.isEmpty() || area.isEmpty())
        return;

    auto font = g.getCurrentFont();
    const float smallest = 0.8f * font.getHeight();
    auto glyphs = layOut (font, text, area, justification);
    // An 11 pt font has a limit of 8.8, so it is tried down to 9.0 in half steps.
    while (! fits (glyphs, area) && font.getHeight() - 0.5f >= smallest)
    {
        font.setHeight (font.getHeight() - 0.5f);
        glyphs = layOut (font, text, area, justification);
    }
    // Runs backwards so that a removal does not shift the indices still to be visited.
    for (int i = glyphs.getNumGlyphs(); --i >= 0;)
        if (glyphs.getGlyph (i).getBottom() > area.getBottom() + 0.5f)
            glyphs.removeRangeOfGlyphs (i, 1);
    if (glyphs.getNumGlyphs() == 0)
        return;

    // The accepted half pixel of overflow could make this negative.
    const float spare = std::max (area.getBottom() - glyphs.getBoundingBox (0, -1, true).getBottom(), 0.0f);
    const float shift = justification.testFlags (juce::Justification::bottom)             ? spare
                        : justification.testFlags (juce::Justification::verticallyCentred) ? spare / 2.0f
                                                                                           : 0.0f;
    glyphs.moveRangeOfGlyphs (0, -1, 0.0f, std::round (shift));
    glyphs.draw (g);
}
} // namespace xelo
