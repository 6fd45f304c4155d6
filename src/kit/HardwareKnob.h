#pragma once

#include "kit/HardwareKit.h"

namespace qv::ui
{
struct HardwareKnobStyle
{
    juce::Colour accent;   // the value arc
    juce::Colour capLight; // cap and ring colours travel with the style; drawHardwareKnob
    juce::Colour ringDark; // paints its own fixed metal shades
    float capScale = 0.74f; // diameter of the scale as a fraction of the shorter side
    bool bipolar = false;   // the value arc starts at centre instead of the start of the scale
    float centre = 0.5f;    // proportion 0..1 of the scale
    bool enabled = true;    // false: faded, with a veil over the cap
};

// A slider whose range spans zero is bipolar around the position of 0; any other slider
// is bipolar around its middle only when its component property "bipolar" is true.
HardwareKnobStyle hardwareKnobStyleFor (juce::Slider& slider, juce::Colour accent);

// A turned-metal knob centred in bounds, its arc scale running from startAngle to endAngle;
// position is the value as a proportion 0..1 of the scale. Bounds too small for a legible
// knob draw nothing.
void drawHardwareKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float position,
                       float startAngle, float endAngle, const HardwareKnobStyle& style);
} // namespace qv::ui
