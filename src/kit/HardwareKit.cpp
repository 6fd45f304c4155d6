#include "kit/HardwareKit.h"

#include <algorithm>

namespace qv
{
juce::Font ui::font (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

void hw::drawPocket (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path outline;
    outline.addRoundedRectangle (area.reduced (0.5f), 5.0f);

    g.setColour (col::pocket);
    g.fillPath (outline);

    // The light lip: the rim seen again just below and to the right of itself.
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (juce::Colour (0xE6FFFFFF));
    g.strokePath (outline, stroke, juce::AffineTransform::translation (0.6f, 0.8f));

    g.setColour (juce::Colour (0xFFADB2B8));
    g.strokePath (outline, stroke);
}

void hw::drawKeycap (juce::Graphics& g, juce::Rectangle<float> area, bool pressed)
{
    if (area.isEmpty())
        return;

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float corner = std::min (h / 2.0f, 5.0f);
    const float press = pressed ? 0.8f : 0.0f;

    // The shadow rises as the cap goes down, so less of it shows under a pressed cap.
    g.setColour (juce::Colour (0x2E000000));
    g.fillRoundedRectangle (x, y + 1.4f - 0.6f * press, w, h, corner);

    juce::Path body;
    body.addRoundedRectangle (x, y + press, w, h, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF26282C), x, y + press,
                                             juce::Colour (0xFF17181B), x, y + press + h, false));
    g.fillPath (body);

    if (x + w - corner > x + corner)
    {
        const auto top = (float) (int) (y + press);
        g.setColour (juce::Colour (0x1AFFFFFF));
        g.fillRect (juce::Rectangle<float> (x + corner, top + 1.0f, w - 2.0f * corner, 1.0f));
    }

    g.setColour (juce::Colour (0x99000000));
    g.strokePath (body, juce::PathStrokeType (1.0f));

    if (h >= 26.0f && w >= 30.0f)
    {
        const float legendWidth = std::min (0.34f * w, 34.0f);
        g.setColour (juce::Colour (0xFF55595F));
        g.fillRoundedRectangle (x + w / 2.0f - legendWidth / 2.0f, y + press + 3.5f, legendWidth, 2.0f, 1.0f);
    }
}

namespace
{
juce::Image buildGrainTile()
{
    constexpr int size = 256;
    juce::Image tile (juce::Image::ARGB, size, size, true);
    juce::Random random (24301);

    const juce::Image::BitmapData pixels (tile, juce::Image::BitmapData::writeOnly);
    float line[size];

    for (int y = 0; y < size; ++y)
    {
        const float rowOffset = (random.nextFloat() - 0.5f) * 0.9f;

        // Each row is its own low-passed noise; the first 256 steps only let the filter settle.
        // Products and sums are separate statements so that no compiler fuses them into one
        // multiply-add: the texture is the same on every platform.
        float s = 0.0f;
        for (int step = 0; step < 2 * size; ++step)
        {
            const float kept = 0.93f * s;
            const float input = (random.nextFloat() - 0.5f) * 0.07f;
            s = kept + input;
            if (step >= size)
                line[step - size] = s;
        }

        for (int x = 0; x < size; ++x)
        {
            const float scaled = 6.0f * line[x];
            const float v = juce::jlimit (-1.0f, 1.0f, scaled + rowOffset);
            pixels.setPixelColour (x, y, v > 0.0f ? juce::Colours::white.withAlpha (0.055f * v)
                                                  : juce::Colours::black.withAlpha (-0.07f * v));
        }
    }

    return tile;
}
} // namespace

const juce::Image& hw::grainTile()
{
    static const juce::Image tile = buildGrainTile();
    return tile;
}

void hw::fillGrain (juce::Graphics& g, juce::Rectangle<float> area, float opacity)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.toNearestInt());
    g.setTiledImageFill (grainTile(), 0, 0, opacity);
    g.fillRect (area);
}
} // namespace qv
