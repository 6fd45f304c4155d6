/*
 * Shows a caption above a drop-down list and ties the list to one parameter of a plugin's state
 * tree.
 */
#include "editor/ChoiceBox.h"

#include "editor/Theme.h"

#include <algorithm>

namespace xelo
{
ChoiceBox::ChoiceBox (const juce::String& captionText)
{
    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (theme::font (12.0f, false));
    caption.setColour (juce::Label::textColourId, theme::textDim);
    addAndMakeVisible (caption);
    addAndMakeVisible (box);
}

void ChoiceBox::bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID)
{
    // The old attachment goes first, so that emptying the box cannot reach the parameter it was
    // tied to.
    attachment.reset();
    box.clear (juce::dontSendNotification);

    // The framework's attachment asserts on an unknown identifier: look it up first.
    auto* parameter = tree.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    // Item ids count from 1, as the framework's combo boxes reserve 0 for "nothing selected".
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        box.addItemList (choice->choices, 1);

    // Made after the items are in, because the attachment selects the parameter's current choice
    // as it is built.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, parameterID, box);
}

void ChoiceBox::resized()
{
    const int w = getWidth(), h = getHeight();
    const int captionHeight = caption.getText().isEmpty() ? 0 : std::min (h, 15);
    caption.setBounds (0, 0, w, captionHeight);

    const int areaHeight = h - captionHeight;
    const int boxHeight = std::min (areaHeight, 26);
    // The box is centred in what the caption leaves: a height of 60 with a caption gives 15 + (45
    // - 26) / 2 = 24 for its top.
    box.setBounds (0, captionHeight + (areaHeight - boxHeight) / 2, w, boxHeight);
}
} // namespace xelo
