#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace xelo
{
// A captioned hardware knob with a value box, bound to one parameter by identifier.
class Knob : public juce::Component
{
public:
    Knob (const juce::String& captionText, juce::Colour colour);
    ~Knob() override = default;

    // Replaces any earlier binding. An identifier the tree does not know leaves the knob
    // unbound, keeping its look and value.
    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID);

    void resized() override;

    juce::Label caption;
    juce::Slider slider;
    // Declared last, so that it goes before the slider it listens to.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace xelo
