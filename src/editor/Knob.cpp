#include "editor/Knob.h"

#include "editor/Theme.h"

#include <algorithm>

namespace xelo
{
Knob::Knob (const juce::String& captionText, juce::Colour colour)
{
    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (theme::font (12.0f, false));
    caption.setColour (juce::Label::textColourId, theme::textDim);
    // Presses on the caption must not reach anything: only the knob itself is a control.
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 16);
    // A 270 degree sweep from the lower left over the top to the lower right.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxTextColourId, theme::text);
    slider.setColour (juce::Slider::textBoxHighlightColourId, colour.withAlpha ((juce::uint8) 0x66));
    addAndMakeVisible (slider);
}

void Knob::bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    attachment.reset();

    // The framework's attachment asserts on an unknown identifier: look it up first.
    auto* parameter = tree.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterID, slider);
    slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
}

void Knob::resized()
{
    const int captionHeight = std::min (getHeight(), 15);
    caption.setBounds (0, 0, getWidth(), captionHeight);
    slider.setBounds (0, captionHeight, getWidth(), getHeight() - captionHeight);
}
} // namespace xelo
