#pragma once

#include "processor/DisplayFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace xelo
{
// Two small plots: the tape's static saturation curve for the current drive, with a red line
// at the loudest recent moment, and the tone that the tape speed and the low bump give.
// Both are computed from the parameters at every paint.
class TapeDisplay : public juce::Component
{
public:
    TapeDisplay (juce::AudioProcessorValueTreeState& parameters, DisplayFeed& feed);

    void paint (juce::Graphics& g) override;

    // Output level of the saturator for an input level, in dB; drive in percent.
    static float saturatedLevelDb (float inputDb, float drivePercent);

    // Level in dB of the head bump and the roll-off at a frequency, as the module runs them at
    // twice the sample rate; a speed outside the table is its nearest end.
    static double toneDb (double frequency, int speed, float bumpPercent, double sampleRate);

    juce::AudioProcessorValueTreeState& parameters;
    DisplayFeed& feed;
    float level = 0.0f; // held peak of the module's level meter

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeDisplay)
};
} // namespace xelo
