#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace xelo
{
// The vintage compressor's static curve for the chosen model, threshold and ratio, beside a
// scrolling history of its gain reduction over the last 300 ticks that the page was shown.
class CompDisplay : public juce::Component
{
public:
    static constexpr int length = 300;

    explicit CompDisplay (juce::AudioProcessorValueTreeState& parameters);

    void paint (juce::Graphics& g) override;

    // Knee width in dB of a model: Glue 6, Opto 12, anything else (Vari-Mu) 24.
    static float kneeDb (int model);

    // The static curve: output level for an input level, in dB.
    static float outputLevelDb (float inputDb, float thresholdDb, float ratio, int model);

    juce::AudioProcessorValueTreeState& parameters;
    std::array<float, length> history {}; // gain reduction in dB per tick
    int writeIndex = 0;                   // the next slot, which is also the oldest entry
    float peak = 0.0f;                    // held gain reduction in dB, shown in the page's strip

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompDisplay)
};
} // namespace xelo
