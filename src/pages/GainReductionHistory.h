#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace xelo
{
// The last 300 editor ticks (about ten seconds) of the output's peak level, rising from the
// bottom, and the limiter's gain reduction, hanging from the top, with the ceiling as a line.
// The editor pushes one entry per tick whether or not it is shown.
class GainReductionHistory : public juce::Component
{
public:
    static constexpr int length = 300;

    GainReductionHistory();

    // One tick: output peak level in dBFS, gain reduction in dB (0 or more), ceiling in dB.
    void push (float levelDb, float reductionDb, float newCeilingDb);

    void paint (juce::Graphics& g) override;

    float ceilingDb = -1.0f;
    std::array<float, length> levels;
    std::array<float, length> reductions;
    int writeIndex = 0; // the next slot, which is also the oldest entry

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReductionHistory)
};
} // namespace xelo
