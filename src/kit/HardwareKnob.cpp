/*
 * Paints a rotary knob from plain numbers, back to front: the scale track and value arc, the
 * shadow, the cap's side wall, its top face and last the pointer dot. hardwareKnobStyleFor() reads
 * range and enabled state from a slider into a style, and drawHardwareKnob() uses only that style,
 * the position and the angles, so it keeps nothing between calls. Nearly all sizes are fractions
 * of the radius, with lower limits in pixels that keep small knobs readable.
 */
#include "kit/HardwareKnob.h"

#include <algorithm>
#include <cmath>

namespace qv::ui
{
HardwareKnobStyle hardwareKnobStyleFor (juce::Slider& slider, juce::Colour accent)
{
    HardwareKnobStyle style;
    style.accent = accent;
    style.capLight = juce::Colour (0xFFF4F4F2);
    style.ringDark = juce::Colour (0xFF3A3E44);
    style.capScale = 0.74f;
    style.enabled = slider.isEnabled();

    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
    {
        style.bipolar = true;
        // Where zero falls on the slider's travel, skew included. An even range from -12 to 24
        // gives 12 / 36, about 0.33.
        style.centre = (float) slider.valueToProportionOfLength (0.0);
    }
    else
    {
        // A range that does not cross zero, such as 0 to 1, can still ask for a bipolar arc
        // through this property; centre is then left as the style has it.
        style.bipolar = (bool) slider.getProperties().getWithDefault ("bipolar", false);
    }

    return style;
}

namespace
{
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angles start at twelve o'clock and run clockwise while y grows downwards, hence sine for x
    // and minus cosine for y: 0 is straight up, a quarter turn is to the right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}
} // namespace

void drawHardwareKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float position,
                       float startAngle, float endAngle, const HardwareKnobStyle& style)
{
    // A square of 100 at a capScale of 0.74 gives a diameter of 74, a radius of 37 and, further
    // down, a cap radius of about 27.4.
    const float diameter = std::min (bounds.getWidth(), bounds.getHeight()) * style.capScale;
    if (diameter < 8.0f)
        return;

    const auto centre = bounds.getCentre();
    const float cx = centre.x, cy = centre.y;
    const float radius = diameter / 2.0f;
    const float scaleRadius = radius - 1.0f;
    const float fade = style.enabled ? 1.0f : 0.45f;
    const float span = endAngle - startAngle;
    const juce::PathStrokeType arcStroke (std::max (0.07f * radius, 1.6f), juce::PathStrokeType::curved,
                                          juce::PathStrokeType::rounded);

    // The value arc grows from here: from the start of the scale, or from the centre mark when
    // bipolar.
    const float anchor = style.bipolar ? startAngle + style.centre * span : startAngle;
    const float valueAngle = startAngle + juce::jlimit (0.0f, 1.0f, position) * span;

    juce::Path track;
    track.addCentredArc (cx, cy, scaleRadius, scaleRadius, 0.0f, startAngle, endAngle, true);
    // The six-digit colour has an alpha of zero, so withAlpha must set it outright; multiplying
    // would leave it invisible. The accent below brings its own alpha and is multiplied.
    g.setColour (juce::Colour (0x9AA0A7).withAlpha (0.35f * fade));
    g.strokePath (track, arcStroke);

    if (std::abs (valueAngle - anchor) > 0.001f)
    {
        juce::Path value;
        // Ordered by size, so that a bipolar value below the centre is drawn just like one above
        // it.
        value.addCentredArc (cx, cy, scaleRadius, scaleRadius, 0.0f, std::min (anchor, valueAngle),
                             std::max (anchor, valueAngle), true);
        g.setColour (style.accent.withMultipliedAlpha (fade));
        g.strokePath (value, arcStroke);
    }

    if (style.bipolar)
    {
        g.setColour (juce::Colour (0x6B7178).withAlpha (fade));
        g.fillEllipse (circle (onCircle (centre, scaleRadius, anchor), 1.4f * arcStroke.getStrokeThickness()));
    }

    // The cap is a short cylinder seen slightly from above: a top face T over its base B.
    const float capRadius = 0.74f * radius;
    // The face is centred 0.11 cap radii above cy and the base as far below, so the cylinder as a
    // whole stays centred in the bounds.
    const juce::Rectangle<float> top (cx - capRadius, cy - 1.11f * capRadius, 2.0f * capRadius, 2.0f * capRadius);
    const auto base = top.translated (0.0f, 0.22f * capRadius);
    const auto topCentre = top.getCentre();

    // From the widest and farthest ellipse to the nearest. They overlap, which makes the shadow
    // darkest next to the cap.
    for (int i = 3; i >= 1; --i)
    {
        const float step = capRadius * (float) i;
        g.setColour (juce::Colours::black.withAlpha (0.07f * fade));
        g.fillEllipse (base.translated (0.05f * step, 0.07f * step).expanded (0.03f * step));
    }

    juce::Path wall;
    wall.addEllipse (base);
    // Fills the sides between the middle of the face and the middle of the base; the face painted
    // later covers the upper part.
    wall.addRectangle (top.getX(), cy - 0.11f * capRadius, top.getWidth(), 0.22f * capRadius);
    juce::ColourGradient wallShade (juce::Colour (0xFFC9CDD2), top.getX(), cy, juce::Colour (0xFF7D838A), top.getRight(), cy, false);
    wallShade.addColour (0.35, juce::Colour (0xFFB3B8BE));
    g.setGradientFill (wallShade);
    g.fillPath (wall);

    g.setColour (juce::Colours::black.withAlpha (0.25f * fade));
    g.drawEllipse (base.reduced (0.3f), 0.8f);

    juce::ColourGradient face (juce::Colour (0xFFF3F4F6), top.getX() + 0.3f * capRadius, top.getY() + 0.2f * capRadius,
                               juce::Colour (0xFFBFC4C9), top.getRight(), top.getBottom(), true);
    face.addColour (0.6, juce::Colour (0xFFDADDE1));
    g.setGradientFill (face);
    g.fillEllipse (top);

    g.setColour (juce::Colour (0x09000000));
    // The lower limit keeps the rings of a small cap from running together.
    const float ringStep = std::max (0.09f * capRadius, 1.5f);
    for (float r = 0.25f * capRadius; r < 0.95f * capRadius; r += ringStep)
        g.drawEllipse (circle (topCentre, 2.0f * r), 0.6f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.95f * fade), top.getTopLeft(),
                                             juce::Colour (0x8D939A).withAlpha (fade), top.getBottomRight(), false));
    g.drawEllipse (top.reduced (0.5f), std::max (0.045f * capRadius, 0.9f));

    // The gradients of wall and face ignore fade, so a disabled knob gets a half-transparent veil
    // over its face. It goes on before the pointer, which has its own paler colour.
    if (! style.enabled)
    {
        g.setColour (juce::Colour (0x80D6D9DD));
        g.fillEllipse (top);
    }

    const float dot = std::max (0.2f * capRadius, 2.6f);
    // Measured from the centre of the face, not of the bounds, because the face sits higher.
    const auto pointer = onCircle (topCentre, 0.66f * capRadius, valueAngle);
    g.setColour (juce::Colour (0xB2FFFFFF));
    // A light copy 0.6 px lower, drawn first so that only its lower edge shows and the dot looks
    // sunk in.
    g.fillEllipse (circle (pointer.translated (0.0f, 0.6f), dot));
    g.setColour (juce::Colour (style.enabled ? 0xFF2A2D31 : 0x802A2D31));
    g.fillEllipse (circle (pointer, dot));
}
} // namespace qv::ui
