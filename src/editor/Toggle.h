#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace xelo
{
// An on/off button bound to one switch parameter by identifier. With a caption it is a lit
// key, lit in its colour when on; without one it is a round chrome power button.
class Toggle : public juce::Component
{
public:
    Toggle (const juce::String& captionText, juce::Colour colour);
    ~Toggle() override = default;

    // Replaces any earlier binding. An identifier the tree does not know leaves the button
    // unbound, keeping its look and state.
    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID);

    void resized() override;

    juce::ToggleButton button;
    // Declared last, so that it goes before the button it listens to.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace xelo
