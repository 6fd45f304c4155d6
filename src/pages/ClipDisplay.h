#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace xelo
{
// The clipper's static transfer curve for the current drive, ceiling and softness, beside a
// bar history of how far the signal went over the ceiling on each of the last 240 ticks that
// the page was shown.
class ClipDisplay : public juce::Component
{
public:
    static constexpr int length = 240;

    explicit ClipDisplay (juce::AudioProcessorValueTreeState& parameters);

    void paint (juce::Graphics& g) override;

    // The clipper's output level for an input level, all in dB, softness in percent: the
    // module's own law.
    static float outputLevelDb (float inputDb, float driveDb, float ceilingDb, float softnessPercent);

    // Colour of an amount over the ceiling: warn past 1.5 dB, hot past 3 dB, where the
    // distortion becomes audible; below that the given colour.
    static juce::Colour amountColour (float db, juce::Colour below);

    juce::AudioProcessorValueTreeState& parameters;
    std::array<float, length> history {}; // dB over the ceiling per tick
    int writeIndex = 0;                   // the next slot, which is also the oldest entry
    float heldPeak = 0.0f;                // dB over the ceiling, shown in the page's strip

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipDisplay)
};
} // namespace xelo
