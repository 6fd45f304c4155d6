#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace xelo
{
// Two plots side by side under one title row, as the compressor and tape displays draw them:
// a level curve at most 40 % of the width (and not much wider than tall) on the left, the rest
// on the right. Every size stops at zero, so a display of any size lays out.
struct PlotPair
{
    float leftWidth = 0.0f;
    float rightX = 0.0f;
    float rightWidth = 0.0f;
    float titleHeight = 0.0f;
    float boxTop = 0.0f;
    float boxHeight = 0.0f;

    static PlotPair within (float width, float height);

    float boxBottom() const { return boxTop + boxHeight; }

    // The left box starts at x 12; the right one 2 px into its part, as wide less 4.
    float curveWidth() const { return std::max (0.0f, leftWidth - 4.0f); }
    float rightBoxX() const { return rightX + 2.0f; }
    float rightBoxWidth() const { return std::max (0.0f, rightWidth - 4.0f); }

    // The left title, the curve's box and its unity diagonal, from the bottom left to the top right.
    void drawCurveBox (juce::Graphics& g, const juce::String& title) const;

    // Where a level lies across the curve's box when both its axes run from lowestDb to highestDb;
    // not limited to the box.
    float curveX (float db, float lowestDb, float highestDb) const;

    // The output level of every input level from lowestDb to highestDb in steps of 0.5 dB, the
    // output held inside the box.
    juce::Path curvePath (float lowestDb, float highestDb, const std::function<float (float)>& outputFor) const;

    // A title in the right part's title row.
    void drawRightTitle (juce::Graphics& g, const juce::String& title) const;
};
} // namespace xelo
