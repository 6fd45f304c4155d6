#include "editor/Toggle.h"

namespace xelo
{
Toggle::Toggle (const juce::String& captionText, juce::Colour colour)
{
    button.setButtonText (captionText);
    button.setColour (juce::ToggleButton::tickColourId, colour);
    addAndMakeVisible (button);
}

void Toggle::bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    attachment.reset();

    // The framework's attachment asserts on an unknown identifier: look it up first.
    if (tree.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, parameterID, button);
}

void Toggle::resized()
{
    button.setBounds (getLocalBounds());
}
} // namespace xelo
