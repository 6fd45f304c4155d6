#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace xelo
{
// A captioned drop-down list of a choice parameter's names, bound by identifier.
class ChoiceBox : public juce::Component
{
public:
    explicit ChoiceBox (const juce::String& captionText);
    ~ChoiceBox() override = default;

    // Replaces any earlier binding and all items. An identifier the tree does not know
    // leaves the box empty and unbound; a parameter that is not a choice is attached with
    // no items.
    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID);

    void resized() override;

    juce::Label caption;
    juce::ComboBox box;
    // Declared last, so that it goes before the box it listens to.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceBox)
};
} // namespace xelo
