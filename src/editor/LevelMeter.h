#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace xelo
{
// A stereo peak meter: bars that rise at once and fall 1.2 dB a tick, held peaks that stay
// about 1.5 s, and the largest level since the last click as a number.
class LevelMeter : public juce::Component
{
public:
    static constexpr float floorDb = -100.0f;
    static constexpr int holdLength = 45; // ticks

    explicit LevelMeter (const juce::String& caption);

    // One editor tick of linear absolute sample peaks.
    void setLevels (float left, float right);

    // The maximum as drawn: "-inf" while nothing has been measured.
    juce::String maxPeakText() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override; // clears the maximum

    juce::String label;
    float level[2] { floorDb, floorDb };
    float peak[2] { floorDb, floorDb };
    int holdTicks[2] {};
    float maxPeak = floorDb;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace xelo
