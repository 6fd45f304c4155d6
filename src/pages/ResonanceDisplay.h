#pragma once

#include "pages/SpectrumAnalyzer.h"
#include "processor/DisplayFeed.h"
#include "processor/modules/ResonanceTamer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace xelo
{
// The output spectrum, the range the resonance tamer listens in, and what it turns down right
// now, hanging from the top of the plot in 96 bands that divide the frequency axis evenly.
class ResonanceDisplay : public juce::Component
{
public:
    static constexpr int bandCount = ResonanceTamer::numDisplayBands;
    static constexpr float fullDepthDb = 36.0f; // reduction that would reach the bottom edge
    static constexpr float holdDecay = 0.8f;

    ResonanceDisplay (juce::AudioProcessorValueTreeState& parameters, DisplayFeed& feed);

    // One tick: the spectrum advances and each band keeps the larger of its held value and
    // the module's current reduction, else falls by a fifth.
    void update();

    // The largest held reduction, never below 0.
    float strongestReduction() const;

    void paint (juce::Graphics& g) override;

    juce::AudioProcessorValueTreeState& parameters;
    DisplayFeed& feed;
    SpectrumAnalyzer analyzer;
    std::array<float, bandCount> reduction {}; // dB, positive = turned down

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonanceDisplay)
};
} // namespace xelo
