#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace xelo
{
// The bottom strip of a three-band page: inside a 10 px margin at the sides and 8 px at top
// and bottom, three band columns 8 px apart and, unless globalWidth is 0, a column of global
// controls at the right, 8 px from them.
// Widths may come out negative on a very narrow strip; the controls then get no size.
struct StripColumns
{
    StripColumns (juce::Rectangle<int> strip, int globalWidth)
        : x (strip.getX()), y (strip.getY()), width (std::max (strip.getWidth() - 20, 0)),
          height (std::max (strip.getHeight() - 16, 0)), global (std::min (width, globalWidth)), rest (width - global),
          column ((rest - (global > 0 ? std::min (rest, 8) : 0) - 16) / 3)
    {
    }

    int top() const { return y + 8; }
    int columnX (int band) const { return x + 10 + band * (column + 8); }
    int globalX() const { return x + 10 + width - global; }

    // The captions along the top: the global column's, dim, unless globalCaption is empty,
    // then "Low band" to "High band" in bandColour.
    void drawCaptions (juce::Graphics& g, juce::Colour bandColour, const juce::String& globalCaption) const;

    // The lines between the band columns, under their captions.
    void drawDividers (juce::Graphics& g) const;

    int captionHeight() const { return std::min (height, 16); }

    int x, y;
    int width, height; // inside the margins
    int global;        // the global column's width
    int rest;          // what the band columns share
    int column;        // one band column's width
};
} // namespace xelo
