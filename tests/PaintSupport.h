#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>

// A software image to paint into, with pixel reads for the tests of drawing code. Tests read
// pixels only inside geometric fills, never in text.
struct Canvas
{
    Canvas (int width, int height, juce::Colour background = juce::Colours::transparentBlack)
        : image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType()), g (image)
    {
        g.fillAll (background);
    }

    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    bool isBlank() const
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }

    juce::Image image;
    juce::Graphics g;
};

// Every channel, alpha included, within tolerance.
inline ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const int diffs[] { actual.getAlpha() - expected.getAlpha(), actual.getRed() - expected.getRed(),
                        actual.getGreen() - expected.getGreen(), actual.getBlue() - expected.getBlue() };
    for (int d : diffs)
        if (std::abs (d) > tolerance)
            return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                                 << expected.toDisplayString (true) << " (tolerance " << tolerance << ")";
    return ::testing::AssertionSuccess();
}

// A display without width or height, or without both, paints nothing at all: every division
// by its size is guarded.
inline void expectNothingDrawnWithoutArea (juce::Component& display)
{
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (0, 300), juce::Point<int> (500, 0) })
    {
        display.setSize (size.x, size.y);
        Canvas canvas (40, 40);
        display.paint (canvas.g);
        EXPECT_TRUE (canvas.isBlank()) << size.toString();
    }
}
