#include "editor/Theme.h"

#include "kit/HardwareKit.h"

#include <algorithm>
#include <cmath>

namespace xelo
{
namespace
{
double luminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

// WCAG contrast ratio of two opaque colours, 1 to 21.
double contrast (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The darkest light surface text meets: the body where its grain runs darkest.
const juce::Colour lightest = qv::hw::col::body.darker (0.05f);
} // namespace

juce::Font theme::font (float height, bool bold)
{
    return qv::ui::font (height, bold);
}

juce::Colour theme::onLight (juce::Colour colour, double ratio)
{
    auto c = colour.withAlpha ((juce::uint8) 0xFF);
    // Black reaches about 13:1 there, so a few dozen steps always end it.
    for (int step = 0; step < 100 && contrast (c, lightest) < ratio; ++step)
        c = c.darker (0.03f);
    return c;
}

juce::Colour theme::textOn (juce::Colour surface)
{
    const auto opaque = surface.withAlpha ((juce::uint8) 0xFF);
    return contrast (textInk, opaque) >= contrast (juce::Colours::white, opaque) ? textInk : juce::Colours::white;
}
} // namespace xelo
