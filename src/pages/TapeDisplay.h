#pragma once

#include "processor/DisplayFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace xelo
{
// Two small plots: the tape's saturation curve for the current drive and mix, with a red line
// at the loudest recent moment, and the tone that the tape speed, the low bump and the mix give.
// Both come from the module's own laws, at every paint.
class TapeDisplay : public juce::Component
{
public:
    TapeDisplay (juce::AudioProcessorValueTreeState& parameters, DisplayFeed& feed);

    void paint (juce::Graphics& g) override;

    // Output level of the module for a steady tone's peak level, in dB (half the swing of what
    // comes out); drive and mix in percent.
    static float saturatedLevelDb (float inputDb, float drivePercent, float mixPercent);

    juce::AudioProcessorValueTreeState& parameters;
    DisplayFeed& feed;
    float level = 0.0f; // held peak of the module's level meter

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeDisplay)
};
} // namespace xelo
