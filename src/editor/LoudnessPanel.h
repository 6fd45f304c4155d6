#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace xelo
{
// The output's integrated, short-term and momentary loudness, true peak and peak-to-loudness
// ratio, as the editor's timer last wrote them. A click asks for a new measurement.
class LoudnessPanel : public juce::Component
{
public:
    LoudnessPanel() = default;

    struct Row
    {
        juce::String caption;
        juce::String value; // with its unit, or "--" when nothing is measured
        juce::Colour colour;
        bool large;
    };

    // Integrated, short-term, momentary, true peak and PLR, as drawn.
    std::array<Row, 5> rows() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onReset;
    float momentary = -100.0f;  // LUFS; -100 or less: nothing measured
    float shortTerm = -100.0f;  // LUFS
    float integrated = -100.0f; // LUFS
    float truePeak = 0.0f;      // linear

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessPanel)
};
} // namespace xelo
